#include "rtl/linux/OpenInDrive.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "rtl/internal/Listing.h"
#include "rtl/internal/Tuning.h"

namespace rtl::posix {

namespace {

constexpr int MaxAttempts = tuning::OpenAttemptsWhileRenamed;

}  // namespace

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
  // A ".." is refused while a rename anywhere in the system might let it climb out; the kernel
  // asks to be tried again then. Not for ever: renames without end would hold the walk.
  int descriptor = -1;
  for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
    descriptor = static_cast<int>(syscall(SYS_openat2, root, relative, &how, sizeof(how)));
    if (descriptor >= 0 || errno != EAGAIN) break;
  }
  // Kernels before 5.6 cannot keep a path within a directory, and container profiles written
  // before then refuse the call with EPERM: a search there would find nothing at all.
  if (descriptor < 0 && (errno == ENOSYS || errno == EPERM))
    descriptor = openat(root, relative, Flags | O_CLOEXEC);
  const int error = errno;
  close(root);
  errno = error;
  return descriptor;
}

}  // namespace rtl::posix
