// What the walking thread's listings take from its read-ahead, and hand to it.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "rtl/posix/DirSnapshot.h"
#include "rtl/posix/DrivePath.h"

namespace rtl::posix {

// What the host's tools (top, ps, a debugger) show for a thread that lists ahead.
constexpr const char* ListerThreadName = "kvn-lister";

// How many threads list ahead for a walk that may use Processors processors.
std::size_t ListersFor(std::size_t Processors);

// The listing of Directory read ahead, complete and unchanged, when the calling thread has a
// read-ahead that holds one; else nothing. Listings it held for directories before that one in
// its order are given up: the walk has passed them by.
std::unique_ptr<TDirSnapshot> TakeListedAhead(const TDrivePath& Directory);

// Tells the calling thread's read-ahead, if it has one, that the walk is done with Directory and
// all below it.
void PassedBelow(const TDrivePath& Directory);

// Has the calling thread's read-ahead, if it has one, close Descriptor, a directory's, on its own
// threads; false when it cannot, and the caller closes it.
bool CloseAhead(int Descriptor);

// Has the calling thread's read-ahead, if it has one, list first the directories below Snapshot,
// read whole, that a listing by Mask excluding the attributes Exclude yields, unless those are
// being listed ahead already.
void ListAheadBelow(TDirSnapshot& Snapshot, std::string_view Mask, int Exclude);

}  // namespace rtl::posix
