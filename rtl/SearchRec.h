// Directory listing by pattern, in the manner of the run-time library's FindFirst/FindNext/
// FindClose over the platform's listing. A pattern is a path in the Windows form (drive letter,
// colon, backslashes) whose last component is a wildcard mask. An entry is passed over when it
// carries any of hidden, system, volume label or directory that the requested attributes lack.
// Below a drive's root a listing yields "." and ".." first, as plain directories; a drive's root
// has neither, as on the platform. A host name that the Windows form cannot write (one holding a
// backslash, which would split it) is passed over.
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

// What a listing reads of each entry it returns. Full: everything. NameAndKind: the name and the
// attributes that follow from the entry's kind and name (directory, hidden, system), with no
// per-entry look-up of size or time; the walk that only looks for subdirectories asks for this.
// WhenOpened: as NameAndKind, for a caller that opens the entries it wants anyway;
// TFileReader::OpenEntry then fills in the size, the time and read-only from the opened file.
enum class TFindDetail { Full, NameAndKind, WhenOpened };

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

// What a caller that lists a directory again right after its last listing knows of the time
// between. Unknown: anything may have changed the directory. NothingChanged: the caller changed
// nothing and ran nothing that might have (no handler, no pause), so a host that kept what the
// last listing read may take it without looking at the directory again; a change by others
// meanwhile is then seen as if it had come just after the second listing, which it may as well
// have done.
enum class TSinceLastListing { Unknown, NothingChanged };

// 0 on success, else a host error code; on failure nothing stays open.
int FindFirst(const std::string& Path, int Attr, TSearchRec& F,
              TFindDetail Detail = TFindDetail::Full,
              TSinceLastListing Since = TSinceLastListing::Unknown);
int FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);

// The longest listing pattern, terminator included.
constexpr std::size_t MaxPathLength = 4096;

}  // namespace rtl
