/*
 * Finds where virtual file systems are mounted and groups those points by their parent directory,
 * so that a lookup by device and inode gives the names to watch for there. The mount table's text
 * is split into mounts, unescaped and matched against a list of types, then each parent directory
 * is identified by stat. One shared watch per process keeps the resulting set and builds a new
 * one, under a lock, when poll reports a change. Callers share ownership of an immutable set, so a
 * rebuild leaves the one they hold intact.
 */
#include "rtl/linux/VirtualMounts.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <sstream>
#include <string_view>

namespace rtl::posix {

namespace {

// File systems that hold no files of their own, only views of the kernel and its devices.
constexpr std::array<std::string_view, 25> VirtualTypes = {
    "proc",      "sysfs",       "devtmpfs", "devpts",   "cgroup",   "cgroup2",    "securityfs",
    "debugfs",   "tracefs",     "pstore",   "bpf",      "configfs", "fusectl",    "mqueue",
    "hugetlbfs", "binfmt_misc", "autofs",   "efivarfs", "nsfs",     "rpc_pipefs", "nfsd",
    "selinuxfs", "smackfs",     "devfs",    "usbfs"};

bool IsVirtualType(std::string_view Type) {
  return std::find(VirtualTypes.begin(), VirtualTypes.end(), Type) != VirtualTypes.end();
}

// The table escapes space, tab, newline and backslash as three octal digits.
std::string Unescape(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    // With fewer than three characters after it, a backslash is copied as it stands. "\040" gives
    // 0 * 64 + 4 * 8 + 0 = 32, a space.
    const bool octal = Text[i] == '\\' && i + 3 < Text.size();
    if (octal && std::all_of(Text.begin() + i + 1, Text.begin() + i + 4,
                             [](char c) { return c >= '0' && c <= '7'; })) {
      out += static_cast<char>((Text[i + 1] - '0') * 64 + (Text[i + 2] - '0') * 8 +
                               (Text[i + 3] - '0'));
      i += 3;
    } else {
      out += Text[i];
    }
  }
  return out;
}

struct TMount {
  long Id = 0;
  long Parent = 0;
  dev_t Device = 0;
  std::string Point;
  bool Virtual = false;
};

// "major:minor", as the table gives a mount's device.
dev_t ParseDevice(const std::string& Text) {
  unsigned major = 0, minor = 0;
  char colon = 0;
  std::istringstream fields(Text);
  fields >> major >> colon >> minor;
  return makedev(major, minor);
}

std::vector<TMount> ParseLines(const std::string& MountInfo) {
  std::vector<TMount> mounts;
  std::istringstream lines(MountInfo);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    TMount mount;
    std::string device, root, point, field;
    if (!(fields >> mount.Id >> mount.Parent >> device >> root >> point)) continue;
    // A varying number of fields precedes the lone "-", and the type follows it. A line without
    // "-" runs out here and is dropped below.
    while (fields >> field && field != "-") {
    }
    std::string type;
    if (!(fields >> type)) continue;
    mount.Device = ParseDevice(device);
    mount.Point = Unescape(point);
    // Mounts of other types are kept too, since one of them may cover a virtual mount.
    mount.Virtual = IsVirtualType(type);
    mounts.push_back(std::move(mount));
  }
  return mounts;
}

class TMountWatch {
 public:
  std::shared_ptr<const TVirtualMounts> Current() {
    std::lock_guard lock(FLock);
    if (!FMounts || Changed()) FMounts = std::make_shared<const TVirtualMounts>(Read());
    return FMounts;
  }

 private:
  // The kernel flags the open table when mounts change; poll clears the flag.
  bool Changed() {
    // With no open table there is nothing to poll, so the set already made stays.
    if (FFile < 0) return false;
    pollfd watch{FFile, POLLPRI, 0};
    return poll(&watch, 1, 0) > 0 && (watch.revents & (POLLPRI | POLLERR)) != 0;
  }

  TVirtualMounts Read() {
    // Kept open between calls, because the change is reported on this open file; rewinding it
    // gives the table afresh.
    if (FFile < 0) FFile = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    std::string text;
    if (FFile >= 0 && lseek(FFile, 0, SEEK_SET) == 0) {
      std::array<char, 16384> chunk;
      ssize_t got;
      while ((got = read(FFile, chunk.data(), chunk.size())) > 0) text.append(chunk.data(), got);
    }
    return TVirtualMounts::Parse(text);
  }

  std::mutex FLock;
  int FFile = -1;
  std::shared_ptr<const TVirtualMounts> FMounts;
};

}  // namespace

// The result points into this set, so it is valid only while the caller keeps the set alive.
const std::vector<TMountPoint>* TVirtualMounts::PointsIn(dev_t Device, ino_t Inode) const {
  for (const TDirectory& directory : FDirectories)
    if (directory.Device == Device && directory.Inode == Inode) return &directory.Points;
  return nullptr;
}

TVirtualMounts TVirtualMounts::Parse(const std::string& MountInfo) {
  const std::vector<TMount> mounts = ParseLines(MountInfo);
  TVirtualMounts result;
  for (const TMount& mount : mounts) {
    // A mount stacked on another at the same point hides it; only the top one counts.
    const bool covered = std::any_of(mounts.begin(), mounts.end(), [&](const TMount& other) {
      // The Id test keeps a mount listed as its own parent from covering itself.
      return other.Parent == mount.Id && other.Point == mount.Point && other.Id != mount.Id;
    });
    const std::size_t slash = mount.Point.rfind('/');
    if (covered || !mount.Virtual || slash == std::string::npos || mount.Point == "/") continue;
    // "/dev/pts" splits into "/dev" and "pts", "/proc" into "/" and "proc".
    const std::string parent = slash == 0 ? "/" : mount.Point.substr(0, slash);
    struct stat status {};
    if (stat(parent.c_str(), &status) != 0) continue;
    auto found = std::find_if(
        result.FDirectories.begin(), result.FDirectories.end(),
        [&](const TDirectory& d) { return d.Device == status.st_dev && d.Inode == status.st_ino; });
    if (found == result.FDirectories.end()) {
      result.FDirectories.push_back({status.st_dev, status.st_ino, {}});
      // Taken anew, since push_back may have invalidated the iterators.
      found = result.FDirectories.end() - 1;
    }
    found->Points.push_back({mount.Point.substr(slash + 1), mount.Device});
  }
  return result;
}

std::shared_ptr<const TVirtualMounts> CurrentVirtualMounts() {
  static TMountWatch watch;
  return watch.Current();
}

}  // namespace rtl::posix
