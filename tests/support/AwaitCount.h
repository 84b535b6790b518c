// Holding a test until threads that go on meanwhile have got far enough.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace testing_support {

// Waits until Done answers true; false only where it never does, after a bound that keeps a
// broken build from hanging. Not a measure of anything: however slowly the threads run, they get
// there.
inline bool AwaitUntil(const std::function<bool()>& Done) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Waits until Count exceeds Times, as AwaitUntil does.
inline bool AwaitCountAbove(const std::atomic<int>& Count, int Times) {
  return AwaitUntil([&] { return Count > Times; });
}

}  // namespace testing_support
