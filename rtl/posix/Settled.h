// Whether a time that the file system keeps for an entry can still hide a change. File systems
// keep times in steps (FAT's are two seconds, others the kernel's clock tick): an entry changed
// within a step before it was read may change again and keep its times, so it is read again. A
// program can set the modification time back, but not the change time.
#pragma once

#include <time.h>

namespace rtl::posix {

constexpr time_t SettledAfterSeconds = 3;

// Whether Time lies far enough before Now that a change after Now moves it on.
inline bool TimeSettled(const timespec& Time, const timespec& Now) {
  return Time.tv_sec < Now.tv_sec - SettledAfterSeconds;
}

inline bool SameTime(const timespec& A, const timespec& B) {
  return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec;
}

}  // namespace rtl::posix
