#include "rtl/posix/OpenInDrive.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "rtl/SearchRec.h"

namespace rtl::posix {

int OpenInDrive(const TDrivePath& Path, int Flags) {
  if (Path.Host.size() + 1 > MaxPathLength) {
    errno = ENAMETOOLONG;
    return -1;
  }
  // The root itself may be reached through links, as a mapping names it.
  const int root = open(Path.Root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return -1;
  std::size_t below = Path.Root.size();
  while (below < Path.Host.size() && Path.Host[below] == '/') ++below;
  const char* relative = below < Path.Host.size() ? Path.Host.c_str() + below : ".";

  open_how how{};
  how.flags = static_cast<unsigned>(Flags) | O_CLOEXEC;
  how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
  int descriptor = static_cast<int>(syscall(SYS_openat2, root, relative, &how, sizeof(how)));
  // Kernels before 5.6 cannot keep a path within a directory.
  if (descriptor < 0 && errno == ENOSYS) descriptor = openat(root, relative, Flags | O_CLOEXEC);
  const int error = errno;
  close(root);
  errno = error;
  return descriptor;
}

}  // namespace rtl::posix
