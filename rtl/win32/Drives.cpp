// Letters are mapped inside the program, not with DefineDosDeviceA: a letter defined that way
// belongs to the whole logon session and outlives a program that dies before it removes it, and
// under Wine such a letter is accepted but names nothing.
#include "rtl/Drives.h"

#include "rtl/internal/DriveTable.h"
#include "rtl/win32/DrivePath.h"
#include "rtl/win32/Windows.h"

namespace rtl {

namespace {

TDriveTable& Drives() {
  static TDriveTable table;
  return table;
}

}  // namespace

void MapDrive(char Letter, const std::string& HostDirectory) {
  const int index = DriveLetterIndex(Letter);
  if (index == NoDriveLetter) return;
  std::string root = HostDirectory;
  // "C:\" keeps its backslash: "C:" alone would name the current directory of drive C.
  while (root.size() > 3 && IsPathSeparator(root.back())) root.pop_back();
  Drives().Set(index, std::move(root));
}

void UnmapDrive(char Letter) {
  const int index = DriveLetterIndex(Letter);
  if (index != NoDriveLetter) Drives().Set(index, std::string());
}

unsigned GetDriveType(const std::string& RootPath) {
  // Only a root names a drive; the system would take an empty text for the current drive's root.
  const bool root =
      (RootPath.size() == 2 || (RootPath.size() == 3 && IsPathSeparator(RootPath[2]))) &&
      PathDriveIndex(RootPath) != NoDriveLetter;
  if (!root) return DRIVE_NO_ROOT_DIR;
  std::string directory;
  if (!Drives().CopyRoot(PathDriveIndex(RootPath), directory)) {
    return GetDriveTypeA(RootPath.size() == 3 ? RootPath.c_str() : (RootPath + '\\').c_str());
  }
  const DWORD attributes = GetFileAttributesA(directory.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
             ? DRIVE_FIXED
             : DRIVE_NO_ROOT_DIR;
}

std::optional<std::string> HostPath(const std::string& WindowsPath) {
  std::optional<win32::TDrivePath> resolved = win32::ResolveDrivePath(WindowsPath);
  if (!resolved) return std::nullopt;
  return std::move(resolved->Host);
}

namespace win32 {

std::optional<TDrivePath> ResolveDrivePath(std::string_view WindowsPath) {
  // A zero byte would end the system's path early and so name another file.
  if (WindowsPath.find('\0') != std::string_view::npos) return std::nullopt;
  TDrivePath path;
  const int index = PathDriveIndex(WindowsPath);
  if (index == NoDriveLetter || !Drives().CopyRoot(index, path.Host)) {
    path.Host.assign(WindowsPath);
    return path;
  }

  path.Mapped = true;
  const std::size_t rootLength = path.Host.size();
  AppendBelowRoot(path.Host, rootLength, WindowsPath.substr(2), '\\');
  path.MappedRoot = path.Host.size() == rootLength;
  return path;
}

}  // namespace win32

}  // namespace rtl
