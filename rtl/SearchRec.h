// One directory entry as a listing returns it, and the attribute bits that it carries; a search
// hands a copy of it to OnFileFound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace rtl {

constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;
// A junction or a symbolic link, on a host whose listing reports it: a link to a directory is
// listed as a directory and may lead back up the tree.
constexpr int faReparsePoint = 0x400;

struct TFindData;    // The host's raw entry data; it keeps the full 64-bit size.
class TFindListing;  // The host's open listing.

struct TSearchRec {
  int32_t Time = 0;  // Last write, local time, packed MS-DOS date (high 16 bits) and time (low).
  int32_t Size = 0;  // The low 32 bits of the size, signed.
  int32_t Attr = 0;
  std::string Name;  // The long name, without a path.
  int32_t ExcludeAttr = 0;
  std::shared_ptr<TFindListing> FindHandle;
  // Set exactly when the listing read the entry's details (size, time), or an opened file gave
  // them.
  std::shared_ptr<const TFindData> FindData;

  // The full size from the raw entry data (0 when the listing did not read it).
  int64_t FullSize() const;
};

}  // namespace rtl
