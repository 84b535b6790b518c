// The virtual mount points that the listing marks as system entries: read from the mount table,
// and read again once the table changes. No test here may list in the parent process before the
// child of the change test makes its own mount namespace: the table stays open from the first
// listing on, bound to the namespace it was opened in.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FixtureTree.h"
#include "rtl/SearchRec.h"
#include "rtl/posix/VirtualMounts.h"

namespace {

using rtl::posix::TVirtualMounts;
using testing_support::TFixtureTree;
using Names = std::vector<std::string>;

Names NamesIn(const TVirtualMounts& Mounts, const std::string& Directory) {
  struct stat status {};
  if (stat(Directory.c_str(), &status) != 0) return {"(no such directory)"};
  const std::vector<std::string>* names = Mounts.NamesIn(status.st_dev, status.st_ino);
  if (names == nullptr) return {};
  Names sorted(*names);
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
  EXPECT_EQ(NamesIn(mounts, p), (Names{"proc", "under", "with space"}));
  EXPECT_EQ(NamesIn(mounts, p + "/q"), (Names{"deeper"}));
  EXPECT_EQ(NamesIn(mounts, tree.Root()), (Names{}));
}

TEST(VirtualMounts, ChangeOfTheMountTableShowsInTheNextListing) {
  TFixtureTree tree;
  chmod(tree.Root().c_str(), 0755);
  tree.MkDirs("m");
  tree.MapDrive('T');
  const std::string point = tree.HostPath("m");
  const auto attributesOfM = [] {
    rtl::TSearchRec entry;
    const int attributes = rtl::FindFirst("T:\\m", rtl::faAnyFile, entry) == 0 ? entry.Attr : -1;
    rtl::FindClose(entry);
    return attributes & ~rtl::faReadOnly;
  };
  const pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      _exit(77);
    if (attributesOfM() != rtl::faDirectory) _exit(1);
    if (mount("proc", point.c_str(), "proc", 0, nullptr) != 0 &&
        mount("mqueue", point.c_str(), "mqueue", 0, nullptr) != 0)
      _exit(77);
    if (attributesOfM() != (rtl::faDirectory | rtl::faSysFile)) _exit(2);
    if (umount(point.c_str()) != 0) _exit(3);
    _exit(attributesOfM() == rtl::faDirectory ? 0 : 4);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no right to make a mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
