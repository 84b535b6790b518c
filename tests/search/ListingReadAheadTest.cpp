// A search whose walk has its directories listed ahead: where the processors allow it, the worker
// lists beside threads of its own, and sees what it sees listing alone, in the same order; a
// content search has them search its small files as well, and sees what its handlers change.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "AwaitCount.h"
#include "OneProcessor.h"
#include "SearchFixture.h"
#include "ThreadNiceLevels.h"
#include "rtl/linux/ProcessorShare.h"
#include "rtl/posix/Listers.h"

namespace {

class ListingReadAhead : public testing_support::TSearchFixture {
 protected:
  ListingReadAhead() : TSearchFixture("*") {
    std::vector<std::string> directories = {""};
    for (const char* top : {"a", "b", ".hidden"}) {
      for (int middle = 0; middle < 10; ++middle) {
        const std::string dir = std::string(top) + "/m" + std::to_string(middle);
        tree.WriteFile(dir + "/l/f.h", "x");
        directories.push_back(dir + "/l");
        directories.push_back(dir);
      }
      directories.push_back(top);
    }
    // Listings are taken over only from directories that have settled.
    for (const std::string& dir : directories) tree.SetOldTime(dir);
  }

  std::vector<std::string> SearchWhole() {
    StartSearch();
    EXPECT_TRUE(recorder.RunToEnd());
    return recorder.Events;
  }
};

TEST_F(ListingReadAhead, TheWorkerListsBesideThreadsOfItsOwnAndSeesWhatItSeesAlone) {
  if (rtl::posix::ListersFor(rtl::TWalkOptions().Listers) == 0)
    GTEST_SKIP() << "too few processors: the worker lists alone";
  std::size_t listers = 0;
  recorder.OnEvent = [&](const std::string& event) {
    if (event == "enter T:\\b")
      listers = testing_support::NiceLevelsOfThreads(rtl::posix::ListerThreadName).size();
  };
  const std::vector<std::string> ahead = SearchWhole();
  EXPECT_EQ(listers, rtl::posix::ListersFor(rtl::TWalkOptions().Listers));
  EXPECT_TRUE(testing_support::NiceLevelsOfThreads(rtl::posix::ListerThreadName).empty())
      << "they end with the search";

  std::vector<std::string> alone;
  {
    const testing_support::TOneProcessor one;
    alone = SearchWhole();
  }
  EXPECT_EQ(listers, 0u) << "on one processor";
  EXPECT_EQ(ahead, alone);
}

// Files are searched ahead only once their change time has settled, which no program can set
// back: the tree is made and then left that long.
class FilesScannedAhead : public testing_support::TSearchFixture {
 protected:
  static constexpr int Directories = 6;
  static constexpr int FilesEach = 8;

  FilesScannedAhead() : TSearchFixture("*.txt") {
    find.SetContainingText(Needle);
    for (int d = 0; d < Directories; ++d)
      for (int f = 0; f < FilesEach; ++f) tree.WriteFile(File(d, f), Miss);
    // One that holds the text from the start, and in another directory the first one to be
    // searched.
    tree.WriteFile(File(0, 5), Hit);
    tree.WriteFile(Listed(4).front(), Hit);
    for (int d = 0; d < Directories; ++d) Settle(Directory(d));
    Settle("a");
    Settle("");
    const auto settled = std::chrono::system_clock::now() + std::chrono::seconds(5);
    while (std::chrono::system_clock::now() < settled)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  static std::string Directory(int D) { return "a/d" + std::to_string(D); }
  static std::string File(int D, int F) { return Directory(D) + "/f" + std::to_string(F) + ".txt"; }
  // As the search reports it.
  static std::string Path(const std::string& Relative) {
    std::string path = "T:\\" + Relative;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }

  // A directory and the files in it, with their old times, as an unpacking tool leaves them.
  void Settle(const std::string& Relative) {
    for (const auto& file : std::filesystem::directory_iterator(tree.HostPath(Relative)))
      if (file.is_regular_file())
        tree.SetOldTime(std::filesystem::relative(file.path(), tree.Root()).string());
    tree.SetOldTime(Relative);
  }

  // In place, its modification time set back as well: only its change time tells.
  void Rewrite(const std::string& Relative, const std::string& Content) {
    tree.WriteFile(Relative, Content);
    tree.SetOldTime(Relative);
  }

  // The files of a directory in the order that the kernel lists them, which is the search's.
  std::vector<std::string> Listed(int D) const {
    std::vector<std::string> files;
    for (const auto& file : std::filesystem::directory_iterator(tree.HostPath(Directory(D))))
      files.push_back(Directory(D) + "/" + file.path().filename().string());
    return files;
  }

  // Until the listers have read every file, bounded so that a broken build cannot hang.
  static bool ListersHaveReadAll() {
    return testing_support::AwaitUntil([] {
      return testing_support::BytesReadByThreads(rtl::posix::ListerThreadName) >=
             static_cast<int64_t>(Directories * FilesEach * Miss.size());
    });
  }

  static inline const std::string Needle = "Quaylt_needle";
  static inline const std::string Hit = "<" + Needle + ">";
  static inline const std::string Miss = std::string(Hit.size(), '-');
};

TEST_F(FilesScannedAhead, FilesThatTheHandlersChangeAfterTheyWereSearchedAheadAreSearchedAgain) {
  if (rtl::posix::ListersFor(rtl::TWalkOptions().Listers) == 0)
    GTEST_SKIP() << "too few processors: the worker lists alone";
  // Besides the two that hold the text from the start: one made to hold it when the walk enters
  // its directory, and those that the report of the first one in their directory makes hold it.
  const std::vector<std::string> third = Listed(4);
  std::vector<std::string> expected = {Path(File(0, 5)), Path(File(2, 3))};
  for (const std::string& file : third) expected.push_back(Path(file));

  bool readAhead = false;
  recorder.OnEvent = [&](const std::string& event) {
    if (event == "enter T:\\a") readAhead = ListersHaveReadAll();
    if (event == "enter T:\\a\\d2") Rewrite(File(2, 3), Hit);
    if (event == "found " + Path(third.front()))
      for (const std::string& file : third) Rewrite(file, Hit);
  };
  StartSearch();
  ASSERT_TRUE(recorder.RunToEnd());
  EXPECT_TRUE(readAhead) << "the listers had read the files before the walk came to them";
  std::vector<std::string> found = recorder.Found();
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
}

}  // namespace
