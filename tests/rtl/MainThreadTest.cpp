/*
 * Worker threads hand calls to the main thread through Synchronize, and these tests pin down where
 * the calls run, when, and how the main thread learns that one is pending. A pending call runs
 * inside ServeSynchronized, or inside a WaitFor made on the main thread, which serves while it
 * waits. The wake hook fires as a call becomes pending, so most tests first hold back until a
 * counter or an event loop has heard from it, and only then serve. The main-thread role and the
 * hook are shared by the process, so a test that changes them has to put them back.
 */
#include "rtl/MainThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "TestThread.h"

namespace {

using rtl_testing::kQuietWindow;
using rtl_testing::ServeUntil;
using rtl_testing::TCounter;
using rtl_testing::THookGuard;
using rtl_testing::TLambdaThread;

TEST(MainThread, TheTestsThreadIsTheMainThread) {
  EXPECT_TRUE(rtl::IsMainThread());
  // Starts as true, so that only the worker's own answer can turn it false.
  bool workerIsMain = true;
  TLambdaThread thread([&](TLambdaThread&) { workerIsMain = rtl::IsMainThread(); });
  thread.Resume();
  thread.WaitFor();
  EXPECT_FALSE(workerIsMain);
}

TEST(MainThread, ServeWaitsUpToItsTimeoutWhenNothingIsPending) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(rtl::ServeSynchronized(std::chrono::milliseconds(5)), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5));
}

// Waiting for the hook first makes sure that the call is pending: with no time to wait, serving
// any earlier would return 0.
TEST(MainThread, AZeroTimeoutStillRunsACallThatIsPending) {
  TCounter wakeUps;
  THookGuard hook([&] { wakeUps.Raise(); });
  bool ran = false;
  TLambdaThread thread([&](TLambdaThread& self) { self.Synchronize([&] { ran = true; }); });
  thread.Resume();
  wakeUps.AwaitAtLeast(1);
  EXPECT_EQ(rtl::ServeSynchronized(std::chrono::microseconds::zero()), 1);
  EXPECT_TRUE(ran);
  thread.WaitFor();
}

TEST(MainThread, OnlyTheMainThreadServes) {
  TCounter wakeUps;
  THookGuard hook([&] { wakeUps.Raise(); });
  std::atomic<bool> ran{false};
  TLambdaThread thread([&](TLambdaThread& self) { self.Synchronize([&] { ran = true; }); });
  thread.Resume();
  wakeUps.AwaitAtLeast(1);
  int servedElsewhere = -1;
  std::thread other([&] { servedElsewhere = rtl::ServeSynchronized(kQuietWindow); });
  other.join();
  EXPECT_EQ(servedElsewhere, 0);
  EXPECT_FALSE(ran);
  // This wait is on the main thread, so it serves the call that the other thread had to leave
  // pending.
  thread.WaitFor();
  EXPECT_TRUE(ran);
}

TEST(MainThread, SetMainThreadMovesTheServingToAnotherThread) {
  std::thread::id ranOn;
  std::thread::id newMainId;
  std::atomic<bool> done{false};
  int servedOnTheOldMain = -1;
  {
    TLambdaThread thread([&](TLambdaThread& self) {
      self.Synchronize([&] { ranOn = std::this_thread::get_id(); });
    });
    std::atomic<bool> named{false};
    std::thread newMain([&] {
      newMainId = std::this_thread::get_id();
      rtl::SetMainThread();
      named = true;
      rtl::WakeWaiters(named);
      ServeUntil([&] { return done.load(); });
    });
    // The worker starts only once the role has moved; otherwise the old main thread might still be
    // entitled to serve its call.
    rtl::WaitOnWord(named, false);
    thread.Resume();
    servedOnTheOldMain = rtl::ServeSynchronized(kQuietWindow);
    thread.WaitFor();  // no longer on the main thread: waits without serving
    // Set only after the worker has ended: the new main thread stops serving on it, and a call
    // still pending would then have nobody to run it.
    done = true;
    newMain.join();
  }
  // Takes the role back before the checks, for the tests that follow on this thread.
  rtl::SetMainThread();
  EXPECT_EQ(servedOnTheOldMain, 0);
  EXPECT_EQ(ranOn, newMainId);
  EXPECT_TRUE(rtl::IsMainThread());
}

TEST(MainThread, ACallRunsUntilItReturnsWhateverItServesMeanwhile) {
  struct TSeen {
    bool Outer = false;
    bool Inner = false;
  };
  TSeen before, within, after;
  // The inner thread's lambda is built before the outer thread exists, so it reaches it through
  // this pointer, set before either thread is resumed.
  TLambdaThread* outerThread = nullptr;
  TLambdaThread inner([&](TLambdaThread& self) {
    self.Synchronize([&] { within = {outerThread->SynchronizedCallRunning(),
                                     self.SynchronizedCallRunning()}; });
  });
  TLambdaThread outer([&](TLambdaThread& self) {
    self.Synchronize([&] {
      before = {self.SynchronizedCallRunning(), inner.SynchronizedCallRunning()};
      // A handler that waits for another thread serves that thread's calls meanwhile.
      inner.Resume();
      // Runs inside the outer call, on the main thread. Were it only to block, the inner thread
      // would wait in Synchronize for this very thread, and neither could go on.
      inner.WaitFor();
      after = {self.SynchronizedCallRunning(), inner.SynchronizedCallRunning()};
    });
  });
  outerThread = &outer;
  outer.Resume();
  outer.WaitFor();
  EXPECT_TRUE(before.Outer);
  EXPECT_FALSE(before.Inner);
  EXPECT_TRUE(within.Outer);
  EXPECT_TRUE(within.Inner);
  EXPECT_TRUE(after.Outer);
  EXPECT_FALSE(after.Inner);
  EXPECT_FALSE(outer.SynchronizedCallRunning());
}

