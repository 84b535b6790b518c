#include "FixtureTree.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "rtl/Drives.h"

namespace testing_support {

namespace fs = std::filesystem;

TFixtureTree::TFixtureTree() {
  std::string pattern = (fs::temp_directory_path() / "kvnfind-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category());
  FRoot = pattern;
}

TFixtureTree::~TFixtureTree() {
  for (char letter : FMapped) rtl::UnmapDrive(letter);
  std::error_code ignored;
  // Restore search rights first, in case a test took them away.
  for (auto it = fs::recursive_directory_iterator(FRoot, fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(FRoot, ignored);
}

std::string TFixtureTree::HostPath(const std::string& Relative) const {
  return Relative.empty() ? FRoot : FRoot + "/" + Relative;
}

void TFixtureTree::MkDirs(const std::string& Relative) { fs::create_directories(HostPath(Relative)); }

static void MakeParent(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
}

void TFixtureTree::WriteFile(const std::string& Relative, const std::string& Content) {
  const std::string path = HostPath(Relative);
  MakeParent(path);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(Content.data(), static_cast<std::streamsize>(Content.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void TFixtureTree::Symlink(const std::string& Target, const std::string& Relative) {
  const std::string path = HostPath(Relative);
  MakeParent(path);
  fs::create_symlink(Target, path);
}

void TFixtureTree::Fifo(const std::string& Relative) {
  const std::string path = HostPath(Relative);
  MakeParent(path);
  if (mkfifo(path.c_str(), 0644) != 0) throw std::system_error(errno, std::generic_category());
}

void TFixtureTree::Socket(const std::string& Relative) {
  const std::string path = HostPath(Relative);
  MakeParent(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) throw std::runtime_error("socket path too long");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) throw std::system_error(errno, std::generic_category());
  const int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  close(fd);
  if (bound != 0) throw std::system_error(errno, std::generic_category());
}

void TFixtureTree::MapDrive(char Letter, const std::string& Relative) {
  rtl::MapDrive(Letter, HostPath(Relative));
  FMapped.push_back(Letter);
}

}  // namespace testing_support
