// A search whose walk has its directories listed ahead: where the processors allow it, the worker
// lists beside threads of its own, and sees what it sees listing alone, in the same order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OneProcessor.h"
#include "SearchFixture.h"
#include "ThreadNiceLevels.h"
#include "rtl/posix/ListedAhead.h"
#include "rtl/posix/ProcessorShare.h"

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
  if (rtl::posix::ListersFor(rtl::posix::ProcessorsToUse()) == 0)
    GTEST_SKIP() << "too few processors: the worker lists alone";
  std::size_t listers = 0;
  recorder.OnEvent = [&](const std::string& event) {
    if (event == "enter T:\\b")
      listers = testing_support::NiceLevelsOfThreads(rtl::posix::ListerThreadName).size();
  };
  const std::vector<std::string> ahead = SearchWhole();
  EXPECT_EQ(listers, rtl::posix::ListersFor(rtl::posix::ProcessorsToUse()));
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

}  // namespace
