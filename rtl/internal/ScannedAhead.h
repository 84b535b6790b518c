// What the read-ahead of a content search found in the files of a directory that it listed ahead
// (see ListingReadAhead.h). A file counts as scanned only while it is still the very file that
// was read, with the same size and times, and its times had settled before it was read: a change
// since, by a handler as much as by anyone else, leaves it to be read again.
#pragma once

#include <optional>

#include "rtl/SearchRec.h"

namespace rtl {

// Whether Entry, a file that an open listing returned, holds what the scan looks for, when the
// read-ahead scanned it and it is unchanged since; Entry then has the size, time and read-only of
// the file as it is now. Nothing otherwise: the caller reads it itself.
std::optional<bool> TakeScannedAhead(TSearchRec& Entry);

// Whether the read-ahead scanned Entry at all; looks nothing up.
bool WasScannedAhead(const TSearchRec& Entry);

}  // namespace rtl
