// The mount points of virtual file systems (proc, sysfs, device and control file systems), which
// the listing marks as system entries so that a walk from "/" passes them over. Read from the
// process's mount table and read again only after the kernel reports that the table changed.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace rtl::posix {

struct TMountPoint {
  std::string Name;
  dev_t Device;  // That of the file system mounted there.
};

class TVirtualMounts {
 public:
  // The virtual mount points in the directory of that device and inode, or nothing. An entry of
  // such a name is the mount point only where it shows the mounted device: the directory may be
  // bound elsewhere without what is mounted below it, or another file system mounted over it.
  const std::vector<TMountPoint>* PointsIn(dev_t Device, ino_t Inode) const;

  // Builds the set from the text of a mountinfo file; parent directories are looked up by stat.
  static TVirtualMounts Parse(const std::string& MountInfo);

 private:
  struct TDirectory {
    dev_t Device;
    ino_t Inode;
    std::vector<TMountPoint> Points;
  };
  std::vector<TDirectory> FDirectories;
};

// The current set; cheap when the table has not changed (one poll of the table).
std::shared_ptr<const TVirtualMounts> CurrentVirtualMounts();

}  // namespace rtl::posix
