#include "rtl/posix/NiceLevel.h"

#include <sys/resource.h>

#include <cerrno>

namespace rtl::posix {

std::optional<int> NiceLevelOf(int NativeId) {
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(NativeId));
  if (errno != 0) return std::nullopt;
  return nice;
}

void SetNiceLevel(int NativeId, int Level) {
  static_cast<void>(::setpriority(PRIO_PROCESS, static_cast<id_t>(NativeId), Level));
}

}  // namespace rtl::posix
