// The process's descriptors: how many it may still open, what its limit leaves beside those it
// has open, and room made for more in one go. A search sizes what it holds open ahead of its walk
// by what is free, not by the limit alone, and makes the room for it before its threads share the
// table: the kernel grows a table that runs full while threads use it, and each growth waits for
// every one of them (some milliseconds each, twice on the way from 64 slots to 256).
#pragma once

#include <cstddef>
#include <optional>

namespace rtl::posix {

// As counted in the process's table now; nothing when the host will not tell.
std::optional<std::size_t> OpenDescriptors();
std::size_t FreeDescriptors();

// Makes the table hold at least Slots descriptors (within the process's limit), at once.
void ReserveDescriptorSlots(std::size_t Slots);

}  // namespace rtl::posix
