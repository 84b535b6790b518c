// Directory listing by pattern, in the manner of the run-time library's FindFirst/FindNext/
// FindClose over the platform's listing. A pattern is a path in the Windows form (drive letter,
// colon, backslashes) whose last component is a wildcard mask. An entry is passed over when it
// carries any of hidden, system, volume label or directory that the requested attributes lack.
// Below a drive's root a listing yields "." and ".." first, as plain directories; a drive's root
// has neither, as on the platform. A host name that the Windows form cannot write (one holding a
// backslash, which would split it) is passed over.
//
// These listings stand alone: each reads its directory itself. A search's walk lists through its
// TWalkContext instead, which may have read ahead what it asks for.
#pragma once

#include <cstddef>
#include <string>

#include "rtl/SearchRec.h"

namespace rtl {

// What a listing reads of each entry it returns. Full: everything. NameAndKind: the name and the
// attributes that follow from the entry's kind and name (directory, hidden, system), with no
// per-entry look-up of size or time; the walk that only looks for subdirectories asks for this.
// WhenOpened: as NameAndKind, for a caller that opens the entries it wants anyway;
// TFileReader::OpenEntry then fills in the size, the time and read-only from the opened file.
enum class TFindDetail { Full, NameAndKind, WhenOpened };

// 0 on success, else a host error code; on failure nothing stays open.
int FindFirst(const std::string& Path, int Attr, TSearchRec& F,
              TFindDetail Detail = TFindDetail::Full);
// Also for the listings of a walk context.
int FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);

// The longest listing pattern, terminator included.
constexpr std::size_t MaxPathLength = 4096;

}  // namespace rtl
