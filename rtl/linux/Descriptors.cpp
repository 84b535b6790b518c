#include "rtl/linux/Descriptors.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <limits>

namespace rtl::posix {

std::size_t FreeDescriptors() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  DIR* const table = opendir("/proc/self/fd");
  if (table == nullptr) return 0;
  std::size_t open = 0;
  while (const dirent* entry = readdir(table))
    if (entry->d_name[0] != '.') ++open;
  closedir(table);
  // The table's own listing was open while it was counted.
  open = open > 0 ? open - 1 : 0;
  const rlim_t most = std::min<rlim_t>(limit.rlim_cur, std::numeric_limits<std::size_t>::max());
  return most > open ? static_cast<std::size_t>(most - open) : 0;
}

}  // namespace rtl::posix
