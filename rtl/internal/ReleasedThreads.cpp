#include "rtl/internal/ReleasedThreads.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

#include "rtl/MainThread.h"
#include "rtl/Thread.h"
#include "rtl/internal/Tuning.h"

namespace rtl {

class TReleasedThreads {
 public:
  static TReleasedThreads& Instance() {
    static TReleasedThreads instance;
    return instance;
  }

  void Add(std::unique_ptr<TThread> Thread) {
    Thread->Terminate();
    if (!Thread->Started()) return;  // nothing runs: destroyed right here
    std::lock_guard lock(FLock);
    FThreads.push_back(std::move(Thread));
    FCount.store(static_cast<int>(FThreads.size()), std::memory_order_release);
  }

  void ReclaimEnded() {
    if (FCount.load(std::memory_order_acquire) == 0) return;
    std::vector<std::unique_ptr<TThread>> ended;
    {
      std::lock_guard lock(FLock);
      for (auto it = FThreads.begin(); it != FThreads.end();) {
        if ((*it)->Finished()) {
          ended.push_back(std::move(*it));
          it = FThreads.erase(it);
        } else {
          ++it;
        }
      }
      FCount.store(static_cast<int>(FThreads.size()), std::memory_order_release);
    }
    // Destroyed outside the lock: a destructor may release threads of its own.
    ended.clear();
  }

  // At process exit: every thread left is terminated and joined, so that none runs on into the
  // teardown. One whose synchronised call is on the main thread's stack (exit from inside its
  // handler) cannot end and is left to the process's end. Waiting serves calls, which looks in
  // here again: by then the list is empty.
  ~TReleasedThreads() {
    std::vector<std::unique_ptr<TThread>> threads;
    {
      std::lock_guard lock(FLock);
      threads = std::move(FThreads);
      FThreads.clear();
      FCount.store(0, std::memory_order_release);
    }
    for (auto& thread : threads) thread->Terminate();
    // One that a file system holds in the kernel would keep the process from ending: past a
    // moment, it is left to the process's end too.
    const auto deadline = std::chrono::steady_clock::now() + tuning::WorkersAtExit;
    for (auto& thread : threads) {
      if ((IsMainThread() && thread->SynchronizedCallRunning()) || !thread->WaitUntil(deadline))
        static_cast<void>(thread.release());
      else
        thread.reset();
    }
  }

 private:
  TReleasedThreads() = default;

  std::mutex FLock;
  std::vector<std::unique_ptr<TThread>> FThreads;
  std::atomic<int> FCount{0};
};

void ReleaseThreadLater(std::unique_ptr<TThread> Thread) {
  if (Thread == nullptr) return;
  TReleasedThreads& released = TReleasedThreads::Instance();
  released.Add(std::move(Thread));
  released.ReclaimEnded();
}

void ReclaimEndedThreads() {
  TReleasedThreads::Instance().ReclaimEnded();
}

}  // namespace rtl
