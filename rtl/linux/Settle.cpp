#include <sys/vfs.h>

#include "rtl/internal/Tuning.h"
#include "rtl/posix/Settled.h"

namespace rtl::posix {

namespace {

// Local file systems that keep times to the nanosecond, by the kernel's coarse clock.
bool KeepsFineTimes(long Type) {
  constexpr long ext4 = 0xEF53, tmpfs = 0x01021994, xfs = 0x58465342, btrfs = 0x9123683E,
                 f2fs = 0xF2F52010;
  return Type == ext4 || Type == tmpfs || Type == xfs || Type == btrfs || Type == f2fs;
}

}  // namespace

std::chrono::nanoseconds SettleTimeOf(int Directory, const struct stat& Status,
                                      std::optional<std::chrono::nanoseconds> Given) {
  if (Given) return *Given;
  // Directories follow one another on one device: its file system is asked once.
  thread_local dev_t lastDevice = 0;
  thread_local bool lastFine = false;
  if (Status.st_dev != lastDevice) {
    struct statfs system {};
    lastFine = fstatfs(Directory, &system) == 0 && KeepsFineTimes(system.f_type);
    lastDevice = Status.st_dev;
  }
  // The same type may keep whole seconds (ext3's small inodes do): those show no fraction.
  const bool fine = lastFine && (Status.st_mtim.tv_nsec != 0 || Status.st_ctim.tv_nsec != 0);
  return fine ? tuning::FineSettledAfter : tuning::SettledAfter;
}

}  // namespace rtl::posix
