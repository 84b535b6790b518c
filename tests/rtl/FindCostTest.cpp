// What a listing costs the host: look-ups per entry, reads of the directory, open descriptors.
// The host calls that matter are counted by defining them here, in front of the C library's.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "FixtureTree.h"
#include "WalkOptions.h"
#include "rtl/Drives.h"
#include "rtl/internal/Listing.h"
#include "rtl/internal/WalkContext.h"

namespace {

std::atomic<int> EntryLookups{0};     // By name: stat, lstat, fstatat, statx.
std::atomic<int> DescriptorLooks{0};  // fstat, of what a listing holds open.
std::atomic<int> DirectoryReads{0};
std::atomic<bool> FailNextDirectoryRead{false};

}  // namespace

extern "C" {

int fstatat(int Directory, const char* Name, struct stat* Status, int Flags) {
  EntryLookups.fetch_add(1);
  return static_cast<int>(syscall(SYS_newfstatat, Directory, Name, Status, Flags));
}
int fstat(int Descriptor, struct stat* Status) {
  DescriptorLooks.fetch_add(1);
  return static_cast<int>(syscall(SYS_fstat, Descriptor, Status));
}
int stat(const char* Path, struct stat* Status) {
  EntryLookups.fetch_add(1);
  return static_cast<int>(syscall(SYS_newfstatat, AT_FDCWD, Path, Status, 0));
}
int lstat(const char* Path, struct stat* Status) {
  EntryLookups.fetch_add(1);
  return static_cast<int>(syscall(SYS_newfstatat, AT_FDCWD, Path, Status, AT_SYMLINK_NOFOLLOW));
}
int statx(int Directory, const char* Name, int Flags, unsigned Mask, struct statx* Status) {
  EntryLookups.fetch_add(1);
  return static_cast<int>(syscall(SYS_statx, Directory, Name, Flags, Mask, Status));
}
ssize_t getdents64(int Directory, void* Buffer, size_t Size) {
  DirectoryReads.fetch_add(1);
  if (FailNextDirectoryRead.exchange(false)) {
    errno = EIO;
    return -1;
  }
  return syscall(SYS_getdents64, Directory, Buffer, Size);
}

}  // extern "C"

