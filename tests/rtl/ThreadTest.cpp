#include "rtl/Thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "OneProcessor.h"
#include "TestThread.h"
#include "rtl/MainThread.h"

namespace {

using rtl::TThreadPriority;
using rtl_testing::kQuietWindow;
using rtl_testing::ServeUntil;
using rtl_testing::TCounter;
using rtl_testing::THookGuard;
using rtl_testing::TLambdaThread;

TEST(Thread, CreatedSuspendedItDoesNotRunBeforeResume) {
  std::atomic<bool> ran{false};
  {
    TLambdaThread never([&](TLambdaThread&) { ran = true; });
    EXPECT_TRUE(never.Suspended());
    never.WaitFor();  // nothing to wait for
    EXPECT_FALSE(never.Finished());
  }
  // Destroyed without Resume: had its thread started, the destructor would have joined a body
  // that set the flag.
  EXPECT_FALSE(ran);

  std::atomic<int> gate{0};
  int gateSeen = -1;
  TLambdaThread thread([&](TLambdaThread&) { gateSeen = gate.load(); });
  gate = 1;
  thread.Resume();
  thread.WaitFor();
  EXPECT_EQ(gateSeen, 1);
  EXPECT_TRUE(thread.Finished());
  EXPECT_FALSE(thread.Suspended());
}

// A thread started from the base constructor could run Execute before the derived class exists.
class TStartedAtOnce : public rtl::TThread {
 public:
  TStartedAtOnce() : TThread(false) {}
  ~TStartedAtOnce() override { TerminateAndWait(); }

 protected:
  void Execute() override {}
};

TEST(Thread, CreationThatWouldRunAtOnceIsRefused) {
  EXPECT_THROW(TStartedAtOnce(), std::invalid_argument);
}

TEST(Thread, SynchronizeRunsOnTheMainThreadAndBlocksUntilDone) {
  const std::thread::id mainId = std::this_thread::get_id();
  std::thread::id ranOn;
  int value = 0;
  int valueAfterCall = -1;
  TLambdaThread thread([&](TLambdaThread& self) {
    self.Synchronize([&] {
      ranOn = std::this_thread::get_id();
      value = 1;
    });
    valueAfterCall = value;
  });
  thread.Resume();
  thread.WaitFor();
  EXPECT_EQ(ranOn, mainId);
  EXPECT_EQ(valueAfterCall, 1);
}

TEST(Thread, WaitForServesTheCallsOfSeveralThreadsInTheirOrder) {
  constexpr int calls = 300;
  std::vector<int> first;
  std::vector<int> second;
  const auto body = [](std::vector<int>& Log) {
    return [&Log](TLambdaThread& self) {
      for (int i = 0; i < calls; ++i) self.Synchronize([&Log, i] { Log.push_back(i); });
    };
  };
  TLambdaThread a(body(first));
  TLambdaThread b(body(second));
  a.Resume();
  b.Resume();
  a.WaitFor();
  b.WaitFor();
  std::vector<int> expected(calls);
  for (int i = 0; i < calls; ++i) expected[i] = i;
  EXPECT_EQ(first, expected);
  EXPECT_EQ(second, expected);
}

// On one processor neither side can wait for the other by spinning: every call must still
// arrive, in order, whether the main thread serves from a loop or while it waits for the worker.
TEST(Thread, CallsArriveInOrderWhenBothThreadsShareOneProcessor) {
  const testing_support::TOneProcessor one;
  constexpr int calls = 2000;
  for (const bool loop : {true, false}) {
    SCOPED_TRACE(loop ? "served from a loop" : "served while waiting");
    std::vector<int> order;
    TLambdaThread worker([&](TLambdaThread& self) {
      for (int i = 0; i < calls; ++i) self.Synchronize([&order, i] { order.push_back(i); });
    });
    worker.Resume();
    if (loop) {
      EXPECT_TRUE(ServeUntil([&] { return worker.Finished(); }));
    }
    worker.WaitFor();
    ASSERT_EQ(order.size(), static_cast<std::size_t>(calls));
    for (int i = 0; i < calls; ++i) ASSERT_EQ(order[i], i);
  }
}

TEST(Thread, WaitForOffTheMainThreadWaitsWhileTheMainThreadServes) {
  std::atomic<int> delivered{0};
  TLambdaThread thread([&](TLambdaThread& self) {
    for (int i = 0; i < 20; ++i) self.Synchronize([&] { ++delivered; });
  });
  thread.Resume();
  std::atomic<bool> waited{false};
  std::thread waiter([&] {
    thread.WaitFor();
    waited = true;
  });
  EXPECT_TRUE(ServeUntil([&] { return waited.load(); }));
  waiter.join();
  EXPECT_EQ(delivered, 20);
}

TEST(Thread, AnExceptionInASynchronizedCallIsRethrownInTheWorker) {
  std::string message;
  bool continuedAfterThrow = false;
  int thrownNumber = 0;
  TLambdaThread thread([&](TLambdaThread& self) {
    try {
      self.Synchronize([] { throw std::runtime_error("from the handler"); });
      continuedAfterThrow = true;
    } catch (const std::runtime_error& e) {
      message = e.what();
    }
    try {
      self.Synchronize([] { throw 42; });
    } catch (int n) {
      thrownNumber = n;
    }
  });
  thread.Resume();
  thread.WaitFor();
  EXPECT_EQ(message, "from the handler");
  EXPECT_FALSE(continuedAfterThrow);
  EXPECT_EQ(thrownNumber, 42);
}

class THandlerGuard {
 public:
  explicit THandlerGuard(std::function<void(std::exception_ptr)> Handler) {
    rtl::SetUnhandledExceptionHandler(std::move(Handler));
  }
  ~THandlerGuard() { rtl::SetUnhandledExceptionHandler({}); }
};

TEST(Thread, AnExceptionLeavingExecuteReachesTheHandlerOnTheMainThread) {
  std::string message;
  bool onMainThread = false;
  THandlerGuard guard([&](std::exception_ptr error) {
    onMainThread = rtl::IsMainThread();
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      message = e.what();
    }
  });
  bool afterThrow = false;
  TLambdaThread thread([&](TLambdaThread& self) {
    self.Synchronize([] { throw std::logic_error("left Execute"); });
    afterThrow = true;
  });
  thread.Resume();
  thread.WaitFor();
  EXPECT_TRUE(thread.Finished());
  ASSERT_TRUE(ServeUntil([&] { return !message.empty(); }));
  EXPECT_EQ(message, "left Execute");
  EXPECT_TRUE(onMainThread);
  EXPECT_FALSE(afterThrow);
}

