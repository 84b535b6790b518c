// Letters are mapped inside the program, not with DefineDosDeviceA: a letter defined that way
// belongs to the whole logon session and outlives a program that dies before it removes it, and
// under Wine such a letter is accepted but names nothing.
#include "rtl/Drives.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "rtl/win32/DrivePath.h"
#include "rtl/win32/Windows.h"

namespace rtl {

namespace {

constexpr int NoLetter = -1;

int LetterIndex(char c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return NoLetter;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// The directory of each mapped letter; empty means unmapped. Guarded, because the main thread may
// map letters while workers resolve paths.
class TDriveTable {
 public:
  void Set(int Index, std::string Root) {
    std::lock_guard lock(FLock);
    FRoots[Index] = std::move(Root);
  }

  // Copies the root into Path; false when the letter is unmapped.
  bool CopyRoot(int Index, std::string& Path) {
    std::lock_guard lock(FLock);
    Path.assign(FRoots[Index]);
    return !Path.empty();
  }

 private:
  std::mutex FLock;
  std::array<std::string, 26> FRoots;
};

TDriveTable& Drives() {
  static TDriveTable table;
  return table;
}

int MappedLetter(std::string_view WindowsPath) {
  if (WindowsPath.size() < 2 || WindowsPath[1] != ':') return NoLetter;
  return LetterIndex(WindowsPath[0]);
}

}  // namespace

void MapDrive(char Letter, const std::string& HostDirectory) {
  const int index = LetterIndex(Letter);
  if (index == NoLetter) return;
  std::string root = HostDirectory;
  // "C:\" keeps its backslash: "C:" alone would name the current directory of drive C.
  while (root.size() > 3 && IsSeparator(root.back())) root.pop_back();
  Drives().Set(index, std::move(root));
}

void UnmapDrive(char Letter) {
  const int index = LetterIndex(Letter);
  if (index != NoLetter) Drives().Set(index, std::string());
}

unsigned GetDriveType(const std::string& RootPath) {
  // Only a root names a drive; the system would take an empty text for the current drive's root.
  const bool root = (RootPath.size() == 2 || (RootPath.size() == 3 && IsSeparator(RootPath[2]))) &&
                    MappedLetter(RootPath) != NoLetter;
  if (!root) return DRIVE_NO_ROOT_DIR;
  std::string directory;
  if (!Drives().CopyRoot(MappedLetter(RootPath), directory)) {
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
  const int index = MappedLetter(WindowsPath);
  if (index == NoLetter || !Drives().CopyRoot(index, path.Host)) {
    path.Host.assign(WindowsPath);
    return path;
  }

  path.Mapped = true;
  const std::size_t rootLength = path.Host.size();
  std::size_t at = 2;
  while (at < WindowsPath.size()) {
    std::size_t end = at;
    while (end < WindowsPath.size() && !IsSeparator(WindowsPath[end])) ++end;
    const std::string_view component = WindowsPath.substr(at, end - at);
    at = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      const std::size_t separator = path.Host.rfind('\\');
      path.Host.resize(std::max(separator == std::string::npos ? 0 : separator, rootLength));
      continue;
    }
    if (path.Host.back() != '\\') path.Host += '\\';
    path.Host += component;
  }
  path.MappedRoot = path.Host.size() == rootLength;
  return path;
}

}  // namespace win32

}  // namespace rtl
