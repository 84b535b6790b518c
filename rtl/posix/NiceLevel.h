// A thread's nice level, which the threads that work for another follow.
#pragma once

#include <optional>

namespace rtl::posix {

// The nice level of the thread of that native id, or nothing when the host does not tell it.
std::optional<int> NiceLevelOf(int NativeId);
// A failure (raising without the right to) keeps the thread's level.
void SetNiceLevel(int NativeId, int Level);
// How often this process has set a thread's level through SetNiceLevel, so that a thread that
// others follow need not ask the host for its level each time to see a change.
unsigned NiceLevelChanges();

}  // namespace rtl::posix
