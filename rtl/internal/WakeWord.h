// The word on which a thread waits for others: a counter that every hand-over meant for that
// thread bumps (its synchronised call has run, it was resumed, it was terminated). The waiter
// reads Seen, tests its own condition and, if that does not hold yet, awaits a change of the
// word; so no signal that comes between the test and the wait is lost. Waking costs a system
// call only when the waiter has actually gone to sleep.
#pragma once

#include <atomic>
#include <chrono>

namespace rtl {

class TWakeWord {
 public:
  unsigned Seen() const { return FWord.load(std::memory_order_acquire); }
  // Returns once the word differs from Seen: spinning for up to Spin, then asleep. It may also
  // return early; callers test their condition again.
  void Await(unsigned Seen, std::chrono::microseconds Spin);
  void Signal();

 private:
  std::atomic<unsigned> FWord{0};
  std::atomic<int> FSleepers{0};
};

}  // namespace rtl