namespace {

using rtl::TFindDetail;
using rtl::TSearchRec;
using testing_support::TFixtureTree;
using Names = std::vector<std::string>;

// The calling thread's walk, with no threads listing ahead: every host call counted is the walk's
// own.
rtl::TWalkContext& Walk() {
  thread_local rtl::TWalkContext walk = [] {
    rtl::TWalkOptions options = testing_support::AllMechanisms();
    options.Listers = 0;
    return rtl::TWalkContext(options, {[] { return false; }, [] { return false; }});
  }();
  return walk;
}

Names List(const std::string& Pattern, int Attr, TFindDetail Detail,
           rtl::TSinceLastListing Since = rtl::TSinceLastListing::Unknown) {
  Names names;
  TSearchRec entry;
  if (Walk().FindFirst(Pattern, Attr, entry, Detail, Since) != 0) return names;
  do names.push_back(entry.Name);
  while (rtl::FindNext(entry) == 0);
  rtl::FindClose(entry);
  return names;
}

Names Sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(std::distance(
      std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// The walk's pair of listings: by the mask with everything, then by "*" for the subdirectories.
class FindCost : public ::testing::Test {
 protected:
  void SetUp() override {
    // The first listing reads the mount table, once for the process.
    List("C:\\*.none", rtl::faAnyFile, TFindDetail::Full);
    for (int i = 0; i < 20; ++i) {
      tree.WriteFile("d/file" + std::to_string(i) + (i % 7 == 0 ? ".h" : ".cpp"));
      tree.MkDirs("d/dir" + std::to_string(i));
    }
    for (int i = 0; i < 5; ++i) {
      tree.Fifo("d/fifo" + std::to_string(i));
      tree.Symlink("dir0", "d/link" + std::to_string(i));
    }
    // Only a directory that had not changed just before it was read is taken over unread.
    tree.SetOldTime("d");
    testing_support::AwaitSettled();
    tree.MapDrive('T');
  }

  // Ends what the thread's last listing left open for its next one: a listing of another
  // directory, closed before its end, leaves nothing.
  static void EndKeptListing() {
    TSearchRec entry;
    if (Walk().FindFirst("T:\\d\\dir0\\*", rtl::faAnyFile, entry) == 0) rtl::FindClose(entry);
  }

  Names Subdirectories() const {
    Names names = {".", ".."};
    for (int i = 0; i < 20; ++i) names.push_back("dir" + std::to_string(i));
    return Sorted(names);
  }

  TFixtureTree tree;
};

TEST_F(FindCost, ListingByNameAndKindLooksUpNoEntry) {
  EntryLookups = 0;
  const Names listed = List("T:\\d\\*", rtl::faDirectory, TFindDetail::NameAndKind);
  EXPECT_EQ(EntryLookups.load(), 0);
  Names directories;
  TSearchRec entry;
  ASSERT_EQ(Walk().FindFirst("T:\\d\\*", rtl::faDirectory, entry, TFindDetail::NameAndKind), 0);
  do
    if (entry.Attr & rtl::faDirectory) directories.push_back(entry.Name);
  while (rtl::FindNext(entry) == 0);
  rtl::FindClose(entry);
  EXPECT_EQ(Sorted(directories), Subdirectories());
  EXPECT_EQ(listed.size(), 2u + 20 + 20 + 5);  // Dots, files, directories, links; no FIFOs.
}

TEST_F(FindCost, ListingForOpeningLooksUpNoEntry) {
  EntryLookups = 0;
  EXPECT_EQ(List("T:\\d\\*", rtl::faAnyFile, TFindDetail::WhenOpened).size(), 2u + 20 + 20 + 5 + 5);
  EXPECT_EQ(EntryLookups.load(), 0);
}

TEST_F(FindCost, MatchingListingLooksUpOnlyWhatItsMaskSelects) {
  EntryLookups = 0;
  EXPECT_EQ(Sorted(List("T:\\d\\*.h", rtl::faAnyFile, TFindDetail::Full)),
            (Names{"file0.h", "file14.h", "file7.h"}));
  EXPECT_EQ(EntryLookups.load(), 3);
}

TEST_F(FindCost, SecondListingOfTheSameDirectoryReadsNothingMore) {
  List("T:\\d\\*.h", rtl::faAnyFile, TFindDetail::Full);
  DirectoryReads = 0;
  EntryLookups = 0;
  const Names second = List("T:\\d\\*", rtl::faDirectory, TFindDetail::NameAndKind);
  EXPECT_EQ(DirectoryReads.load(), 0);
  EXPECT_LE(EntryLookups.load(), 1);  // At most the directory itself, to see it is unchanged.
  EXPECT_EQ(second.size(), 2u + 20 + 20 + 5);
}

TEST_F(FindCost, SecondListingLooksAtTheDirectoryOnlyWhenSomethingMayHaveChangedIt) {
  const struct {
    rtl::TSinceLastListing since;
    int looks;
  } cases[] = {{rtl::TSinceLastListing::Unknown, 1}, {rtl::TSinceLastListing::NothingChanged, 0}};
  for (const auto& second : cases) {
    SCOPED_TRACE(second.looks);
    List("T:\\d\\*.h", rtl::faAnyFile, TFindDetail::Full);
    DirectoryReads = 0;
    EntryLookups = 0;
    DescriptorLooks = 0;
    EXPECT_EQ(List("T:\\d\\*", rtl::faDirectory, TFindDetail::NameAndKind, second.since).size(),
              2u + 20 + 20 + 5);
    EXPECT_EQ(DirectoryReads.load(), 0);
    EXPECT_EQ(EntryLookups.load() + DescriptorLooks.load(), second.looks);
  }
}

TEST_F(FindCost, SecondListingReadsAgainWhenTheDirectoryChangedMeanwhile) {
  // Copying and unpacking tools set a directory's time back after they filled it.
  for (const bool timeSetBack : {false, true}) {
    SCOPED_TRACE(timeSetBack ? "time set back" : "time as the change left it");
    const std::string added = timeSetBack ? "added-then-time-set-back" : "added";
    tree.SetOldTime("d");
    testing_support::AwaitSettled();
    List("T:\\d\\*.h", rtl::faAnyFile, TFindDetail::Full);
    tree.MkDirs("d/" + added);
    if (timeSetBack) tree.SetOldTime("d");
    DirectoryReads = 0;
    const Names second = List("T:\\d\\*", rtl::faDirectory, TFindDetail::NameAndKind);
    EXPECT_GT(DirectoryReads.load(), 0);
    EXPECT_EQ(std::count(second.begin(), second.end(), added), 1);
  }
}

TEST_F(FindCost, SecondListingReadsAgainWhenTheDirectoryHadChangedJustBeforeTheFirst) {
  // Within the step of the file system's times, a change after the first listing could leave the
  // time as it is now.
  tree.MkDirs("d/recent");
  List("T:\\d\\*.h", rtl::faAnyFile, TFindDetail::Full);
  DirectoryReads = 0;
  const Names second = List("T:\\d\\*", rtl::faDirectory, TFindDetail::NameAndKind);
  EXPECT_GT(DirectoryReads.load(), 0);
  EXPECT_EQ(std::count(second.begin(), second.end(), "recent"), 1);
}

TEST_F(FindCost, ListingClosedEarlyIsNotTakenForTheWholeDirectory) {
  tree.ManyFiles("big", 5000, "a-rather-long-name-so-that-one-read-is-not-enough-%05d");
  TSearchRec entry;
  ASSERT_EQ(Walk().FindFirst("T:\\big\\*", rtl::faAnyFile, entry), 0);
  rtl::FindClose(entry);
  EXPECT_EQ(List("T:\\big\\*", rtl::faDirectory, TFindDetail::NameAndKind).size(), 5002u);
}

TEST_F(FindCost, ListingCutShortByAFailedReadIsNotTakenForTheWholeDirectory) {
  tree.ManyFiles("big", 5000, "a-rather-long-name-so-that-one-read-is-not-enough-%05d");
  tree.SetOldTime("big");
  testing_support::AwaitSettled();
  TSearchRec entry;
  ASSERT_EQ(Walk().FindFirst("T:\\big\\*", rtl::faAnyFile, entry), 0);
  // As a failing disk or a lost network file system does.
  FailNextDirectoryRead = true;
  std::size_t first = 1;
  while (rtl::FindNext(entry) == 0) ++first;
  rtl::FindClose(entry);
  ASSERT_LT(first, 5002u);
  EXPECT_EQ(List("T:\\big\\*", rtl::faDirectory, TFindDetail::NameAndKind).size(), 5002u);
}

// A link with an absolute target leads, on each drive, to that path below the drive's own
// directory: one host path, two directories. Neither the kept listing nor one held open for the
// subdirectories may stand in for the other drive's.
TEST_F(FindCost, AListingOfTheSameHostPathOnAnotherDriveIsReadThroughThatDrive) {
  tree.WriteFile("target/sub/on-H");
  tree.WriteFile("d" + tree.Root() + "/target/sub/on-D");
  tree.Symlink(tree.Root() + "/target", "d/lnk");
  tree.SetOldTime("target/sub");
  testing_support::AwaitSettled();
  tree.MapDrive('D', "d");
  rtl::MapDrive('H', "/");
  std::string onH = "H:" + tree.Root() + "\\d\\lnk";
  std::replace(onH.begin(), onH.end(), '/', '\\');
  const Names viaD = {".", "..", "on-D"};

  EXPECT_EQ(List(onH + "\\sub\\*", rtl::faAnyFile, TFindDetail::Full), (Names{".", "..", "on-H"}));
  EXPECT_EQ(List("D:\\lnk\\sub\\*", rtl::faDirectory, TFindDetail::NameAndKind), viaD);

  TSearchRec held;
  EXPECT_EQ(Walk().FindFirst(onH + "\\*", rtl::faDirectory, held, TFindDetail::NameAndKind), 0);
  EXPECT_EQ(List("D:\\lnk\\sub\\*", rtl::faAnyFile, TFindDetail::Full), viaD);
  rtl::FindClose(held);
  rtl::UnmapDrive('H');
}

TEST_F(FindCost, DescriptorsHeldStayBoundedHoweverDeepTheWalk) {
  std::string path = "d";
  for (int depth = 0; depth < 40; ++depth) path += "/n";
  tree.MkDirs(path);
  EndKeptListing();
  const std::size_t before = OpenDescriptors();

  TSearchRec matching;
  ASSERT_EQ(Walk().FindFirst("T:\\d\\*", rtl::faAnyFile, matching), 0);
  EXPECT_EQ(OpenDescriptors(), before + 1);
  rtl::FindClose(matching);
  EXPECT_EQ(OpenDescriptors(), before);
  // Read to its end, a listing leaves its descriptor to the next listing, which ends it.
  List("T:\\d\\*", rtl::faAnyFile, TFindDetail::Full);
  EXPECT_EQ(OpenDescriptors(), before + 1);
  EndKeptListing();
  EXPECT_EQ(OpenDescriptors(), before);

  // One open listing per level, as the walk holds them while it descends: read whole, none keeps
  // its descriptor.
  std::vector<TSearchRec> levels(41);
  std::string windows = "T:\\d";
  for (TSearchRec& level : levels) {
    ASSERT_EQ(Walk().FindFirst(windows + "\\*", rtl::faDirectory, level, TFindDetail::NameAndKind),
              0);
    windows += "\\n";
  }
  EXPECT_EQ(OpenDescriptors(), before);
  for (TSearchRec& level : levels) rtl::FindClose(level);
  EndKeptListing();
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(FindCost, ADirectoryIsListedWhereItsPathLeadsNow) {
  tree.MkDirs("d/dir0/inner");
  // Through a link on the way, within the drive; also on a drive whose root is reached through
  // one, each time.
  tree.Symlink(tree.Root(), "through");
  tree.MapDrive('L', "through");
  for (const char* linked : {"T:\\d\\link0\\*", "L:\\d\\dir0\\*", "L:\\d\\link1\\*"})
    EXPECT_EQ(List(linked, rtl::faDirectory, TFindDetail::NameAndKind), (Names{".", "..", "inner"}))
        << linked;
  TSearchRec level;
  ASSERT_EQ(Walk().FindFirst("T:\\d\\*", rtl::faDirectory, level, TFindDetail::NameAndKind), 0);
  // Meanwhile the listed directory moves, still open in the listing: its path names nothing now.
  std::filesystem::rename(tree.HostPath("d"), tree.HostPath("moved"));
  EXPECT_TRUE(List("T:\\d\\dir0\\*", rtl::faDirectory, TFindDetail::NameAndKind).empty());
  // And once another takes its place, the path leads there.
  tree.MkDirs("d/dir0/other");
  EXPECT_EQ(List("T:\\d\\dir0\\*", rtl::faDirectory, TFindDetail::NameAndKind),
            (Names{".", "..", "other"}));
  rtl::FindClose(level);
}

TEST_F(FindCost, HundredThousandEntriesAreListedEachOnce) {
  constexpr int count = 100000;
  tree.ManyFiles("huge", count, "f%06d");
  const Names matched = List("T:\\huge\\*7", rtl::faAnyFile, TFindDetail::Full);
  EXPECT_EQ(matched.size(), static_cast<std::size_t>(count / 10));
  Names listed = List("T:\\huge\\*", rtl::faDirectory, TFindDetail::NameAndKind);
  ASSERT_EQ(listed.size(), static_cast<std::size_t>(count) + 2);
  listed = Sorted(Names(listed.begin() + 2, listed.end()));
  char name[16];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "f%06d", i);
    ASSERT_EQ(listed[i], name);
  }
}

TEST_F(FindCost, ThreadsListApartWhileTheMainThreadMapsDrives) {
  TFixtureTree other;
  other.WriteFile("x/only.h");
  other.MkDirs("x/sub");
  other.MapDrive('U');
  std::atomic<int> wrong{0};
  const auto walkPair = [&](const std::string& directory, const Names& matching,
                            const Names& subdirectories) {
    for (int i = 0; i < 200; ++i) {
      if (Sorted(List(directory + "\\*.h", rtl::faAnyFile, TFindDetail::Full)) != matching)
        wrong.fetch_add(1);
      Names all = List(directory + "\\*", rtl::faDirectory, TFindDetail::NameAndKind);
      Names directories;
      for (const std::string& name : all)
        if (name.rfind("dir", 0) == 0 || name == "." || name == ".." || name == "sub")
          directories.push_back(name);
      if (Sorted(directories) != subdirectories) wrong.fetch_add(1);
    }
  };
  std::thread first(walkPair, "T:\\d", Names{"file0.h", "file14.h", "file7.h"}, Subdirectories());
  std::thread second(walkPair, "U:\\x", Names{"only.h"}, Names{".", "..", "sub"});
  // Maps another letter on and off, and maps again the letter that the first thread lists.
  for (int i = 0; i < 2000; ++i) {
    i % 2 ? rtl::MapDrive('V', tree.Root()) : rtl::UnmapDrive('V');
    rtl::MapDrive('T', tree.Root());
  }
  first.join();
  second.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
