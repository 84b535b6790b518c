/*
 * Keeps one directory descriptor together with the device and inode numbers recorded when it was
 * adopted. Those numbers outlive the descriptor, so after Take or Close a later look-up or
 * reopening by path can still be checked against them.
 */
#include "rtl/posix/DirHandle.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace rtl::posix {

bool TDirHandle::Adopt(int Descriptor, struct stat& Status) {
  Close();
  if (fstat(Descriptor, &Status) != 0) {
    // close may overwrite errno, so the error of fstat is carried across it for the caller.
    const int error = errno;
    close(Descriptor);
    errno = error;
    return false;
  }
  FDescriptor = Descriptor;
  FDevice = Status.st_dev;
  FInode = Status.st_ino;
  return true;
}

int TDirHandle::Reopen(const std::string& HostPath) {
  if (FDescriptor >= 0) return FDescriptor;
  const int descriptor = open(HostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return -1;
  struct stat status {};
  // A path that leads to another inode by now gives -1, and the handle stays without a descriptor.
  if (fstat(descriptor, &status) != 0 || !Same(status)) {
    close(descriptor);
    return -1;
  }
  FDescriptor = descriptor;
  return FDescriptor;
}

int TDirHandle::Take() {
  const int descriptor = FDescriptor;
  FDescriptor = -1;
  return descriptor;
}

void TDirHandle::Close() {
  if (FDescriptor >= 0) close(FDescriptor);
  FDescriptor = -1;
}

bool TDirHandle::LookUpSame(const std::string& HostPath, struct stat& Status) const {
  const int looked =
      FDescriptor >= 0 ? fstat(FDescriptor, &Status) : stat(HostPath.c_str(), &Status);
  return looked == 0 && Same(Status);
}

bool TDirHandle::LookUpAtPath(const std::string& HostPath, struct stat& Status) const {
  return stat(HostPath.c_str(), &Status) == 0 && Same(Status);
}

}  // namespace rtl::posix
