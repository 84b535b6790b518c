// The host directory that a Windows-form path names, with whether it is its drive's root: the
// listing leaves "." and ".." out of a drive's root, as the platform's listing does.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rtl::posix {

struct TDrivePath {
  std::string Root;  // The directory the drive letter is mapped onto.
  std::string Host;  // Root, then the path below it.
  bool DriveRoot = false;
};

std::optional<TDrivePath> ResolveDrivePath(std::string_view WindowsPath);

}  // namespace rtl::posix
