// Helpers for the thread tests: a thread whose body is a lambda, a counter that a worker or hook
// bumps and the test waits for, and a loop that serves calls until a condition holds.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <utility>

#include "rtl/MainThread.h"
#include "rtl/Thread.h"
#include "rtl/internal/WordWait.h"

namespace rtl_testing {

class TLambdaThread : public rtl::TThread {
 public:
  using TBody = std::function<void(TLambdaThread& Self)>;

  explicit TLambdaThread(TBody Body, std::function<void()> OnDestroyed = {})
      : TThread(true), FBody(std::move(Body)), FOnDestroyed(std::move(OnDestroyed)) {}
  ~TLambdaThread() override {
    TerminateAndWait();
    if (FOnDestroyed) FOnDestroyed();
  }

  using TThread::CheckTerminated;
  using TThread::Synchronize;

 protected:
  void Execute() override { FBody(*this); }

 private:
  TBody FBody;
  std::function<void()> FOnDestroyed;
};

// A count that one thread raises and another waits for without serving calls.
class TCounter {
 public:
  void Raise() {
    FValue.fetch_add(1, std::memory_order_acq_rel);
    rtl::WakeWaiters(FValue);
  }
  int Value() const { return FValue.load(std::memory_order_acquire); }
  void AwaitAtLeast(int Target) const {
    for (int seen = Value(); seen < Target; seen = Value()) rtl::WaitOnWord(FValue, seen);
  }

 private:
  std::atomic<int> FValue{0};
};

// Serves synchronised calls until Done holds; false if Limit passed first (a failure guard, not a
// pause: the loop returns as soon as Done holds).
inline bool ServeUntil(const std::function<bool()>& Done,
                       std::chrono::milliseconds Limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + Limit;
  while (!Done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    rtl::ServeSynchronized(std::chrono::milliseconds(1));
  }
  return true;
}

// Calls that arrive in this window count as "something more was delivered".
constexpr std::chrono::milliseconds kQuietWindow{30};

// Sets the wake hook for one test and removes it again.
class THookGuard {
 public:
  explicit THookGuard(std::function<void()> Hook) { rtl::SetWakeMainThreadHook(std::move(Hook)); }
  ~THookGuard() { rtl::SetWakeMainThreadHook({}); }
  THookGuard(const THookGuard&) = delete;
  THookGuard& operator=(const THookGuard&) = delete;
};

}  // namespace rtl_testing