TEST(ThreadDeathTest, TheDefaultHandlerReportsAndExitsWithCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TLambdaThread thread([](TLambdaThread&) { throw std::runtime_error("nobody caught me"); });
        thread.Resume();
        // Joined before the handler's call is served, so that the exit leaves no thread behind.
        while (!thread.Finished()) std::this_thread::yield();
        thread.WaitFor();
        ServeUntil([] { return false; });
      },
      testing::ExitedWithCode(1), "nobody caught me");
}

// A thread that idles in CheckTerminated until it is terminated.
TLambdaThread::TBody UntilTerminated() {
  return [](TLambdaThread& self) {
    while (!self.CheckTerminated()) self.Synchronize([] {});
  };
}

TEST(Thread, SuspendCountsAndTheMarkClearsOnlyAtZero) {
  TLambdaThread thread(UntilTerminated());
  thread.Resume();
  struct TStep {
    bool Suspend;
    bool MarkedAfter;
  };
  const std::vector<TStep> steps = {{true, true},   {true, true}, {false, true}, {false, false},
                                    {false, false}, {true, true}, {false, false}};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    if (steps[i].Suspend) {
      thread.Suspend();
    } else {
      thread.Resume();
    }
    EXPECT_EQ(thread.Suspended(), steps[i].MarkedAfter);
  }
  thread.Terminate();
  thread.WaitFor();
  EXPECT_TRUE(thread.Finished());
}

TEST(Thread, ASuspendBeforeTheFirstRunNeedsItsOwnResume) {
  std::atomic<int> gate{0};
  int gateSeen = -1;
  TLambdaThread thread([&](TLambdaThread&) { gateSeen = gate.load(); });
  thread.Suspend();  // count 2
  thread.Resume();   // count 1: not started yet
  EXPECT_TRUE(thread.Suspended());
  gate = 1;
  thread.Resume();
  EXPECT_FALSE(thread.Suspended());
  thread.WaitFor();
  EXPECT_EQ(gateSeen, 1);
}

// Delivers 0..Count-1, one synchronised call each, checking before each; the handler of PauseAt
// suspends the thread from inside the call.
struct TPausedRun {
  static constexpr int Count = 10;
  std::vector<int> Delivered;
  std::atomic<int> ChecksPassed{0};
  std::atomic<bool> SawTerminated{false};
  std::atomic<bool> RanAfterTerminate{false};

