/*
 * Maps drive letters onto host directories and turns Windows-form paths into host paths through
 * that mapping. Every function here works on the one table that Drives returns, so a letter mapped
 * anew affects paths resolved from then on, while a TDrivePath already handed out keeps its own
 * copy of the root.
 */
#include "rtl/Drives.h"

#include <sys/stat.h>

#include "rtl/internal/DriveTable.h"
#include "rtl/internal/Listing.h"
#include "rtl/posix/DrivePath.h"

namespace rtl {

namespace {

// By default C: is the host's root and no other letter is mapped.
struct TPosixDrives : TDriveTable {
  TPosixDrives() { Set('C' - 'A', "/"); }
};

// Built on the first call, so the table is ready even when another static object's constructor
// maps a drive.
TDriveTable& Drives() {
  static TPosixDrives table;
  return table;
}

}  // namespace

void MapDrive(char Letter, const std::string& HostDirectory) {
  const int index = DriveLetterIndex(Letter);
  if (index == NoDriveLetter) return;
  // Trailing slashes go, but a lone one stays: "/srv/data//" becomes "/srv/data", and "//" becomes
  // "/".
  std::string root = HostDirectory;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  Drives().Set(index, std::move(root));
}

void UnmapDrive(char Letter) {
  const int index = DriveLetterIndex(Letter);
  if (index != NoDriveLetter) Drives().Set(index, std::string());
}

unsigned GetDriveType(const std::string& RootPath) {
  const int index = PathDriveIndex(RootPath);
  // Only a letter and colon, with at most one separator after them, count as a root path: "C:\dir"
  // gives DRIVE_NO_ROOT_DIR even where that directory exists.
  const bool form = RootPath.size() == 2 || (RootPath.size() == 3 && IsPathSeparator(RootPath[2]));
  std::string root;
  if (!form || index == NoDriveLetter || !Drives().CopyRoot(index, root)) return DRIVE_NO_ROOT_DIR;
  struct stat status {};
  return stat(root.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? DRIVE_FIXED
                                                                     : DRIVE_NO_ROOT_DIR;
}

std::optional<std::string> HostPath(const std::string& WindowsPath) {
  std::optional<posix::TDrivePath> resolved = posix::ResolveDrivePath(WindowsPath);
  // The added 1 is for the terminating zero, so a path of exactly MaxPathLength characters is
  // refused.
  if (!resolved || resolved->Host.size() + 1 > MaxPathLength) return std::nullopt;
  return std::move(resolved->Host);
}

namespace posix {

std::optional<TDrivePath> ResolveDrivePath(std::string_view WindowsPath) {
  const int index = PathDriveIndex(WindowsPath);
  // A zero byte would end the host's path early and so name another file.
  if (index == NoDriveLetter || WindowsPath.find('\0') != std::string_view::npos)
    return std::nullopt;

  TDrivePath path;
  path.Host.reserve(64 + WindowsPath.size());
  if (!Drives().CopyRoot(index, path.Host)) return std::nullopt;
  path.Root = path.Host;
  const std::size_t rootLength = path.Host.size();
  AppendBelowRoot(path.Host, rootLength, WindowsPath.substr(2), '/');
  path.DriveRoot = path.Host.size() == rootLength;
  return path;
}

}  // namespace posix

}  // namespace rtl