// A stand-in for a GUI's message queue: the hook posts an event, the loop takes one at a time and
// serves from it, exactly as a window would.
class TEventLoop {
 public:
  void Post() {
    {
      std::lock_guard lock(FLock);
      ++FEvents;
    }
    FChanged.notify_one();
  }
  // Handles one event; false if none came within Limit.
  bool HandleOne(std::chrono::microseconds ServeTimeout) {
    {
      std::unique_lock lock(FLock);
      if (!FChanged.wait_for(lock, std::chrono::seconds(10), [&] { return FEvents > 0; }))
        return false;
      // One event is taken for one round of serving, so events posted in a burst are counted and
      // not merged.
      --FEvents;
    }
    // Called with FLock released: a served call may run HandleOne itself, and workers post through
    // the hook meanwhile.
    rtl::ServeSynchronized(ServeTimeout);
    return true;
  }

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  int FEvents = 0;
};

class TWakeHookLoop : public testing::TestWithParam<int> {};

TEST_P(TWakeHookLoop, ALoopDrivenOnlyByTheHookMissesNoCall) {
  constexpr int threads = 3;
  constexpr int callsEach = 300;
  TEventLoop loop;
  THookGuard hook([&] { loop.Post(); });
  // Needs no lock: the calls that raise it run on the thread that drives the loop and reads it.
  int delivered = 0;
  std::vector<std::unique_ptr<TLambdaThread>> workers;
  for (int t = 0; t < threads; ++t) {
    workers.push_back(std::make_unique<TLambdaThread>([&](TLambdaThread& self) {
      for (int i = 0; i < callsEach; ++i) self.Synchronize([&] { ++delivered; });
    }));
  }
  for (auto& worker : workers) worker->Resume();
  // Serves only after an event, so a pending call that the hook never announced leaves the loop
  // waiting until HandleOne gives up and the assertion fails, short of the 900 calls.
  while (delivered < threads * callsEach)
    ASSERT_TRUE(loop.HandleOne(std::chrono::microseconds(GetParam())));
  for (auto& worker : workers) worker->WaitFor();
  EXPECT_EQ(delivered, threads * callsEach);
}

// Serving with no time to spare, and with a short time to drain a burst.
INSTANTIATE_TEST_SUITE_P(ServeTimeouts, TWakeHookLoop, testing::Values(0, 2000));

// A handler that shows a modal dialog runs a loop of its own, which only the hook's events wake.
TEST(MainThread, ALoopRunInsideACallIsWokenForCallsThatComeMeanwhile) {
  constexpr int calls = 3;
  TEventLoop loop;
  THookGuard hook([&] { loop.Post(); });
  int delivered = 0;
  int deliveredWithin = -1;
  bool outerDone = false;
  TLambdaThread other([&](TLambdaThread& self) {
    for (int i = 0; i < calls; ++i) self.Synchronize([&] { ++delivered; });
  });
  TLambdaThread outer([&](TLambdaThread& self) {
    self.Synchronize([&] {
      other.Resume();
      while (delivered < calls && loop.HandleOne(std::chrono::milliseconds(2))) {
      }
      // Noted before the outer call returns, so that calls delivered later by the outermost loop
      // cannot make up for ones missed here.
      deliveredWithin = delivered;
      outerDone = true;
    });
  });
  outer.Resume();
  while (!outerDone) ASSERT_TRUE(loop.HandleOne(std::chrono::milliseconds(2)));
  outer.WaitFor();
  other.WaitFor();
  EXPECT_EQ(deliveredWithin, calls);
}

TEST(MainThread, TheHookIsCalledOnTheWorkerWhenACallBecomesPending) {
  std::thread::id hookedOn;
  TCounter wakeUps;
  THookGuard hook([&] {
    // Keeps the thread of the first wake-up only; the counter is still zero then, because it is
    // raised after this check.
    if (wakeUps.Value() == 0) hookedOn = std::this_thread::get_id();
    wakeUps.Raise();
  });
  std::thread::id workerId;
  TLambdaThread thread([&](TLambdaThread& self) {
    workerId = std::this_thread::get_id();
    self.Synchronize([] {});
  });
  thread.Resume();
  wakeUps.AwaitAtLeast(1);
  thread.WaitFor();
  EXPECT_EQ(hookedOn, workerId);
}

TEST(MainThread, SettingTheHookWithACallPendingWakesAtOnce) {
  TCounter firstWake;
  THookGuard hook([&] { firstWake.Raise(); });
  TLambdaThread thread([&](TLambdaThread& self) { self.Synchronize([] {}); });
  thread.Resume();
  firstWake.AwaitAtLeast(1);  // pending, and the wake-up is outstanding
  TCounter secondWake;
  rtl::SetWakeMainThreadHook([&] { secondWake.Raise(); });
  // Checked without waiting: the new hook has to be called before the setter returns, and just
  // once.
  EXPECT_EQ(secondWake.Value(), 1);
  thread.WaitFor();
}

}  // namespace
