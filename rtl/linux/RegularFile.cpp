#include "rtl/linux/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "rtl/linux/OpenInDrive.h"

namespace rtl::posix {

namespace {

// Takes Looked (an O_PATH descriptor) over: the file it refers to, opened for reading when it is
// a regular file, else -1. Where the process's own descriptors cannot be looked up (no /proc), the
// file is opened by its name again with ByName, and taken only if it is still the same file.
template <class TByName>
int ReopenRegular(int Looked, struct stat& Status, TByName ByName) {
  if (Looked < 0) return -1;
  int file = -1;
  if (fstat(Looked, &Status) != 0) {
    // errno tells.
  } else if (!S_ISREG(Status.st_mode)) {
    errno = EINVAL;
  } else {
    // The descriptor's own entry leads to what it refers to, wherever that stands now; without
    // following a link, since it is no name.
    char own[32];
    std::snprintf(own, sizeof own, "/proc/self/fd/%d", Looked);
    file = open(own, ReadFileFlags & ~O_NOFOLLOW);
    if (file < 0 && errno == ENOENT) file = ByName();
    struct stat opened {};
    if (file >= 0 && (fstat(file, &opened) != 0 || opened.st_dev != Status.st_dev ||
                      opened.st_ino != Status.st_ino)) {
      close(file);
      file = -1;
      errno = ESTALE;
    }
  }
  const int error = errno;
  close(Looked);
  errno = error;
  return file;
}

constexpr int LookFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

int OpenRegularFileAt(int Directory, const char* Name, struct stat& Status) {
  return ReopenRegular(openat(Directory, Name, LookFlags), Status,
                       [&] { return openat(Directory, Name, ReadFileFlags); });
}

int OpenRegularFileInDrive(const TDrivePath& Path, struct stat& Status) {
  return ReopenRegular(OpenInDrive(Path, LookFlags), Status,
                       [&] { return OpenInDrive(Path, ReadFileFlags); });
}

}  // namespace rtl::posix
