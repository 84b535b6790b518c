#include "rtl/internal/WordWait.h"

#include <cstdint>

#include "rtl/win32/Windows.h"

namespace rtl {

namespace {

// WaitOnAddress would serve, but it needs Windows 8. A word's waiters sleep instead on the
// condition variable of a bucket that the word's address picks; words that share a bucket only
// wake each other now and then, which callers allow for.
struct TBucket {
  SRWLOCK Lock = SRWLOCK_INIT;
  CONDITION_VARIABLE Changed = CONDITION_VARIABLE_INIT;
};

TBucket& BucketOf(const void* Word) {
  static TBucket buckets[64];
  const auto address = reinterpret_cast<std::uintptr_t>(Word);
  return buckets[(address >> 4) % (sizeof buckets / sizeof buckets[0])];
}

}  // namespace

// The word is tested under the bucket's lock, and a waker takes that lock after changing the
// word: so a waiter either sees the change or is asleep before the wake comes.
template <class T>
void WaitOnWord(const std::atomic<T>& Word, T Seen) {
  TBucket& bucket = BucketOf(&Word);
  AcquireSRWLockExclusive(&bucket.Lock);
  if (Word.load(std::memory_order_acquire) == Seen)
    SleepConditionVariableSRW(&bucket.Changed, &bucket.Lock, INFINITE, 0);
  ReleaseSRWLockExclusive(&bucket.Lock);
}

template <class T>
void WakeWaiters(std::atomic<T>& Word) {
  TBucket& bucket = BucketOf(&Word);
  AcquireSRWLockExclusive(&bucket.Lock);
  ReleaseSRWLockExclusive(&bucket.Lock);
  WakeAllConditionVariable(&bucket.Changed);
}

template void WaitOnWord(const std::atomic<bool>&, bool);
template void WaitOnWord(const std::atomic<int>&, int);
template void WaitOnWord(const std::atomic<unsigned>&, unsigned);
template void WakeWaiters(std::atomic<bool>&);
template void WakeWaiters(std::atomic<int>&);
template void WakeWaiters(std::atomic<unsigned>&);

}  // namespace rtl
