#include "rtl/internal/WordWait.h"

#include "rtl/win32/Windows.h"

namespace rtl {

// The system compares the word with Seen itself before it sleeps, and a wake that comes in
// between is not lost.
template <class T>
void WaitOnWord(const std::atomic<T>& Word, T Seen) {
  static_assert(sizeof(std::atomic<T>) == sizeof(T) && std::atomic<T>::is_always_lock_free);
  WaitOnAddress(const_cast<std::atomic<T>*>(&Word), &Seen, sizeof(T), INFINITE);
}

template <class T>
void WakeWaiters(std::atomic<T>& Word) {
  WakeByAddressAll(&Word);
}

template void WaitOnWord(const std::atomic<bool>&, bool);
template void WaitOnWord(const std::atomic<int>&, int);
template void WaitOnWord(const std::atomic<unsigned>&, unsigned);
template void WakeWaiters(std::atomic<bool>&);
template void WakeWaiters(std::atomic<int>&);
template void WakeWaiters(std::atomic<unsigned>&);

}  // namespace rtl
