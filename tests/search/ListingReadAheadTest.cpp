// The walk with its directories listed ahead on threads of their own: it must see exactly what it
// would see listing every directory itself, in the same order, and read each directory once.
// Directory reads are counted by defining the host call here, in front of the C library's.
#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "SearchFixture.h"
#include "ThreadNiceLevels.h"
#include "rtl/posix/ListedAhead.h"
#include "rtl/posix/ProcessorShare.h"

namespace {

std::atomic<int> ReadsOnListers{0};
std::atomic<int> ReadsElsewhere{0};

}  // namespace

extern "C" ssize_t getdents64(int Directory, void* Buffer, size_t Size) {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  (std::strcmp(name, rtl::posix::ListerThreadName) == 0 ? ReadsOnListers : ReadsElsewhere)
      .fetch_add(1);
  return syscall(SYS_getdents64, Directory, Buffer, Size);
}

namespace {

using namespace std::chrono_literals;

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

// Runs Body with the calling thread, and the threads it makes, on one processor only.
template <class TBody>
void OnOneProcessor(TBody Body) {
  cpu_set_t allowed;
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  Body();
  ::sched_setaffinity(0, sizeof allowed, &allowed);
}

class ListingReadAhead : public testing_support::TSearchFixture {
 protected:
  ListingReadAhead() : TSearchFixture("*") {
    if (rtl::posix::ProcessorsToUse() < 2) return;
    // Wide and deep enough that the listers run ahead of the walk, and past what they may hold.
    for (const char* top : {"a", "b", "c", ".hidden"}) {
      for (int middle = 0; middle < 12; ++middle) {
        const std::string dir = std::string(top) + "/m" + std::to_string(middle);
        for (int leaf = 0; leaf < 4; ++leaf)
          tree.WriteFile(dir + "/l" + std::to_string(leaf) + "/f.h", "x");
        tree.WriteFile(dir + "/g.h", "x");
        Directories.push_back(dir);
        for (int leaf = 0; leaf < 4; ++leaf)
          Directories.push_back(dir + "/l" + std::to_string(leaf));
      }
      Directories.push_back(top);
    }
    tree.MkDirs("a/m3/empty");
    Directories.push_back("a/m3/empty");
    Directories.push_back("");
    // Listings are taken over only from directories that have settled.
    for (const std::string& dir : Directories) tree.SetOldTime(dir);
  }

  void SetUp() override {
    if (rtl::posix::ProcessorsToUse() < 2) GTEST_SKIP() << "one processor: the walk lists alone";
  }

  std::vector<std::string> SearchWhole() {
    ReadsOnListers = 0;
    ReadsElsewhere = 0;
    StartSearch();
    EXPECT_TRUE(recorder.RunToEnd());
    return recorder.Events;
  }

  std::vector<std::string> Directories;
};

TEST_F(ListingReadAhead, TheWalkSeesWhatItWouldListItselfInTheSameOrderAndReadsEachDirectoryOnce) {
  std::vector<std::string> alone;
  int readsAlone = 0;
  OnOneProcessor([&] {
    alone = SearchWhole();
    readsAlone = ReadsElsewhere + ReadsOnListers;
    EXPECT_EQ(ReadsOnListers, 0) << "one processor: the walk lists every directory itself";
  });
  const int descriptors = OpenDescriptors();

  const std::vector<std::string> ahead = SearchWhole();
  EXPECT_EQ(ahead, alone);
  EXPECT_EQ(ReadsElsewhere + ReadsOnListers, readsAlone) << "no directory read twice";
  // Read once and handed over: the walk may list some directories itself, when it gets there
  // before a lister does.
  EXPECT_GT(ReadsOnListers, 0);
  EXPECT_TRUE(testing_support::NiceLevelsOfThreads(rtl::posix::ListerThreadName).empty())
      << "the listers end with the search";
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST_F(ListingReadAhead, ADirectoryChangedAfterItWasListedAheadIsListedAgain) {
  std::vector<std::string> alone;
  OnOneProcessor([&] { alone = SearchWhole(); });
  int listedBeforeTheChange = 0;
  recorder.OnEvent = [&](const std::string& event) {
    if (event != "enter T:\\a") return;
    // Not a measure of anything: time for the listers to reach the directories below.
    std::this_thread::sleep_for(100ms);
    listedBeforeTheChange = ReadsOnListers;
    tree.WriteFile("a/new.h", "x");
    tree.WriteFile("a/m0/l0/new.h", "x");
    tree.MkDirs("a/m0/new");
  };
  const std::vector<std::string> ahead = SearchWhole();
  EXPECT_GT(listedBeforeTheChange, 10) << "the listers had run ahead";
  std::vector<std::string> expected = alone;
  const auto insertAfter = [&](const std::string& line, const std::string& added) {
    const auto at = std::find(expected.begin(), expected.end(), line);
    ASSERT_NE(at, expected.end()) << line;
    expected.insert(at + 1, added);
  };
  // Their places among the others depend on the kernel's order: compared as sets.
  insertAfter("enter T:\\a", "found T:\\a\\new.h");
  insertAfter("enter T:\\a\\m0\\l0", "found T:\\a\\m0\\l0\\new.h");
  insertAfter("enter T:\\a\\m0", "enter T:\\a\\m0\\new");
  insertAfter("enter T:\\a\\m0", "found T:\\a\\m0\\new");
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> got = ahead;
  std::sort(got.begin(), got.end());
  std::vector<std::string> missing, extra;
  std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(),
                      std::back_inserter(missing));
  std::set_difference(got.begin(), got.end(), expected.begin(), expected.end(),
                      std::back_inserter(extra));
  EXPECT_EQ(missing, std::vector<std::string>());
  EXPECT_EQ(extra, std::vector<std::string>());
}

class DeepReadAhead : public testing_support::TSearchFixture {
 protected:
  DeepReadAhead() : TSearchFixture("*") {}
};

TEST_F(DeepReadAhead, DescriptorsStayBoundedHoweverDeepTheWalk) {
  constexpr int depth = 300;
  std::string deepest;
  for (int level = 0; level < depth; ++level) deepest += level == 0 ? "d" : "/d";
  tree.MkDirs(deepest);
  const int before = OpenDescriptors();
  int atTheBottom = 0;
  recorder.OnEvent = [&](const std::string& event) {
    if (event.size() == std::string("enter T:").size() + 2 * depth) atTheBottom = OpenDescriptors();
  };
  StartSearch();
  ASSERT_TRUE(recorder.RunToEnd());
  ASSERT_GT(atTheBottom, 0);
  // The walk's own listings hold a bounded number; the read-ahead's are bounded as well.
  EXPECT_LT(atTheBottom - before, depth / 2);
}

}  // namespace
