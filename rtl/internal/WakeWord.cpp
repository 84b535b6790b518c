#include "rtl/internal/WakeWord.h"

#include "rtl/internal/SpinWait.h"
#include "rtl/internal/WordWait.h"

namespace rtl {

void TWakeWord::Await(unsigned Seen, std::chrono::microseconds Spin) {
  if (Spin.count() > 0 && SpinUntil([&] { return FWord.load(std::memory_order_acquire) != Seen; },
                                    std::chrono::steady_clock::now() + Spin))
    return;
  // Announce the sleep before the last look, and Signal bumps before it looks for sleepers: with
  // both in one total order, either the look sees the bump or Signal sees the sleeper.
  FSleepers.fetch_add(1, std::memory_order_seq_cst);
  if (FWord.load(std::memory_order_seq_cst) == Seen) WaitOnWord(FWord, Seen);
  FSleepers.fetch_sub(1, std::memory_order_relaxed);
}

void TWakeWord::Signal() {
  FWord.fetch_add(1, std::memory_order_seq_cst);
  if (FSleepers.load(std::memory_order_seq_cst) != 0) WakeWaiters(FWord);
}

}  // namespace rtl
