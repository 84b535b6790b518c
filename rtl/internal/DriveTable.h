// What every host's drive letters share: the table of letters that the program maps onto host
// directories, and the rules by which a Windows-form path below a letter becomes a host path.
// Used inside the host layer only; rtl/Drives.h is the interface.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace rtl {

constexpr int NoDriveLetter = -1;

// 0 for A or a to 25 for Z or z, else NoDriveLetter.
int DriveLetterIndex(char c);
// Inline: the walk asks it of every character of every path it resolves.
inline bool IsPathSeparator(char c) {
  return c == '\\' || c == '/';
}
// The letter's index when Path begins with a letter and a colon, else NoDriveLetter.
int PathDriveIndex(std::string_view Path);

// The directory of each mapped letter; empty means unmapped. Guarded, because the main thread may
// map letters while workers resolve paths.
class TDriveTable {
 public:
  void Set(int Index, std::string Root);
  // Copies the root into Path; false when the letter is unmapped.
  bool CopyRoot(int Index, std::string& Path);

 private:
  std::mutex FLock;
  std::array<std::string, 26> FRoots;
};

// Appends the components of Below (what follows "X:" in a Windows-form path) to Path, which holds
// the drive's root in its first RootLength bytes, joined by Separator. Empty components and "."
// are dropped; ".." drops the last component, lexically, and never one of the root, as the
// platform clamps ".." at a drive's root.
void AppendBelowRoot(std::string& Path, std::size_t RootLength, std::string_view Below,
                     char Separator);

}  // namespace rtl
