#include "rtl/linux/Descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace rtl::posix {

namespace {

std::size_t Limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  return static_cast<std::size_t>(
      std::min<rlim_t>(limit.rlim_cur, std::numeric_limits<std::size_t>::max()));
}

}  // namespace

std::optional<std::size_t> OpenDescriptors() {
  DIR* const table = opendir("/proc/self/fd");
  if (table == nullptr) return std::nullopt;
  std::size_t open = 0;
  while (const dirent* entry = readdir(table))
    if (entry->d_name[0] != '.') ++open;
  closedir(table);
  // The table's own listing was open while it was counted.
  return open > 0 ? open - 1 : 0;
}

std::size_t FreeDescriptors() {
  const std::size_t limit = Limit();
  const std::optional<std::size_t> open = OpenDescriptors();
  // Where the table cannot be looked at (no /proc), a small share of the limit is taken for free.
  if (!open) return limit / 8;
  return limit > *open ? limit - *open : 0;
}

void ReserveDescriptorSlots(std::size_t Slots) {
  const std::size_t highest = std::min(Slots, Limit());
  if (highest == 0) return;
  const int any = open("/", O_PATH | O_CLOEXEC);
  if (any < 0) return;
  // The lowest free descriptor from there on: the table grows to hold it, and keeps its size.
  const int high = fcntl(any, F_DUPFD_CLOEXEC, static_cast<int>(highest - 1));
  if (high >= 0) close(high);
  close(any);
}

}  // namespace rtl::posix
