// The path that the system is given for a Windows-form path. A letter that the program mapped
// (MapDrive) stands for its directory, and ".." never climbs above that directory; any other path
// goes to the system as it is, whose own rules clamp ".." at a drive's root.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rtl::win32 {

struct TDrivePath {
  std::string Host;
  bool Mapped = false;
  // The root of a mapped letter: a real drive's root lists no "." and "..", so neither does this.
  bool MappedRoot = false;
};

std::optional<TDrivePath> ResolveDrivePath(std::string_view WindowsPath);

}  // namespace rtl::win32
