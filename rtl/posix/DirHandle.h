// An open directory and what identifies it. A listing that is kept may let its descriptor go; it
// is then opened again by its path, but only while that path still leads to the very directory
// that was read, never to one that took its place.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace rtl::posix {

class TDirHandle {
 public:
  TDirHandle() = default;
  ~TDirHandle() { Close(); }
  TDirHandle(const TDirHandle&) = delete;
  TDirHandle& operator=(const TDirHandle&) = delete;

  // Takes Descriptor over and looks it up into Status; false when that fails (it is closed then,
  // with errno set).
  bool Adopt(int Descriptor, struct stat& Status);

  // The descriptor while it is open, else -1; never opens the directory again.
  int Open() const { return FDescriptor; }
  // The descriptor, opened again by HostPath where it was let go and that is still the same
  // directory; else -1.
  int Reopen(const std::string& HostPath);
  // Hands the descriptor over to the caller, who closes it; -1 when none is open.
  int Take();
  void Close();

  // The directory as it is now: looked up through the descriptor while it is open (by the path,
  // another may stand there now), else by HostPath. False when it is not the one that was read.
  bool LookUpSame(const std::string& HostPath, struct stat& Status) const;
  // What HostPath leads to now, whether the descriptor is open or not. False when that is not the
  // directory that was read: a directory renamed, or moved with one above it, keeps its
  // descriptor, but its path no longer lists it.
  bool LookUpAtPath(const std::string& HostPath, struct stat& Status) const;

 private:
  bool Same(const struct stat& Status) const {
    return Status.st_dev == FDevice && Status.st_ino == FInode;
  }

  int FDescriptor = -1;
  dev_t FDevice = 0;
  ino_t FInode = 0;
};

}  // namespace rtl::posix
