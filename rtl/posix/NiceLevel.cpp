#include "rtl/posix/NiceLevel.h"

#include <sys/resource.h>

#include <atomic>
#include <cerrno>

namespace rtl::posix {

namespace {

std::atomic<unsigned> Changes{0};

}  // namespace

std::optional<int> NiceLevelOf(int NativeId) {
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(NativeId));
  if (errno != 0) return std::nullopt;
  return nice;
}

void SetNiceLevel(int NativeId, int Level) {
  static_cast<void>(::setpriority(PRIO_PROCESS, static_cast<id_t>(NativeId), Level));
  Changes.fetch_add(1, std::memory_order_release);
}

unsigned NiceLevelChanges() {
  return Changes.load(std::memory_order_acquire);
}

}  // namespace rtl::posix
