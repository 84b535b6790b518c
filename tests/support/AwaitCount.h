// Holding a test until threads that go on meanwhile have counted far enough.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace testing_support {

// Waits until Count exceeds Times; false only where it never does, after a bound that keeps a
// broken build from hanging. Not a measure of anything: however slowly the threads run, they get
// there.
inline bool AwaitCountAbove(const std::atomic<int>& Count, int Times) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Count <= Times) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace testing_support