  TLambdaThread::TBody Body(int PauseAt) {
    return [this, PauseAt](TLambdaThread& self) {
      for (int i = 0; i < Count; ++i) {
        if (self.CheckTerminated()) {
          SawTerminated = true;
          self.Synchronize([this] { RanAfterTerminate = true; });
          return;
        }
        ++ChecksPassed;
        self.Synchronize([this, &self, i, PauseAt] {
          Delivered.push_back(i);
          if (i == PauseAt) self.Suspend();
        });
      }
    };
  }
};

std::vector<int> Range(int From, int To) {
  std::vector<int> values;
  for (int i = From; i < To; ++i) values.push_back(i);
  return values;
}

TEST(Thread, APausedThreadStopsAtItsNextCheckAndGoesOnExactlyThere) {
  TPausedRun run;
  TLambdaThread thread(run.Body(3));
  thread.Resume();
  ASSERT_TRUE(ServeUntil([&] { return run.Delivered.size() == 4; }));
  EXPECT_TRUE(thread.Suspended());
  EXPECT_EQ(rtl::ServeSynchronized(kQuietWindow), 0);
  EXPECT_EQ(run.ChecksPassed, 4);  // waiting inside the fifth check
  EXPECT_EQ(run.Delivered, Range(0, 4));

  thread.Resume();
  thread.WaitFor();
  EXPECT_EQ(run.Delivered, Range(0, TPausedRun::Count));
  EXPECT_FALSE(run.SawTerminated);
}

TEST(Thread, APausedThreadRequestsNoFurtherCall) {
  std::vector<std::string> delivered;
  TLambdaThread thread([&](TLambdaThread& self) {
    self.Synchronize([&] {
      delivered.push_back("a");
      self.Suspend();
    });
    self.Synchronize([&] { delivered.push_back("b"); });  // no check in between
  });
  thread.Resume();
  ASSERT_TRUE(ServeUntil([&] { return delivered.size() == 1; }));
  EXPECT_EQ(rtl::ServeSynchronized(kQuietWindow), 0);
  thread.Resume();
  thread.WaitFor();
  EXPECT_EQ(delivered, (std::vector<std::string>{"a", "b"}));
}

TEST(Thread, ACallRequestedBeforeThePauseIsStillDelivered) {
  TCounter wakeUps;
  THookGuard hook([&] { wakeUps.Raise(); });
  std::vector<std::string> delivered;
  TLambdaThread thread([&](TLambdaThread& self) {
    self.Synchronize([&] { delivered.push_back("requested"); });
    self.Synchronize([&] { delivered.push_back("after the pause"); });
  });
  thread.Resume();
  wakeUps.AwaitAtLeast(1);  // the first call is pending now
  thread.Suspend();
  ASSERT_TRUE(ServeUntil([&] { return delivered.size() == 1; }));
  EXPECT_EQ(rtl::ServeSynchronized(kQuietWindow), 0);
  EXPECT_EQ(delivered, (std::vector<std::string>{"requested"}));
  thread.Resume();
  thread.WaitFor();
  EXPECT_EQ(delivered, (std::vector<std::string>{"requested", "after the pause"}));
}

TEST(Thread, TerminateWakesAPausedThreadWhichEndsWithoutDelivering) {
  TPausedRun run;
  TLambdaThread thread(run.Body(2));
  thread.Resume();
  ASSERT_TRUE(ServeUntil([&] { return run.Delivered.size() == 3; }));
  // Paused for certain, so that only Terminate can wake it.
  EXPECT_EQ(rtl::ServeSynchronized(kQuietWindow), 0);
  EXPECT_EQ(run.ChecksPassed, 3);  // waiting inside the fourth check
  thread.Terminate();
  thread.WaitFor();
  EXPECT_TRUE(thread.Finished());
  EXPECT_TRUE(thread.Suspended());  // the mark is the owner's; only Resume clears it
  EXPECT_TRUE(run.SawTerminated);
  EXPECT_FALSE(run.RanAfterTerminate);
  EXPECT_EQ(run.Delivered, Range(0, 3));
}

