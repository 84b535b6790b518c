// The virtual mount points that the listing marks as system entries: read from the mount table,
// and read again once the table changes. No test here may list in the parent process before the
// child of the change test makes its own mount namespace: the table stays open from the first
// listing on, bound to the namespace it was opened in.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "FixtureTree.h"
#include "rtl/internal/Listing.h"
#include "rtl/linux/VirtualMounts.h"

namespace {

using rtl::posix::TVirtualMounts;
using testing_support::TFixtureTree;
using Names = std::vector<std::string>;

// Each mount point in Directory as its name and the device mounted there.
Names PointsIn(const TVirtualMounts& Mounts, const std::string& Directory) {
  struct stat status {};
  if (stat(Directory.c_str(), &status) != 0) return {"(no such directory)"};
  const std::vector<rtl::posix::TMountPoint>* points =
      Mounts.PointsIn(status.st_dev, status.st_ino);
  if (points == nullptr) return {};
  Names sorted;
  for (const auto& point : *points)
    sorted.push_back(point.Name + " " + std::to_string(major(point.Device)) + ":" +
                     std::to_string(minor(point.Device)));
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

TEST(VirtualMounts, TopmostMountAtEachPointDecides) {
  TFixtureTree tree;
  tree.MkDirs("p/q");
  const std::string p = tree.HostPath("p");
  const std::string table =
      "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "2 1 0:2 / " +
      p +
      "/proc rw,relatime - proc proc rw\n"
      "3 1 0:3 / " +
      p +
      "/over rw shared:5 - sysfs sysfs rw\n"
      "4 3 0:4 / " +
      p +
      "/over rw - tmpfs tmpfs rw\n"
      "5 1 0:5 / " +
      p +
      "/under rw - tmpfs tmpfs rw\n"
      "6 5 0:6 / " +
      p +
      "/under rw master:1 - cgroup2 cgroup2 rw\n"
      "7 1 0:7 / " +
      p +
      "/with\\040space rw - devpts devpts rw\n"
      "8 1 8:2 / " +
      p +
      "/disk rw - ext4 /dev/sda2 rw\n"
      "9 1 0:9 / " +
      p +
      "/q/deeper rw - debugfs debugfs rw\n"
      "10 1 0:10 / " +
      p +
      "/missing/below rw - proc proc rw\n"
      "11 1 0:11 / /proc/virtual-root rw\n"
      "not a mount line at all\n";
  const TVirtualMounts mounts = TVirtualMounts::Parse(table);
  EXPECT_EQ(PointsIn(mounts, p), (Names{"proc 0:2", "under 0:6", "with space 0:7"}));
  EXPECT_EQ(PointsIn(mounts, p + "/q"), (Names{"deeper 0:9"}));
  EXPECT_EQ(PointsIn(mounts, tree.Root()), (Names{}));
}

// Runs Body in a child process with a mount namespace of its own and gives its exit code; 77 when
// no such namespace can be made here, or Body cannot make the mounts it needs.
int InOwnMountNamespace(const std::function<int()>& Body) {
  const pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      _exit(77);
    _exit(Body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file system that holds no files of its own, mounted on Point.
bool MountVirtual(const std::string& Point) {
  return mount("proc", Point.c_str(), "proc", 0, nullptr) == 0 ||
         mount("mqueue", Point.c_str(), "mqueue", 0, nullptr) == 0;
}

// The attributes that the listing of Directory on drive T gives Name, read-only aside; -1 when
// it does not list it.
int AttributesIn(const std::string& Directory, const std::string& Name) {
  rtl::TSearchRec entry;
  int attributes = -1;
  if (rtl::FindFirst("T:\\" + Directory + "\\" + Name, rtl::faAnyFile, entry) == 0)
    attributes = entry.Attr & ~rtl::faReadOnly;
  rtl::FindClose(entry);
  return attributes;
}

TEST(VirtualMounts, ChangeOfTheMountTableShowsInTheNextListing) {
  TFixtureTree tree;
  chmod(tree.Root().c_str(), 0755);
  tree.MkDirs("d/m");
  tree.MapDrive('T');
  const int code = InOwnMountNamespace([&] {
    if (AttributesIn("d", "m") != rtl::faDirectory) return 1;
    if (!MountVirtual(tree.HostPath("d/m"))) return 77;
    if (AttributesIn("d", "m") != (rtl::faDirectory | rtl::faSysFile)) return 2;
    if (umount(tree.HostPath("d/m").c_str()) != 0) return 3;
    return AttributesIn("d", "m") == rtl::faDirectory ? 0 : 4;
  });
  if (code == 77) GTEST_SKIP() << "no right to make a mount namespace here";
  EXPECT_EQ(code, 0);
}

// The table names the point by its path; what stands under that name elsewhere is a mount point
// only where a mount of the table shows there.
TEST(VirtualMounts, OnlyWhereTheMountedFileSystemShowsIsTheEntryASystemEntry) {
  TFixtureTree tree;
  chmod(tree.Root().c_str(), 0755);
  tree.WriteFile("a/proc/kept.txt");
  tree.MkDirs("bound");
  tree.MkDirs("over/proc");
  tree.MkDirs("b/proc");
  tree.MkDirs("rebound");
  tree.MapDrive('T');
  const int code = InOwnMountNamespace([&] {
    // A bind mount of a directory does not take along what is mounted below it.
    if (!MountVirtual(tree.HostPath("a/proc")) ||
        mount(tree.HostPath("a").c_str(), tree.HostPath("bound").c_str(), nullptr, MS_BIND,
              nullptr) != 0)
      return 77;
    // A file system mounted over a directory hides what was mounted below it.
    if (!MountVirtual(tree.HostPath("over/proc")) ||
        mount("tmpfs", tree.HostPath("over").c_str(), "tmpfs", 0, nullptr) != 0)
      return 77;
    // A bound directory with a mount of its own under the same name as the original's.
    if (!MountVirtual(tree.HostPath("b/proc")) ||
        mount(tree.HostPath("b").c_str(), tree.HostPath("rebound").c_str(), nullptr, MS_BIND,
              nullptr) != 0 ||
        mount("mqueue", tree.HostPath("rebound/proc").c_str(), "mqueue", 0, nullptr) != 0)
      return 77;
    if (mkdir(tree.HostPath("over/proc").c_str(), 0755) != 0) return 1;
    if (AttributesIn("a", "proc") != (rtl::faDirectory | rtl::faSysFile)) return 2;
    if (AttributesIn("bound", "proc") != rtl::faDirectory) return 3;
    if (AttributesIn("over", "proc") != rtl::faDirectory) return 4;
    if (AttributesIn("rebound", "proc") != (rtl::faDirectory | rtl::faSysFile)) return 5;
    return 0;
  });
  if (code == 77) GTEST_SKIP() << "no right to make mounts here";
  EXPECT_EQ(code, 0);
}

}  // namespace
