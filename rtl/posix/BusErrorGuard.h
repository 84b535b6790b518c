// Reading memory that is mapped from a file which others may shorten meanwhile. A page that the
// file no longer reaches raises SIGBUS when it is touched, which would end the process; touched
// under this guard, it ends only the guarded work. Faults elsewhere go on to the handler that was
// there before, or end the process as they would have.
#pragma once

#include <cstddef>
#include <functional>

namespace rtl::posix {

// Runs Body; false when Body touched memory in [Begin, Begin + Length) that its file no longer
// backs, and was cut short there. Body must hold no resources that such an end would leak.
bool RunGuardedAgainstShrinking(const void* Begin, std::size_t Length,
                                const std::function<void()>& Body);

}  // namespace rtl::posix
