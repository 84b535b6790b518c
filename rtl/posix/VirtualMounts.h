// The mount points of virtual file systems (proc, sysfs, device and control file systems), which
// the listing marks as system entries so that a walk from "/" passes them over. Read from the
// process's mount table and read again only after the kernel reports that the table changed.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace rtl::posix {

class TVirtualMounts {
 public:
  // The names of the virtual mount points in the directory of that device and inode, or nothing.
  const std::vector<std::string>* NamesIn(dev_t Device, ino_t Inode) const;

  // Builds the set from the text of a mountinfo file; parent directories are looked up by stat.
  static TVirtualMounts Parse(const std::string& MountInfo);

 private:
  struct TDirectory {
    dev_t Device;
    ino_t Inode;
    std::vector<std::string> Names;
  };
  std::vector<TDirectory> FDirectories;
};

// The current set; cheap when the table has not changed (one poll of the table).
std::shared_ptr<const TVirtualMounts> CurrentVirtualMounts();

}  // namespace rtl::posix
