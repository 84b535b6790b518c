#include "rtl/Drives.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <mutex>

#include "rtl/SearchRec.h"
#include "rtl/posix/DrivePath.h"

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

// The host directory of each letter; empty means unmapped. Guarded, because the main thread may
// map letters while workers resolve paths.
class TDriveTable {
 public:
  TDriveTable() { FRoots['C' - 'A'] = "/"; }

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

}  // namespace

void MapDrive(char Letter, const std::string& HostDirectory) {
  const int index = LetterIndex(Letter);
  if (index == NoLetter) return;
  std::string root = HostDirectory;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  Drives().Set(index, std::move(root));
}

void UnmapDrive(char Letter) {
  const int index = LetterIndex(Letter);
  if (index != NoLetter) Drives().Set(index, std::string());
}

unsigned GetDriveType(const std::string& RootPath) {
  const bool form = (RootPath.size() == 2 || (RootPath.size() == 3 && IsSeparator(RootPath[2]))) &&
                    RootPath[1] == ':' && LetterIndex(RootPath[0]) != NoLetter;
  std::string root;
  if (!form || !Drives().CopyRoot(LetterIndex(RootPath[0]), root)) return DRIVE_NO_ROOT_DIR;
  struct stat status {};
  return stat(root.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? DRIVE_FIXED
                                                                     : DRIVE_NO_ROOT_DIR;
}

std::optional<std::string> HostPath(const std::string& WindowsPath) {
  std::optional<posix::TDrivePath> resolved = posix::ResolveDrivePath(WindowsPath);
  if (!resolved || resolved->Host.size() + 1 > MaxPathLength) return std::nullopt;
  return std::move(resolved->Host);
}

namespace posix {

std::optional<TDrivePath> ResolveDrivePath(std::string_view WindowsPath) {
  if (WindowsPath.size() < 2 || WindowsPath[1] != ':') return std::nullopt;
  const int index = LetterIndex(WindowsPath[0]);
  // A zero byte would end the host's path early and so name another file.
  if (index == NoLetter || WindowsPath.find('\0') != std::string_view::npos) return std::nullopt;

  TDrivePath path;
  path.Host.reserve(64 + WindowsPath.size());
  if (!Drives().CopyRoot(index, path.Host)) return std::nullopt;
  path.Root = path.Host;
  const std::size_t rootLength = path.Host.size();

  std::size_t at = 2;
  while (at < WindowsPath.size()) {
    std::size_t end = at;
    while (end < WindowsPath.size() && !IsSeparator(WindowsPath[end])) ++end;
    const std::string_view component = WindowsPath.substr(at, end - at);
    at = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      // Lexically, and never above the drive's root, as the platform clamps at a drive's root.
      const std::size_t slash = path.Host.rfind('/');
      path.Host.resize(std::max(slash == std::string::npos ? 0 : slash, rootLength));
      continue;
    }
    if (path.Host.back() != '/') path.Host += '/';
    path.Host += component;
  }
  path.DriveRoot = path.Host.size() == rootLength;
  return path;
}

}  // namespace posix

}  // namespace rtl
