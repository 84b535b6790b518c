// A thread's nice level, which the threads that work for another follow.
#pragma once

#include <cstddef>
#include <optional>

#include "rtl/internal/Tuning.h"

namespace rtl::posix {

// The nice level of the thread of that native id, or nothing when the host does not tell it.
std::optional<int> NiceLevelOf(int NativeId);
// A failure (raising without the right to) keeps the thread's level.
void SetNiceLevel(int NativeId, int Level);
// How often this process has set a thread's level through SetNiceLevel, so that a thread that
// others follow need not ask the host for its level each time to see a change.
unsigned NiceLevelChanges();

// Tells the threads that follow another's nice level when it has changed. It asks the host only
// after a change made in this process, or every FollowEvery calls for one from outside (renice):
// asking costs as much as a tenth of what a listing handed over or a small batch does.
class TNiceLevelWatch {
 public:
  static constexpr std::size_t FollowEvery = tuning::FollowPriorityEvery;

  explicit TNiceLevelWatch(int NativeId);
  // The watched thread's level, as last seen.
  int Level() const { return FLevel; }
  // The new level when it has changed since last seen; else nothing.
  std::optional<int> Changed();

 private:
  const int FNativeId;
  int FLevel;
  unsigned FChangesSeen;
  std::size_t FCalls = 0;
};

}  // namespace rtl::posix
