#include "rtl/internal/HelperThreads.h"

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "rtl/internal/ThreadHost.h"
#include "rtl/internal/Tuning.h"
#include "rtl/posix/NiceLevel.h"

namespace rtl {

// What the helpers share with their owner, and outlive it with where they must.
struct THelperThreads::TShared {
  std::mutex Lock;
  std::condition_variable Changed;
  std::size_t Running = 0;
};

struct THelperThreads::TPriority {
  posix::TNiceLevelWatch Owner{CurrentNativeThreadId()};
};

THelperThreads::THelperThreads(const char* Name)
    : FName(Name), FShared(std::make_shared<TShared>()), FPriority(std::make_unique<TPriority>()) {}

THelperThreads::~THelperThreads() {
  End(tuning::HelperGrace);
}

bool THelperThreads::Start(std::function<void()> Body) {
  struct TStarted {
    std::mutex Lock;
    std::condition_variable Done;
    int NativeId = 0;
  };
  std::shared_ptr<TStarted> started;
  try {
    FNativeIds.reserve(FNativeIds.size() + 1);
    started = std::make_shared<TStarted>();
    {
      std::lock_guard lock(FShared->Lock);
      ++FShared->Running;
    }
    // A thread made here starts at its maker's nice level.
    std::thread([shared = FShared, started, name = FName, body = std::move(Body)]() mutable {
      // So that a look at the process's threads tells what this one does.
      pthread_setname_np(pthread_self(), name);
      {
        std::lock_guard lock(started->Lock);
        started->NativeId = CurrentNativeThreadId();
      }
      started->Done.notify_all();
      started.reset();
      body();
      // What the body held goes with it, before the owner hears that it has returned.
      body = nullptr;
      std::lock_guard lock(shared->Lock);
      --shared->Running;
      shared->Changed.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    if (started) {
      std::lock_guard lock(FShared->Lock);
      --FShared->Running;
    }
    return false;
  } catch (const std::bad_alloc&) {
    if (started) {
      std::lock_guard lock(FShared->Lock);
      --FShared->Running;
    }
    return false;
  }
  std::unique_lock lock(started->Lock);
  started->Done.wait(lock, [&] { return started->NativeId != 0; });
  FNativeIds.push_back(started->NativeId);
  // The owner's level may have changed since its own was last looked at.
  if (posix::NiceLevelOf(started->NativeId) != FPriority->Owner.Level())
    posix::SetNiceLevel(started->NativeId, FPriority->Owner.Level());
  return true;
}

void THelperThreads::FollowPriority() {
  if (FNativeIds.empty()) return;
  if (const std::optional<int> level = FPriority->Owner.Changed())
    for (const int helper : FNativeIds) posix::SetNiceLevel(helper, *level);
}

void THelperThreads::End(std::chrono::milliseconds Grace) {
  // Their ids may name other threads once they have returned.
  FNativeIds.clear();
  std::unique_lock lock(FShared->Lock);
  FShared->Changed.wait_for(lock, Grace, [&] { return FShared->Running == 0; });
}

void THelperThreads::Join() {
  FNativeIds.clear();
  std::unique_lock lock(FShared->Lock);
  FShared->Changed.wait(lock, [&] { return FShared->Running == 0; });
}

}  // namespace rtl
