/*
 * Reads and sets threads' nice levels, counting the sets process-wide so that a watch can mostly
 * skip asking the host.
 */
#include "rtl/posix/NiceLevel.h"

#include <sys/resource.h>

#include <atomic>
#include <cerrno>

namespace rtl::posix {

namespace {

std::atomic<unsigned> Changes{0};

}  // namespace

std::optional<int> NiceLevelOf(int NativeId) {
  // A level of -1 is valid, so only errno tells a failure.
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(NativeId));
  if (errno != 0) return std::nullopt;
  return nice;
}

void SetNiceLevel(int NativeId, int Level) {
  static_cast<void>(::setpriority(PRIO_PROCESS, static_cast<id_t>(NativeId), Level));
  // Counted even when the host refused, which costs a watch one needless query.
  Changes.fetch_add(1, std::memory_order_release);
}

unsigned NiceLevelChanges() {
  return Changes.load(std::memory_order_acquire);
}

TNiceLevelWatch::TNiceLevelWatch(int NativeId)
    : FNativeId(NativeId),
      FLevel(NiceLevelOf(NativeId).value_or(0)),
      FChangesSeen(NiceLevelChanges()) {}

std::optional<int> TNiceLevelWatch::Changed() {
  // Read before the level, so that a change made in between is noticed on the next call.
  const unsigned changes = NiceLevelChanges();
  if (++FCalls % FollowEvery != 0 && changes == FChangesSeen) return std::nullopt;
  FChangesSeen = changes;
  const std::optional<int> level = NiceLevelOf(FNativeId);
  // A level that cannot be read leaves the last one standing.
  if (!level || *level == FLevel) return std::nullopt;
  FLevel = *level;
  return level;
}

}  // namespace rtl::posix
