#include "rtl/internal/FileReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "rtl/internal/Tuning.h"
#include "rtl/linux/OpenInDrive.h"
#include "rtl/posix/BusErrorGuard.h"
#include "rtl/posix/DrivePath.h"
#include "rtl/posix/EntryDetails.h"
#include "rtl/posix/ListingDirectory.h"

namespace rtl {

static_assert(sizeof(off_t) >= 8, "files of 2 GiB and more need 64-bit file offsets");

constexpr off_t SequentialAdviceSize = tuning::SequentialAdviceFrom;

// The descriptor when it is of a regular file, else -1 (and it is closed); Status is then that
// file's.
static int RegularFileOnly(int fd, struct stat& Status) {
  if (fd < 0) return -1;
  if (::fstat(fd, &Status) != 0 || !S_ISREG(Status.st_mode)) {
    ::close(fd);
    return -1;
  }
  // A wider read-ahead pays for a long file; for a short one the advice would cost more than it
  // saves.
  if (Status.st_size >= SequentialAdviceSize) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

// The regular file that WindowsPath names, opened beneath its drive's root, or -1.
static int OpenRegularFile(const std::string& WindowsPath, struct stat& Status) {
  const std::optional<posix::TDrivePath> path = posix::ResolveDrivePath(WindowsPath);
  return path ? RegularFileOnly(posix::OpenInDrive(*path, posix::ReadFileFlags), Status) : -1;
}

bool TFileReader::Open(const std::string& WindowsPath) {
  Close();
  struct stat status {};
  FHandle = OpenRegularFile(WindowsPath, status);
  return FHandle >= 0;
}

bool TFileReader::OpenEntry(TSearchRec& Entry, const std::string& WindowsDirectory) {
  Close();
  const int directory = posix::ListingDirectory(Entry);
  struct stat status {};
  FHandle =
      directory >= 0
          ? RegularFileOnly(::openat(directory, Entry.Name.c_str(), posix::ReadFileFlags), status)
          : OpenRegularFile(WindowsDirectory + "\\" + Entry.Name, status);
  if (FHandle < 0) return false;
  posix::SetLookedUpDetails(Entry, status);
  return true;
}

std::size_t TFileReader::ReadAt(int64_t Offset, void* Buffer, std::size_t Count) {
  if (FHandle < 0 || Offset < 0) return 0;
  const int fd = static_cast<int>(FHandle);
  auto* bytes = static_cast<char*>(Buffer);
  std::size_t delivered = 0;
  while (delivered < Count) {
    const ssize_t n = ::pread(fd, bytes + delivered, Count - delivered,
                              static_cast<off_t>(Offset + static_cast<int64_t>(delivered)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    delivered += static_cast<std::size_t>(n);
  }
  return delivered;
}

std::optional<bool> TFileReader::ScanMapped(int64_t Offset, std::size_t Count,
                                            const std::function<bool(std::string_view)>& Scan) {
  if (FHandle < 0 || Offset < 0 || Count == 0) return std::nullopt;
  const int fd = static_cast<int>(FHandle);
  static const int64_t page = ::sysconf(_SC_PAGESIZE);
  const int64_t start = Offset - Offset % page;
  const auto lead = static_cast<std::size_t>(Offset - start);
  // Not populated up front: a fault maps the cached pages around it in one go, which costs less
  // than looking each page up beforehand.
  void* const map =
      ::mmap(nullptr, lead + Count, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(start));
  if (map == MAP_FAILED) return std::nullopt;
  const std::string_view bytes(static_cast<const char*>(map) + lead, Count);
  bool answer = false;
  const bool whole =
      posix::RunGuardedAgainstShrinking(map, lead + Count, [&] { answer = Scan(bytes); });
  ::munmap(map, lead + Count);
  // Shortened while mapped, the file shows zeros up to the end of its last page, not only a fault
  // beyond it: then the answer may rest on bytes that the file does not hold.
  struct stat now {};
  if (!whole || ::fstat(fd, &now) != 0 || now.st_size < Offset + static_cast<int64_t>(Count))
    return std::nullopt;
  return answer;
}

void TFileReader::Close() {
  if (FHandle < 0) return;
  ::close(static_cast<int>(FHandle));
  FHandle = -1;
}

bool TFileReader::IsOpen() const {
  return FHandle >= 0;
}

}  // namespace rtl
