// What a look-up of an entry adds to its listing record: the time, the size, read-only and the raw
// data that keeps the full size. The listing looks entries up itself, or leaves it to the reader
// that opens them.
#pragma once

#include <sys/stat.h>

#include "rtl/SearchRec.h"

namespace rtl::posix {

// Sets Entry's time, size, read-only (no write bit) and raw data from Status.
void SetLookedUpDetails(TSearchRec& Entry, const struct stat& Status);

// Looks up Name in the open Directory as a listing does: without following a final link, and
// without mounting an automount point. False with errno set when it fails.
bool LookUpInDirectory(int Directory, const char* Name, struct stat& Status);

}  // namespace rtl::posix
