// Waiting for an atomic word to change. WaitOnWord blocks while Word holds Seen and may also return
// early, so callers test their condition again; WakeWaiters wakes every thread blocked on Word.
// The standard library's atomic wait would serve, but MinGW-w64's loses wake-ups: with no futex
// below it, it notifies its condition variable without taking the lock under which the waiter
// tests the word. So each host waits through its own primitive. Defined for bool, int and
// unsigned.
#pragma once

#include <atomic>

namespace rtl {

template <class T>
void WaitOnWord(const std::atomic<T>& Word, T Seen);
template <class T>
void WakeWaiters(std::atomic<T>& Word);

}  // namespace rtl
