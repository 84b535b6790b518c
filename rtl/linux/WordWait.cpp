#include "rtl/internal/WordWait.h"

namespace rtl {

// Here the standard library's wait sits on the kernel's futex.
template <class T>
void WaitOnWord(const std::atomic<T>& Word, T Seen) {
  Word.wait(Seen, std::memory_order_acquire);
}

template <class T>
void WakeWaiters(std::atomic<T>& Word) {
  Word.notify_all();
}

template void WaitOnWord(const std::atomic<bool>&, bool);
template void WaitOnWord(const std::atomic<int>&, int);
template void WaitOnWord(const std::atomic<unsigned>&, unsigned);
template void WakeWaiters(std::atomic<bool>&);
template void WakeWaiters(std::atomic<int>&);
template void WakeWaiters(std::atomic<unsigned>&);

}  // namespace rtl
