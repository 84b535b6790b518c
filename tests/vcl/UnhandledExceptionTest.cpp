// An exception that a worker carries out of its Execute reaches the last-resort handler: its
// message appears in an error box, and once the box is closed the loop ends with exit code 1.
// (Alone in its program: after the loop has been told to end, no later loop would run.)
#include <gtest/gtest.h>

#include <stdexcept>

#include "EventLoop.h"
#include "WorkerThread.h"

namespace {

using window_testing::TWorkerThread;

TEST(UnhandledException, ShowsItsMessageAndEndsTheLoopWithExitCodeOne) {
  TWorkerThread worker([](TWorkerThread&) { throw std::runtime_error("The disk is on fire."); });
  const window_testing::TLastResort last =
      window_testing::RunUntilLastResort([&] { worker.Resume(); });
  EXPECT_EQ(last.ExitCode, 1);
  EXPECT_EQ(last.Shown, "The disk is on fire.");
}

}  // namespace