TEST(Thread, TerminateReleasesACallThatTheMainThreadNeverServes) {
  TCounter wakeUps;
  THookGuard hook([&] { wakeUps.Raise(); });
  std::atomic<bool> ran{false};
  std::atomic<bool> returned{false};
  TLambdaThread thread([&](TLambdaThread& self) {
    self.Synchronize([&] { ran = true; });
    returned = true;
  });
  thread.Resume();
  wakeUps.AwaitAtLeast(1);
  // The main thread stays blocked in join, serving nothing, while another thread terminates the
  // worker and watches it return (bounded, so that a worker that hangs fails the test).
  std::thread other([&] {
    thread.Terminate();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!returned && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  });
  other.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(rtl::ServeSynchronized(std::chrono::milliseconds(0)), 0);  // it was taken back
  thread.WaitFor();
  EXPECT_FALSE(ran);
}

// Calls taken back from the middle and the end of the queue leave it whole: the calls before and
// after them still run, in order, and nothing runs twice.
TEST(Thread, CallsTakenBackFromWithinTheQueueLeaveTheRestInOrder) {
  std::vector<char> ran;
  TCounter posting;
  const auto caller = [&](char Name) {
    return [&ran, &posting, Name](TLambdaThread& self) {
      posting.Raise();
      self.Synchronize([&ran, Name] { ran.push_back(Name); });
    };
  };
  TLambdaThread first(caller('a'));
  TLambdaThread middle(caller('b'));
  TLambdaThread last(caller('c'));
  first.Resume();
  middle.Resume();
  last.Resume();
  posting.AwaitAtLeast(3);
  // Nothing is served meanwhile, so all three calls stand in the queue once posted.
  std::this_thread::sleep_for(kQuietWindow);
  // Off the main thread, so that the waits serve nothing.
  std::thread([&] {
    middle.Terminate();
    last.Terminate();
    middle.WaitFor();
    last.WaitFor();
  }).join();
  // Queued behind what is left before anything is served, so that it must be linked to it.
  TLambdaThread after(caller('d'));
  after.Resume();
  posting.AwaitAtLeast(4);
  std::this_thread::sleep_for(kQuietWindow);
  EXPECT_TRUE(ServeUntil([&] { return ran.size() >= 2 && first.Finished() && after.Finished(); }));
  EXPECT_EQ(std::string(ran.begin(), ran.end()), "ad");
}

TEST(Thread, TerminateDuringARunningCallLetsTheCallFinish) {
  bool handlerFinished = false;
  bool finishedWhenReturned = false;
  bool ranAfterTerminate = false;
  TLambdaThread thread([&](TLambdaThread& self) {
    self.Synchronize([&] {
      self.Terminate();
      handlerFinished = true;
    });
    finishedWhenReturned = handlerFinished;
    self.Synchronize([&] { ranAfterTerminate = true; });
  });
  thread.Resume();
  thread.WaitFor();
  EXPECT_TRUE(finishedWhenReturned);
  EXPECT_FALSE(ranAfterTerminate);
}

TEST(Thread, AReleasedThreadIsReclaimedOnceItHasEnded) {
  TPausedRun run;
  std::atomic<bool> destroyed{false};
  auto thread = std::make_unique<TLambdaThread>(run.Body(1), [&] { destroyed = true; });
  thread->Resume();
  ASSERT_TRUE(ServeUntil([&] { return run.Delivered.size() == 2; }));
  // Paused: it ends only because the release terminates it.
  rtl::ReleaseThreadLater(std::move(thread));
  EXPECT_TRUE(ServeUntil([&] { return destroyed.load(); }));
  EXPECT_TRUE(run.SawTerminated);
  EXPECT_EQ(run.Delivered, Range(0, 2));
}

TEST(Thread, AThreadReleasedFromItsOwnCallIsNotDestroyedUnderIt) {
  std::atomic<bool> destroyed{false};
  bool destroyedDuringCall = true;
  bool callRunning = false;
  bool terminatedAfterCall = false;
  std::unique_ptr<TLambdaThread> owned;
  owned = std::make_unique<TLambdaThread>(
      [&](TLambdaThread& self) {
        // As Start called from an event handler releases the worker that waits for it.
        self.Synchronize([&] {
          callRunning = self.SynchronizedCallRunning();
          rtl::ReleaseThreadLater(std::move(owned));
          destroyedDuringCall = destroyed;
        });
        terminatedAfterCall = self.Terminated();
      },
      [&] { destroyed = true; });
  owned->Resume();
  ASSERT_TRUE(ServeUntil([&] { return destroyed.load(); }));
  EXPECT_TRUE(callRunning);
  EXPECT_FALSE(destroyedDuringCall);
  EXPECT_TRUE(terminatedAfterCall);
}

