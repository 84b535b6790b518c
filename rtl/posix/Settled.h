// The times by which an entry that was read is known to be unchanged since, and whether they can
// tell at all. File systems keep times in steps (FAT's are two seconds, others the kernel's clock
// tick): an entry changed within a step before it was read may change again and keep its times.
// A program can set the modification time back (tar, cp -p and rsync -t do), but not the change
// time; so both must have settled, for directories and files alike.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <optional>

namespace rtl::posix {

struct TEntryTimes {
  timespec Modified{};
  timespec Changed{};

  static TEntryTimes Of(const struct stat& Status) { return {Status.st_mtim, Status.st_ctim}; }

  bool SameAs(const struct stat& Status) const {
    return Same(Modified, Status.st_mtim) && Same(Changed, Status.st_ctim);
  }

  // Whether both lay more than After before Now, so that a change after Now moves one of them on.
  bool SettledBy(const timespec& Now, std::chrono::nanoseconds After) const {
    const auto at = [](const timespec& Time) {
      return std::chrono::seconds(Time.tv_sec) + std::chrono::nanoseconds(Time.tv_nsec);
    };
    const std::chrono::nanoseconds limit = at(Now) - After;
    return at(Modified) < limit && at(Changed) < limit;
  }

 private:
  static bool Same(const timespec& A, const timespec& B) {
    return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec;
  }
};

// The time now by the clock that file systems stamp by; nothing when the host will not tell.
inline bool WallClockNow(timespec& Now) {
  return clock_gettime(CLOCK_REALTIME, &Now) == 0;
}

// How long the times of what Directory holds (Status being its own) must lie back to have
// settled: Given where the search gives it, else as long as the directory's file system needs.
std::chrono::nanoseconds SettleTimeOf(int Directory, const struct stat& Status,
                                      std::optional<std::chrono::nanoseconds> Given);

}  // namespace rtl::posix
