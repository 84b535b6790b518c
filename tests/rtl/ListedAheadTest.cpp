// A walk with its directories listed ahead on threads of their own: it must see exactly what it
// sees listing every directory itself, in the same order, and read each directory once.
// Directory reads are counted, and closes slowed, by defining the host calls here, in front of the
// C library's.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "AwaitCount.h"
#include "FixtureTree.h"
#include "Subdirectories.h"
#include "ThreadNiceLevels.h"
#include "WalkOptions.h"
#include "rtl/internal/Listing.h"
#include "rtl/internal/ThreadHost.h"
#include "rtl/internal/WalkContext.h"
#include "rtl/posix/Listers.h"

namespace {

std::atomic<int> ReadsOnListers{0};
std::atomic<int> ReadsElsewhere{0};
std::atomic<int> ClosesOnListers{0};
std::atomic<bool> SlowClosesOnListers{false};

bool OnALister() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return std::strcmp(name, rtl::posix::ListerThreadName) == 0;
}

}  // namespace

// Passed on to the close that comes next (a sanitizer's, which keeps track of descriptors, or the
// C library's), not straight to the kernel.
extern "C" int close(int Descriptor) {
  static const auto next = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "close"));
  if (OnALister()) {
    ++ClosesOnListers;
    if (SlowClosesOnListers) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return next(Descriptor);
}

extern "C" ssize_t getdents64(int Directory, void* Buffer, size_t Size) {
  (OnALister() ? ReadsOnListers : ReadsElsewhere).fetch_add(1);
  return syscall(SYS_getdents64, Directory, Buffer, Size);
}

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using TOnEnter = std::function<void(const std::string& Directory)>;

int OpenDescriptors() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator()));
}

// As the engine's worker walks: each directory by its mask, then by "*" for its subdirectories,
// entered in the listing's order; hidden ones are not entered.
void Walk(rtl::TWalkContext& Context, const std::string& Directory, const TOnEnter& OnEnter,
          Lines& Seen) {
  Seen.push_back("enter " + Directory);
  OnEnter(Directory);
  rtl::TSearchRec entry;
  if (Context.FindFirst(Directory + "\\*", rtl::faAnyFile, entry) == 0) {
    // A directory's size changes with its entries on some file systems: what a change made
    // during the walk does to a listing already read depends on when it was read.
    do {
      const bool directory = (entry.Attr & rtl::faDirectory) != 0;
      Seen.push_back(Directory + "\\" + entry.Name +
                     (directory ? std::string() : " " + std::to_string(entry.Size)));
    } while (rtl::FindNext(entry) == 0);
    rtl::FindClose(entry);
  }
  testing_support::ForEachSubdirectory(Context, Directory, [&](const std::string& Subdirectory) {
    Walk(Context, Subdirectory, OnEnter, Seen);
  });
}

// A walk of its own with that many listers beside it, made on the calling thread, which takes
// what they read where its times had settled by SettledAfter.
struct TListedWalk {
  explicit TListedWalk(std::size_t Listers,
                       std::chrono::milliseconds SettledAfter = testing_support::TestSettledAfter)
      : Context(
            [=] {
              rtl::TWalkOptions options;
              options.Listers = Listers;
              options.SettledAfter = SettledAfter;
              return options;
            }(),
            {[] { return false; }, [] { return false; }}) {}
  rtl::TWalkContext Context;
};

// Walks from Directory on a thread of its own, with that many listers beside it.
Lines WalkOnItsOwnThread(
    std::size_t Listers, const std::string& Directory, const TOnEnter& OnEnter,
    std::chrono::milliseconds SettledAfter = testing_support::TestSettledAfter) {
  Lines seen;
  std::thread walker([&] {
    TListedWalk walk(Listers, SettledAfter);
    Walk(walk.Context, Directory, OnEnter, seen);
  });
  walker.join();
  return seen;
}

class ListedAhead : public ::testing::Test {
 protected:
  ListedAhead() {
    // Wide and deep enough that the listers run ahead of the walk, and past what they may hold.
    Lines directories;
    for (const char* top : {"a", "b", "c", ".hidden"}) {
      for (int middle = 0; middle < 12; ++middle) {
        const std::string dir = std::string(top) + "/m" + std::to_string(middle);
        for (int leaf = 0; leaf < 4; ++leaf) {
          const std::string below = dir + "/l" + std::to_string(leaf);
          tree.WriteFile(below + "/f.h", "x");
          directories.push_back(below);
        }
        tree.WriteFile(dir + "/g.h", "xy");
        directories.push_back(dir);
      }
      directories.push_back(top);
    }
    tree.Symlink("a", "b/link");
    tree.Fifo("c/fifo");
    tree.MkDirs("a/m3/empty");
    directories.push_back("a/m3/empty");
    directories.push_back("");
    // Listings are taken over only from directories that have settled.
    for (const std::string& dir : directories) tree.SetOldTime(dir);
    testing_support::AwaitSettled();
    tree.MapDrive('T');
  }

