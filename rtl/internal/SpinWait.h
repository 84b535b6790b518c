// A bounded busy wait for a condition that another thread is about to make true. Spinning for a
// few microseconds saves the cost of falling asleep and being woken when hand-overs come back to
// back; the bound keeps an idle program from burning the processor.
#pragma once

#include <chrono>
#include <thread>

#include "rtl/internal/ThreadHost.h"
#include "rtl/internal/Tuning.h"

namespace rtl {

// True as soon as Condition holds; false when Until has passed first.
template <class TCondition>
bool SpinUntil(TCondition Condition, std::chrono::steady_clock::time_point Until) {
  std::chrono::steady_clock::time_point yieldAt =
      std::chrono::steady_clock::now() + tuning::PureSpin;
  for (;;) {
    // Reading the clock costs more than a test, so it is read every few rounds only.
    for (int round = 0; round < 16; ++round) {
      if (Condition()) return true;
      SpinPause();
    }
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    if (now >= Until) return Condition();
    if (now >= yieldAt) {
      std::this_thread::yield();
      yieldAt = now + tuning::YieldEvery;
    }
  }
}

}  // namespace rtl
