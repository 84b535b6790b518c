#include "rtl/internal/HelperThreads.h"


#include <atomic>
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
  std::shared_ptr<std::atomic<bool>> returned;
  bool counted = false;
  try {
    FNativeIds.reserve(FNativeIds.size() + 1);
    FHelpers.reserve(FHelpers.size() + 1);
    started = std::make_shared<TStarted>();
    returned = std::make_shared<std::atomic<bool>>(false);
    {
      std::lock_guard lock(FShared->Lock);
      ++FShared->Running;
    }
    counted = true;
    // A thread made here starts at its maker's nice level.
    std::thread thread(
        [shared = FShared, started, returned, name = FName, body = std::move(Body)]() mutable {
          // So that a look at the process's threads tells what this one does.
          NameCurrentThread(name);
          {
            std::lock_guard lock(started->Lock);
            started->NativeId = CurrentNativeThreadId();
          }
          started->Done.notify_all();
          started.reset();
          body();
          // What the body held goes with it, before the owner hears that it has returned.
          body = nullptr;
          returned->store(true, std::memory_order_release);
          std::lock_guard lock(shared->Lock);
          --shared->Running;
          shared->Changed.notify_all();
        });
    FHelpers.push_back({std::move(thread), returned});
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  if (FHelpers.empty() || FHelpers.back().Returned != returned) {
    if (counted) {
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
  {
    std::unique_lock lock(FShared->Lock);
    FShared->Changed.wait_for(lock, Grace, [&] { return FShared->Running == 0; });
  }
  Reclaim(false);
}

void THelperThreads::Join() {
  FNativeIds.clear();
  Reclaim(true);
}

void THelperThreads::Reclaim(bool All) {
  for (THelper& helper : FHelpers) {
    // One that has returned is past its body: its thread ends at once.
    if (All || helper.Returned->load(std::memory_order_acquire))
      helper.Thread.join();
    else
      helper.Thread.detach();
  }
  FHelpers.clear();
}

}  // namespace rtl