TEST(Thread, AReleasedThreadThatNeverRanIsDestroyedAtOnce) {
  std::atomic<bool> ran{false};
  bool destroyed = false;
  rtl::ReleaseThreadLater(std::make_unique<TLambdaThread>([&](TLambdaThread&) { ran = true; },
                                                          [&] { destroyed = true; }));
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(ran);
}

TEST(ThreadDeathTest, ReleasedThreadsStillRunningAreJoinedAtExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static std::atomic<int> reclaimed{0};
        const auto count = [] {
          if (++reclaimed == 2) std::fprintf(stderr, "both reclaimed\n");
        };
        TCounter wakeUps;
        rtl::SetWakeMainThreadHook([&] { wakeUps.Raise(); });
        // One runs on through its checks; the other waits for a call that nobody serves.
        auto running = std::make_unique<TLambdaThread>(
            [](TLambdaThread& self) {
              while (!self.CheckTerminated()) std::this_thread::yield();
            },
            count);
        auto blocked = std::make_unique<TLambdaThread>(
            [](TLambdaThread& self) { self.Synchronize([] {}); }, count);
        running->Resume();
        blocked->Resume();
        wakeUps.AwaitAtLeast(1);
        rtl::SetWakeMainThreadHook({});
        rtl::ReleaseThreadLater(std::move(running));
        rtl::ReleaseThreadLater(std::move(blocked));
        std::exit(0);
      },
      testing::ExitedWithCode(0), "both reclaimed");
}

int NiceOfThisThread() {
  return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

// The nice level that each priority maps onto, lowest priority first.
constexpr int kNiceLevels[] = {19, 10, 5, 0, -5, -10, -20};

int NiceAtStart(TThreadPriority Priority) {
  int nice = 99;
  TLambdaThread thread([&](TLambdaThread&) { nice = NiceOfThisThread(); });
  thread.SetPriority(Priority);
  thread.Resume();
  thread.WaitFor();
  return nice;
}

TEST(Thread, PrioritiesMapOntoNiceLevelsInOrderAndApplyAtStart) {
  const int base = NiceOfThisThread();
  // Raising needs the privilege; lowering is open to everyone.
  const bool mayRaise = geteuid() == 0;
  for (int p = 0; p < 7; ++p) {
    SCOPED_TRACE("priority " + std::to_string(p));
    const int level = kNiceLevels[p];
    const int expected = level >= base || mayRaise ? level : base;
    EXPECT_EQ(NiceAtStart(static_cast<TThreadPriority>(p)), expected);
  }
  EXPECT_EQ(NiceOfThisThread(), base);  // the creating thread keeps its own
}

TEST(Thread, PriorityChangedWhileRunningAppliesToTheRunningThread) {
  int before = 99;
  int after = 99;
  TLambdaThread thread([&](TLambdaThread& self) {
    before = NiceOfThisThread();
    self.Synchronize([&] { self.SetPriority(TThreadPriority::tpLowest); });
    after = NiceOfThisThread();
  });
  thread.Resume();
  thread.WaitFor();
  EXPECT_EQ(before, NiceOfThisThread());
  EXPECT_EQ(after, 10);
  EXPECT_EQ(thread.Priority(), TThreadPriority::tpLowest);
}

// Runs Check in a child process as an ordinary user (dropping root if need be); the child's exit
// code is Check's result.
int AsOrdinaryUser(int (*Check)()) {
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    _exit(Check());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST(Thread, ARefusedPriorityIsSilentAndTheThreadRunsAsBefore) {
  const int result = AsOrdinaryUser([] {
    const int base = NiceOfThisThread();
    int nice = 99;
    try {
      nice = NiceAtStart(TThreadPriority::tpTimeCritical);
    } catch (...) {
      return 1;
    }
    return nice == base ? 0 : 2;
  });
  EXPECT_EQ(result, 0);
}

// As the platform's thread class does, the start says that it failed, rather than leave its
// caller waiting for what never comes.
TEST(Thread, AThreadTheHostRefusesToStartRaisesEThreadStaysSuspendedAndNeverRuns) {
  const int result = AsOrdinaryUser([] {
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_NPROC, &none) != 0) return 10;
    std::atomic<bool> ran{false};
    {
      TLambdaThread thread([&](TLambdaThread&) { ran = true; });
      try {
        thread.Resume();
        return 1;
      } catch (const rtl::EThread& refused) {
        if (std::string(refused.what()).rfind("Thread creation error: ", 0) != 0) return 4;
      }
      if (!thread.Suspended()) return 2;
      thread.WaitFor();
    }
    return ran ? 3 : 0;
  });
  EXPECT_EQ(result, 0);
}

}  // namespace
