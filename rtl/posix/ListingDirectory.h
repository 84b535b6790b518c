// The directory that an open listing reads, for opening its entries relative to it.
#pragma once

#include "rtl/SearchRec.h"

namespace rtl::posix {

// A descriptor of the directory that Entry's listing reads, owned by the listing; -1 when the
// record belongs to no open listing or the directory can no longer be reached as it was listed.
int ListingDirectory(const TSearchRec& Entry);

// Whether the directory that Entry's listing read is as it was read, its times settled before
// then: its entries are then still of the kinds the listing gave them. False otherwise.
bool ListingUnchanged(const TSearchRec& Entry);

class TScannedFiles;

// What a content search's read-ahead found in the files of the directory that Entry's listing
// reads; null when it scanned none there.
const TScannedFiles* ScannedFilesOf(const TSearchRec& Entry);

}  // namespace rtl::posix
