/*
 * Opens a regular file, by its Windows path or through the listing that yielded it, and reads it
 * at given offsets. Opening first closes whatever was open, and brings back the file's status,
 * which decides on the read-ahead advice and fills in the entry's details.
 */
#include "rtl/internal/FileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "rtl/internal/Tuning.h"
#include "rtl/linux/RegularFile.h"
#include "rtl/posix/DrivePath.h"
#include "rtl/posix/EntryDetails.h"
#include "rtl/posix/ListingDirectory.h"

namespace rtl {

static_assert(sizeof(off_t) >= 8, "files of 2 GiB and more need 64-bit file offsets");

constexpr off_t SequentialAdviceSize = tuning::SequentialAdviceFrom;

// A wider read-ahead pays for a long file; for a short one the advice would cost more than it
// saves.
static int Advised(int fd, const struct stat& Status) {
  // A negative fd passes straight through, so the opening call can be wrapped directly. The advice
  // is a mere hint, and its result is ignored.
  if (fd >= 0 && Status.st_size >= SequentialAdviceSize)
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

// The regular file that WindowsPath names, opened beneath its drive's root, or -1.
static int OpenRegularFile(const std::string& WindowsPath, struct stat& Status) {
  const std::optional<posix::TDrivePath> path = posix::ResolveDrivePath(WindowsPath);
  return path ? Advised(posix::OpenRegularFileInDrive(*path, Status), Status) : -1;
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
  // The path serves only when the listing has no directory to offer. If opening the name in that
  // directory fails, the path is not tried as well.
  FHandle = directory >= 0
                ? Advised(posix::OpenRegularFileAt(directory, Entry.Name.c_str(), status), status)
                : OpenRegularFile(WindowsDirectory + "\\" + Entry.Name, status);
  if (FHandle < 0) return false;
  // Reached only once the file is open, so a failed open leaves Entry's details as they were.
  posix::SetLookedUpDetails(Entry, status);
  return true;
}

std::size_t TFileReader::ReadAt(int64_t Offset, void* Buffer, std::size_t Count) {
  if (FHandle < 0 || Offset < 0) return 0;
  const int fd = static_cast<int>(FHandle);
  auto* bytes = static_cast<char*>(Buffer);
  std::size_t delivered = 0;
  // A short read is continued: if 60 of 100 bytes arrive, the next call asks for 40 at Offset +
  // 60. A result below Count means the end of the file or an error, without telling which.
  while (delivered < Count) {
    const ssize_t n = ::pread(fd, bytes + delivered, Count - delivered,
                              static_cast<off_t>(Offset + static_cast<int64_t>(delivered)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    delivered += static_cast<std::size_t>(n);
  }
  return delivered;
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
