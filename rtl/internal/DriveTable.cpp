/*
 * Turns a drive path into a host path: the letter gives a slot in a locked table, CopyRoot puts
 * that slot's root in Path, and AppendBelowRoot adds the rest as text.
 */
#include "rtl/internal/DriveTable.h"

#include <algorithm>
#include <utility>

namespace rtl {

int DriveLetterIndex(char c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return NoDriveLetter;
}

int PathDriveIndex(std::string_view Path) {
  if (Path.size() < 2 || Path[1] != ':') return NoDriveLetter;
  return DriveLetterIndex(Path[0]);
}

// Index must be 0 to 25, so callers rule out NoDriveLetter first.
void TDriveTable::Set(int Index, std::string Root) {
  std::lock_guard lock(FLock);
  FRoots[Index] = std::move(Root);
}

bool TDriveTable::CopyRoot(int Index, std::string& Path) {
  std::lock_guard lock(FLock);
  Path.assign(FRoots[Index]);
  return !Path.empty();
}

void AppendBelowRoot(std::string& Path, std::size_t RootLength, std::string_view Below,
                     char Separator) {
  std::size_t at = 0;
  while (at < Below.size()) {
    std::size_t end = at;
    while (end < Below.size() && !IsPathSeparator(Below[end])) ++end;
    const std::string_view component = Below.substr(at, end - at);
    at = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      // With root "/c" (length 2), "/c/a" is cut to "/c"; another ".." finds the separator at 0
      // but is held at 2.
      const std::size_t separator = Path.rfind(Separator);
      Path.resize(std::max(separator == std::string::npos ? 0 : separator, RootLength));
      continue;
    }
    if (Path.back() != Separator) Path += Separator;
    Path += component;
  }
}

}  // namespace rtl
