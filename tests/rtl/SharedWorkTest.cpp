// The threads that share a worker's scan of a large file: made for the work at the worker's nice
// level, each running once, all ended when it returns; and none where the worker has only the
// processor it runs on.
#include "rtl/internal/SharedWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "OneProcessor.h"
#include "rtl/internal/ThreadHost.h"
#include "rtl/posix/NiceLevel.h"

namespace {

TEST(ShareWork, HelpersRunOnceEachBesideTheCallerAtItsNiceLevelAndHaveEndedWhenItReturns) {
  const std::size_t helpers = rtl::HelpersToShareWith(3);
  if (helpers == 0) GTEST_SKIP() << "one processor: nothing is shared";
  // On a thread of its own, whose raised nice level ends with it.
  std::thread([helpers] {
    const int caller = rtl::CurrentNativeThreadId();
    rtl::posix::SetNiceLevel(caller, 7);
    ASSERT_EQ(rtl::posix::NiceLevelOf(caller), 7);
    std::mutex lock;
    std::map<int, int> levels;
    std::atomic<std::size_t> ended{0};
    int ownRuns = 0;
    rtl::ShareWork(
        helpers, [&] { ++ownRuns; },
        [&] {
          const int self = rtl::CurrentNativeThreadId();
          {
            const std::lock_guard<std::mutex> held(lock);
            levels[self] = rtl::posix::NiceLevelOf(self).value_or(-100);
          }
          // Longer than the caller's own part, which must not return before this.
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          ended.fetch_add(1);
        });
    EXPECT_EQ(ownRuns, 1);
    EXPECT_EQ(ended.load(), helpers);
    EXPECT_EQ(levels.size(), helpers) << "each helper runs on a thread of its own";
    EXPECT_FALSE(levels.contains(caller));
    for (const auto& [thread, level] : levels) EXPECT_EQ(level, 7) << "helper " << thread;
  }).join();
}

TEST(ShareWork, AThreadHeldToOneProcessorHasNoHelpers) {
  const testing_support::TOneProcessor held;
  EXPECT_EQ(rtl::HelpersToShareWith(3), 0U);
}

}  // namespace
