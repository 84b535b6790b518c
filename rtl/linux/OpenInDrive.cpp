#include "rtl/linux/OpenInDrive.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "rtl/internal/Listing.h"
#include "rtl/internal/Tuning.h"

namespace rtl::posix {

namespace {

constexpr int MaxAttempts = tuning::OpenAttemptsWhileRenamed;

// Whether this process may use openat2 at all: a kernel before 5.6 lacks it, and a container's
// profile may refuse it with any error it likes, also one that the process takes on later. Found
// out when a call fails, by asking for what must open; once refused, it is not asked again.
enum class TContained { Unknown, Works, Refused };
std::atomic<TContained> Contained{TContained::Unknown};

int OpenResolving(int Directory, const char* Path, int Flags, std::uint64_t Resolve) {
  open_how how{};
  how.flags = static_cast<unsigned>(Flags) | O_CLOEXEC;
  how.resolve = Resolve;
  return static_cast<int>(syscall(SYS_openat2, Directory, Path, &how, sizeof(how)));
}

int OpenContained(int Root, const char* Relative, int Flags) {
  // A ".." is refused while a rename anywhere in the system might let it climb out; the kernel
  // asks to be tried again then. Not for ever: renames without end would hold the walk.
  int descriptor = -1;
  for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
    descriptor = OpenResolving(Root, Relative, Flags, RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS);
    if (descriptor >= 0 || errno != EAGAIN) break;
  }
  return descriptor;
}

bool ContainedOpenRefused(int Root) {
  TContained known = Contained.load(std::memory_order_relaxed);
  if (known != TContained::Refused) {
    const int error = errno;
    const int probe = OpenContained(Root, ".", O_PATH | O_DIRECTORY);
    // Short of descriptors or memory, the probe tells nothing yet.
    const bool shortOf = probe < 0 && (errno == EMFILE || errno == ENFILE || errno == ENOMEM);
    if (probe >= 0) close(probe);
    if (!shortOf) {
      known = probe >= 0 ? TContained::Works : TContained::Refused;
      Contained.store(known, std::memory_order_relaxed);
    }
    errno = error;
  }
  return known == TContained::Refused;
}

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

  // Where the host refuses the call that keeps a path within the drive, however it answers, paths
  // resolve as the host resolves them, rather than not at all: a search there would find nothing.
  // A refusal of the path itself stands.
  int descriptor = Contained.load(std::memory_order_relaxed) == TContained::Refused
                       ? -1
                       : OpenContained(root, relative, Flags);
  if (descriptor >= 0) {
    if (Contained.load(std::memory_order_relaxed) != TContained::Works)
      Contained.store(TContained::Works, std::memory_order_relaxed);
  } else if (ContainedOpenRefused(root)) {
    descriptor = openat(root, relative, Flags | O_CLOEXEC);
  }
  const int error = errno;
  close(root);
  errno = error;
  return descriptor;
}

int OpenByWholePath(const TDrivePath& Path, int Flags) {
  if (Path.Host.size() + 1 > MaxPathLength) {
    errno = ENAMETOOLONG;
    return -1;
  }
  if (Contained.load(std::memory_order_relaxed) == TContained::Refused) {
    errno = ENOSYS;
    return -1;
  }
  return OpenResolving(AT_FDCWD, Path.Host.c_str(), Flags,
                       RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS);
}

}  // namespace rtl::posix
