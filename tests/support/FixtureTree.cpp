#include "FixtureTree.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "rtl/Drives.h"
#ifdef _WIN32
#include "rtl/win32/Windows.h"
#endif

namespace testing_support {

namespace fs = std::filesystem;

#ifdef _WIN32
// Windows has no hidden names, FIFOs or sockets. So that a tree means the same on either host, a
// name that begins with a dot is marked hidden, as the POSIX host takes it, and a FIFO or socket
// is a file marked as a system file, the nearest that Windows has to a special file.
static void MarkDotNamesHidden(const std::string& root, const std::string& relative) {
  fs::path path(root);
  for (const fs::path& part : fs::path(relative)) {
    path /= part;
    if (part.string().front() == '.' && part != "." && part != "..")
      SetFileAttributesA(path.string().c_str(),
                         GetFileAttributesA(path.string().c_str()) | FILE_ATTRIBUTE_HIDDEN);
  }
}

static void WriteSystemFile(const std::string& path) {
  // CREATE_NEW fails where the name already exists, as mkfifo and bind do on the POSIX host.
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_SYSTEM, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot make " + path);
  CloseHandle(file);
}

TFixtureTree::TFixtureTree(const std::string& Parent) {
  const fs::path parent = Parent.empty() ? fs::temp_directory_path() : fs::path(Parent);
  for (unsigned attempt = GetTickCount();; ++attempt) {
    const fs::path candidate = parent / ("kvnfind-" + std::to_string(GetCurrentProcessId()) + "-" +
                                         std::to_string(attempt));
    if (fs::create_directory(candidate)) {
      FRoot = candidate.string();
      return;
    }
  }
}
#else
TFixtureTree::TFixtureTree(const std::string& Parent) {
  const fs::path parent = Parent.empty() ? fs::temp_directory_path() : fs::path(Parent);
  std::string pattern = (parent / "kvnfind-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category());
  FRoot = pattern;
}
#endif

std::unique_ptr<TFixtureTree> MemoryTree() {
#ifndef _WIN32
  if (::access("/dev/shm", W_OK) == 0) return std::make_unique<TFixtureTree>("/dev/shm");
#endif
  return std::make_unique<TFixtureTree>();
}

#ifdef _WIN32
// Removes Path and what it holds, but never what a link in it leads to: the library's
// remove_all, and Wine's RemoveDirectory under it, follow a host's link to a directory into what
// it leads to. A link is left where it is, with the directories that hold it.
static void RemoveWithoutFollowing(const fs::path& Path) {
  const DWORD attributes = GetFileAttributesW(Path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return;
  // A read-only entry cannot be removed; a test may have made one.
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
    SetFileAttributesW(Path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  std::error_code ignored;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    for (fs::directory_iterator entry(Path, ignored), end; entry != end; entry.increment(ignored))
      RemoveWithoutFollowing(entry->path());
  }
  fs::remove(Path, ignored);
}
#endif

TFixtureTree::~TFixtureTree() {
  for (char letter : FMapped) rtl::UnmapDrive(letter);
#ifdef _WIN32
  RemoveWithoutFollowing(FRoot);
#else
  std::error_code ignored;
  // Restore search rights first, in case a test took them away.
  for (auto it = fs::recursive_directory_iterator(
           FRoot, fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  // Here the library removes a link itself, never what it leads to.
  fs::remove_all(FRoot, ignored);
#endif
}

// An empty path means the root itself, without a trailing separator.
std::string TFixtureTree::HostPath(const std::string& Relative) const {
#ifdef _WIN32
  return Relative.empty() ? FRoot : (fs::path(FRoot) / Relative).make_preferred().string();
#else
  return Relative.empty() ? FRoot : FRoot + "/" + Relative;
#endif
}

void TFixtureTree::MkDirs(const std::string& Relative) {
  fs::create_directories(HostPath(Relative));
#ifdef _WIN32
  MarkDotNamesHidden(FRoot, Relative);
#endif
}

static void MakeParent(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
}

void TFixtureTree::WriteFile(const std::string& Relative, const std::string& Content) {
  const std::string path = HostPath(Relative);
  MakeParent(path);
  // An existing file is replaced, and binary mode keeps line ends in Content as they are.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(Content.data(), static_cast<std::streamsize>(Content.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
#ifdef _WIN32
  // Closing writes out what is still buffered and gives up the handle before the attributes
  // change.
  out.close();
  MarkDotNamesHidden(FRoot, Relative);
#endif
}

// 2001-09-09 01:46:40 UTC.
constexpr int64_t OldTimeSeconds = 1000000000;

#ifdef _WIN32
void TFixtureTree::SetOldTime(const std::string& Relative) {
  const std::string path = HostPath(Relative);
  // A directory opens only with backup semantics.
  const HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  // In 100-nanosecond steps since 1601.
  const uint64_t ticks = (static_cast<uint64_t>(OldTimeSeconds) + 11644473600ULL) * 10000000ULL;
  const FILETIME old{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  const bool set = SetFileTime(file, nullptr, nullptr, &old) != 0;
  CloseHandle(file);
  if (!set) throw std::runtime_error("cannot set the time of " + path);
}
#else
void TFixtureTree::SetOldTime(const std::string& Relative) {
  const std::string path = HostPath(Relative);
  const timespec old[2] = {{OldTimeSeconds, 0}, {OldTimeSeconds, 0}};
  struct stat directory {};
  if (::utimensat(AT_FDCWD, path.c_str(), old, 0) != 0 || ::stat(path.c_str(), &directory) != 0)
    throw std::system_error(errno, std::generic_category());
  const auto stamp = [](const struct stat& status) {
    return std::make_pair(status.st_ctim.tv_sec, status.st_ctim.tv_nsec);
  };
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> probe(std::tmpfile(), &std::fclose);
  if (!probe) throw std::system_error(errno, std::generic_category());
  for (struct stat touched{}; stamp(touched) <= stamp(directory);) {
    if (::futimens(fileno(probe.get()), nullptr) != 0 ||
        ::fstat(fileno(probe.get()), &touched) != 0)
      throw std::system_error(errno, std::generic_category());
  }
}
#endif

// Target is stored as given, not resolved against the root: a relative one counts from the link's
// own directory, and it need not exist.
void TFixtureTree::Symlink(const std::string& Target, const std::string& Relative) {
  const std::string path = HostPath(Relative);
  MakeParent(path);
  fs::create_symlink(Target, path);
}

void TFixtureTree::ManyFiles(const std::string& Relative, int Count, const char* Format) {
  MkDirs(Relative);
  // Below the host's limit of links to one file.
  constexpr int linksPerFile = 50000;
  const std::string directory = HostPath(Relative);
  std::string file;
  std::vector<char> name(512);
  for (int i = 0; i < Count; ++i) {
    std::snprintf(name.data(), name.size(), Format, i);
    const std::string path = directory + "/" + name.data();
    if (i % linksPerFile == 0) {
      file = path;
      WriteFile(Relative + "/" + name.data());
    } else {
      fs::create_hard_link(file, path);
    }
  }
}

void TFixtureTree::Fifo(const std::string& Relative) {
  const std::string path = HostPath(Relative);
  MakeParent(path);
#ifdef _WIN32
  WriteSystemFile(path);
#else
  if (mkfifo(path.c_str(), 0644) != 0) throw std::system_error(errno, std::generic_category());
#endif
}

void TFixtureTree::Socket(const std::string& Relative) {
  const std::string path = HostPath(Relative);
  MakeParent(path);
#ifdef _WIN32
  WriteSystemFile(path);
#else
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address must hold the path and its terminating zero, so a path exactly as long as sun_path
  // is refused too.
  if (path.size() >= sizeof(address.sun_path)) throw std::runtime_error("socket path too long");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) throw std::system_error(errno, std::generic_category());
  const int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  // The descriptor is closed whether or not bind succeeded; the name that bind made stays in the
  // file system until the tree is removed.
  close(fd);
  if (bound != 0) throw std::system_error(errno, std::generic_category());
#endif
}

void TFixtureTree::MapDrive(char Letter, const std::string& Relative) {
  rtl::MapDrive(Letter, HostPath(Relative));
  // Noted for the destructor, which unmaps it.
  FMapped.push_back(Letter);
}

}  // namespace testing_support