  // Walks the drive on a thread of its own, with that many listers beside it.
  Lines WalkWith(
      std::size_t Listers, const TOnEnter& OnEnter = [](const std::string&) {}) {
    ReadsOnListers = 0;
    ReadsElsewhere = 0;
    return WalkOnItsOwnThread(Listers, "T:", OnEnter);
  }

  testing_support::TFixtureTree tree;
};

TEST_F(ListedAhead, TheWalkSeesWhatItListsItselfInTheSameOrderAndReadsEachDirectoryOnce) {
  const Lines alone = WalkWith(0);
  const int readsAlone = ReadsElsewhere;
  ASSERT_GT(alone.size(), 300u);
  ASSERT_EQ(ReadsOnListers, 0);
  const int descriptors = OpenDescriptors();
  for (const std::size_t listers : {1u, 3u}) {
    SCOPED_TRACE(std::to_string(listers) + " listers");
    bool waited = false;
    bool listedAhead = false;
    EXPECT_EQ(WalkWith(listers,
                       [&](const std::string& directory) {
                         // The listers get ahead, where otherwise the walk might list
                         // everything before they wake.
                         if (!waited && directory != "T:")
                           listedAhead = testing_support::AwaitCountAbove(ReadsOnListers, 2 * 10);
                         waited = waited || directory != "T:";
                       }),
              alone);
    EXPECT_TRUE(listedAhead) << "the listers list ahead of the walk";
    // Handed over: what the listers read, the walk did not read again.
    EXPECT_EQ(ReadsElsewhere + ReadsOnListers, readsAlone) << "no directory read twice";
    EXPECT_TRUE(testing_support::NiceLevelsOfThreads(rtl::posix::ListerThreadName).empty())
        << "the listers end with the read-ahead";
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
}

// Copying and unpacking tools set a directory's modification time back after they filled it; its
// change time, which nobody can set back, tells that it changed. Until that has settled, a change
// within the host's step of times could leave both as they were read.
TEST_F(ListedAhead, ADirectoryWhoseTimeWasSetBackIsListedByTheWalkUntilItsChangeTimeSettles) {
  ReadsElsewhere = 0;
  const Lines alone = WalkOnItsOwnThread(
      0, "T:", [](const std::string&) {}, std::chrono::seconds(3));
  const int readsAlone = ReadsElsewhere;
  ReadsElsewhere = 0;
  ClosesOnListers = 0;
  bool openedAhead = false;
  bool waited = false;
  const Lines seen = WalkOnItsOwnThread(
      3, "T:",
      [&](const std::string& directory) {
        // The listers open the top directories ahead, and let them go.
        if (!waited && directory != "T:")
          openedAhead = testing_support::AwaitCountAbove(ClosesOnListers, 2);
        waited = waited || directory != "T:";
      },
      std::chrono::seconds(3));
  EXPECT_EQ(seen, alone);
  EXPECT_TRUE(openedAhead) << "the listers went ahead of the walk";
  EXPECT_EQ(ReadsElsewhere, readsAlone) << "the walk read every directory itself";
}

// A file system that keeps times to the nanosecond steps them by the kernel's clock tick: a tree
// made a moment ago has settled there, and its listings read ahead are taken, where a file system
// of coarser or unknown steps would have them wait seconds.
TEST(ListedAheadSettling, ATreeOnAFileSystemOfFineTimesSettlesInAMoment) {
  const auto tree = testing_support::MemoryTree();
  struct statfs system {};
  if (statfs(tree->Root().c_str(), &system) != 0 || system.f_type != 0x01021994)
    GTEST_SKIP() << "no memory file system here";
  for (int top = 0; top < 4; ++top)
    for (int below = 0; below < 20; ++below)
      tree->WriteFile("t" + std::to_string(top) + "/b" + std::to_string(below) + "/f.h", "x");
  tree->MapDrive('T');
  testing_support::AwaitSettled();
  ReadsOnListers = 0;
  ReadsElsewhere = 0;
  rtl::TWalkOptions byTheFileSystem;
  byTheFileSystem.Listers = 3;
  ASSERT_FALSE(byTheFileSystem.SettledAfter);
  bool waited = false;
  Lines seen;
  std::thread walker([&] {
    rtl::TWalkContext walk(byTheFileSystem, {[] { return false; }, [] { return false; }});
    if (walk.Options().Listers == 0) return;
    Walk(
        walk, "T:",
        [&](const std::string& directory) {
          // Well within the seconds that an unknown file system's times would take to settle.
          const auto until = std::chrono::steady_clock::now() + 1s;
          while (!waited && directory != "T:" && ReadsOnListers <= 20 &&
                 std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
          waited = waited || directory != "T:";
        },
        seen);
  });
  walker.join();
  if (!waited) GTEST_SKIP() << "too few processors: the walk lists alone";
  EXPECT_GT(ReadsOnListers, 20);
  EXPECT_LT(ReadsElsewhere, 20) << "the walk read what the listers had read";
}

TEST_F(ListedAhead, ADirectoryChangedAfterItWasListedAheadIsListedAgain) {
  bool listedBeforeTheChange = false;
  const Lines seen = WalkWith(2, [&](const std::string& directory) {
    if (directory != "T:\\a") return;
    listedBeforeTheChange = testing_support::AwaitCountAbove(ReadsOnListers, 10);
    tree.WriteFile("a/new.h", "x");
    tree.WriteFile("a/m0/l0/new.h", "x");
    tree.MkDirs("a/m0/new");
  });
  EXPECT_TRUE(listedBeforeTheChange) << "the listers had run ahead";
  const Lines after = WalkWith(0);
  EXPECT_EQ(seen, after);
  for (const char* line : {"T:\\a\\new.h 1", "T:\\a\\m0\\l0\\new.h 1", "enter T:\\a\\m0\\new"})
    EXPECT_NE(std::find(seen.begin(), seen.end(), line), seen.end()) << line;
}

// Changed on the second top-level directory; looked at on the next directory, or after the third
// top-level one, whose subtree makes many requests.
TEST_F(ListedAhead, TheListersFollowThePriorityOfTheWalkChangedOnTheWay) {
  const struct {
    const char* how;
    std::function<void()> lower;
    int level;
    bool lookAtTheNext;
  } cases[] = {
      {"through the host layer",
       [] {
         rtl::ApplyThreadPriority(rtl::CurrentNativeThreadId(), rtl::TThreadPriority::tpLowest);
       },
       10, true},
      {"from outside", [] { ASSERT_EQ(::setpriority(PRIO_PROCESS, 0, 19), 0); }, 19, false},
  };
  for (const auto& change : cases) {
    SCOPED_TRACE(change.how);
    int tops = 0;
    bool lookNext = false;
    std::map<int, int> levels;
    WalkWith(3, [&](const std::string& directory) {
      const bool top = std::count(directory.begin(), directory.end(), '\\') == 1;
      if (lookNext || (top && tops == 2 && !change.lookAtTheNext)) {
        levels = testing_support::NiceLevelsOfThreads(rtl::posix::ListerThreadName);
        lookNext = false;
      }
      if (top && ++tops == 2) {
        change.lower();
        lookNext = change.lookAtTheNext;
      }
    });
    EXPECT_EQ(levels.size(), 3u);
    for (const auto& [thread, level] : levels) EXPECT_EQ(level, change.level) << thread;
  }
}

// A chain of directories whose path grows past what the walk lists: the listers, which open each
// in the one above, go on below that point, where the walk never comes.
TEST(ListedAheadDeep, ListingAheadGoesOnPastABranchTooDeepForTheWalk) {
  testing_support::TFixtureTree tree;
  tree.MkDirs("a");
  const std::string name(200, 'd');
  std::vector<int> chain{open(tree.HostPath("a").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  for (int level = 0; level < 100; ++level) {
    ASSERT_EQ(mkdirat(chain.back(), name.c_str(), 0755), 0);
    chain.push_back(openat(chain.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(chain.back(), 0);
  }
  // Settled from the bottom up: a directory's times change with what is made in it.
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
    ASSERT_EQ(futimens(*at, old), 0);
    close(*at);
  }
  for (int i = 0; i < 40; ++i) tree.WriteFile("b/s" + std::to_string(i) + "/f.h", "x");
  for (int i = 0; i < 40; ++i) tree.SetOldTime("b/s" + std::to_string(i));
  tree.SetOldTime("b");
  testing_support::AwaitSettled();
  tree.MapDrive('T');

  int listedBeforeB = -1;
  bool waited = false;
  bool listedB = false;
  std::thread walker([&] {
    TListedWalk walk(2);
    Lines seen;
    Walk(
        walk.Context, "T:\\a", [](const std::string&) {}, seen);
    // Not a measure of anything: time for the listers to go as far down the chain as they may.
    std::this_thread::sleep_for(100ms);
    listedBeforeB = ReadsOnListers;
    Walk(
        walk.Context, "T:\\b",
        [&](const std::string& directory) {
          // The listers get to b's subdirectories, unless they have stopped.
          if (directory.starts_with("T:\\b\\") && !waited) {
            listedB = testing_support::AwaitCountAbove(ReadsOnListers, listedBeforeB + 20);
            waited = true;
          }
        },
        seen);
  });
  walker.join();
  ASSERT_TRUE(waited);
  EXPECT_TRUE(listedB) << "the listers had stopped";
}

TEST(ListedAheadDeep, DescriptorsStayBoundedHoweverDeepTheWalk) {
  testing_support::TFixtureTree tree;
  constexpr int depth = 300;
  std::string deepest;
  for (int level = 0; level < depth; ++level) deepest += level == 0 ? "d" : "/d";
  tree.MkDirs(deepest);
  tree.MapDrive('T');
  const int before = OpenDescriptors();
  int atTheBottom = 0;
  WalkOnItsOwnThread(2, "T:", [&](const std::string& directory) {
    if (directory.size() == std::string("T:").size() + 2 * depth) atTheBottom = OpenDescriptors();
  });
  ASSERT_GT(atTheBottom, 0);
  // The walk's own listings hold a bounded number; the read-ahead's are bounded as well.
  EXPECT_LT(atTheBottom - before, depth / 2);
}

// The walk held at the first of many settled subdirectories: the listers hold a bounded number of
// listings ahead of it, each with its directory open.
TEST(ListedAheadWide, DescriptorsStayBoundedHoweverManyAreListedAhead) {
  testing_support::TFixtureTree tree;
  constexpr int wide = 250;
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  for (int i = 0; i < wide; ++i) tree.MkDirs("w/s" + std::to_string(i));
  for (int i = 0; i < wide; ++i)
    ASSERT_EQ(utimensat(AT_FDCWD, tree.HostPath("w/s" + std::to_string(i)).c_str(), old, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, tree.HostPath("w").c_str(), old, 0), 0);
  testing_support::AwaitSettled();
  tree.MapDrive('T');
  const int before = OpenDescriptors();
  int held = -1;
  WalkOnItsOwnThread(3, "T:\\w", [&](const std::string& directory) {
    if (held >= 0 || directory == "T:\\w") return;
    testing_support::AwaitCountAbove(ReadsOnListers, 0);
    // Until they rest: where they stop short of the bound, the count is only lower.
    for (int reads = -1; reads != ReadsOnListers;) {
      reads = ReadsOnListers;
      std::this_thread::sleep_for(20ms);
    }
    held = OpenDescriptors() - before;
  });
  ASSERT_GE(held, 0);
  EXPECT_LT(held, wide / 2);
}

// The walk leaves closing its directories to the listers, a batch at a time; while they are
// slow to close a batch, the walk closes its own, so that those waiting stay bounded.
TEST(ListedAheadWide, DirectoriesLeftToTheListersToCloseStayBoundedAndAreAllClosed) {
  testing_support::TFixtureTree tree;
  constexpr int wide = 400;
  for (int i = 0; i < wide; ++i) tree.MkDirs("w/s" + std::to_string(i));
  tree.MapDrive('T');
  // What the host layer keeps open for the process once it has walked is not counted.
  WalkOnItsOwnThread(0, "T:\\w", [](const std::string&) {});
  const int before = OpenDescriptors();
  int most = 0;
  SlowClosesOnListers = true;
  const Lines seen = WalkOnItsOwnThread(
      3, "T:\\w", [&](const std::string&) { most = std::max(most, OpenDescriptors() - before); });
  SlowClosesOnListers = false;
  ASSERT_EQ(std::count_if(seen.begin(), seen.end(),
                          [](const std::string& line) { return line.starts_with("enter "); }),
            1 + wide);
  // At most 64 listings held and as many parents open, and as many waiting to be closed.
  EXPECT_LT(most, 3 * 64 + 8);
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
