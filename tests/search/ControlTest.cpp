// Stopping, pausing, resuming and restarting searches, also from inside the event handlers, and
// destroying the component mid-search: nothing is lost, repeated or delivered late.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FixtureTree.h"
#include "SearchFixture.h"
#include "SearchRecorder.h"
#include "rtl/MainThread.h"
#include "rtl/Thread.h"
#include "search/KvnFind.h"

namespace {

using namespace std::chrono_literals;
using search::TKvnFind;
using testing_support::TFixtureTree;
using testing_support::TSearchRecorder;
using Lines = std::vector<std::string>;

class ControlFixture : public testing_support::TSearchFixture {
 protected:
  explicit ControlFixture(const rtl::TWalkOptions& Options) : TSearchFixture("*.txt", Options) {
    for (int d = 0; d < 20; ++d)
      for (int f = 0; f < 5; ++f)
        tree.WriteFile("d" + std::to_string(d) + "/f" + std::to_string(f) + ".txt");
  }

  Lines FullRun() {
    recorder.OnEvent = nullptr;
    StartSearch();
    EXPECT_TRUE(recorder.RunToEnd());
    return recorder.Events;
  }
};

class Control : public ::testing::WithParamInterface<testing_support::TWalkKind>,
                public ControlFixture {
 protected:
  Control() : ControlFixture(GetParam().Options) {}
};

TEST_P(Control, StopFromAHandlerEndsTheSearchWithoutAnotherEvent) {
  const Lines complete = FullRun();
  ASSERT_EQ(complete.size(), 1u + 20u + 100u + 1u);

  recorder.Events.clear();
  recorder.OnEvent = [&](const std::string& event) {
    if (event.rfind("found", 0) == 0) find.Stop();
  };
  find.Start();
  ASSERT_TRUE(recorder.RunToEnd());
  recorder.ServeFor(50ms);
  ASSERT_EQ(recorder.Found().size(), 1u);
  EXPECT_EQ(recorder.Completions(), 0);
  EXPECT_EQ(recorder.Events.back().rfind("found", 0), 0u);
}

struct TPendingCall {
  const char* What;
  // How many of the search's calls are served, one by one, before the stop.
  int ServedFirst;
};

void PrintTo(const TPendingCall& Call, std::ostream* Out) {
  *Out << Call.What;
}

class StopWithACallPending : public ControlFixture,
                             public ::testing::WithParamInterface<TPendingCall> {
 protected:
  StopWithACallPending() : ControlFixture(rtl::TWalkOptions()) {}
};

TEST_P(StopWithACallPending, SuppressesTheDeliveryAlreadyRequested) {
  std::atomic<bool> pending{false};
  rtl::SetWakeMainThreadHook([&] { pending = true; });
  StartSearch();
  for (int served = 0;; ++served) {
    while (!pending) std::this_thread::yield();
    if (served == GetParam().ServedFirst) break;
    pending = false;
    ASSERT_EQ(rtl::ServeSynchronized(0ms), 1);  // exactly one call, which leaves the next pending
  }
  // The worker has handed over its next call and waits; the stop comes before the main thread
  // runs it.
  find.Stop();
  EXPECT_TRUE(recorder.RunToEnd());
  rtl::SetWakeMainThreadHook(nullptr);
  EXPECT_EQ(recorder.Events.size(), static_cast<std::size_t>(GetParam().ServedFirst));
  EXPECT_EQ(recorder.Completions(), 0);
}

// The root is entered, then d0, whose five files follow; the search completes after 121 calls.
INSTANTIATE_TEST_SUITE_P(Kinds, StopWithACallPending,
                         ::testing::Values(TPendingCall{"ChangeDirectory", 0},
                                           TPendingCall{"FileFound", 2},
                                           TPendingCall{"Completed", 121}),
                         [](const auto& Info) { return std::string(Info.param.What); });

TEST_P(Control, StartAfterStopRunsAFreshSearchWithNoLineOfTheOldOne) {
  const Lines complete = FullRun();
  recorder.Events.clear();
  recorder.OnEvent = [&](const std::string& event) {
    if (event.rfind("found", 0) == 0 && recorder.Found().size() == 3) find.Stop();
  };
  find.Start();
  ASSERT_TRUE(recorder.RunToEnd());
  // Stopped at the third hit, not run to its end.
  EXPECT_EQ(recorder.Found().size(), 3u);
  EXPECT_EQ(recorder.Completions(), 0);
  EXPECT_EQ(FullRun(), complete);
}

TEST_P(Control, StartDuringARunningSearchWaitsForTheEarlierWorker) {
  const Lines complete = FullRun();
  StartSearch();
  ASSERT_TRUE(recorder.RunUntil([&] { return recorder.Found().size() >= 2; }));
  StartSearch();  // Serves the earlier worker's calls without delivering them, then starts anew.
  ASSERT_TRUE(recorder.RunToEnd());
  EXPECT_EQ(recorder.Events, complete);
}

// A thread that hands the main thread one call.
class TOneCall : public rtl::TThread {
 public:
  explicit TOneCall(std::function<void()> Call) : TThread(true), FCall(std::move(Call)) {}
  ~TOneCall() override { TerminateAndWait(); }

 protected:
  void Execute() override { Synchronize(FCall); }

 private:
  std::function<void()> FCall;
};

TEST_P(Control, StartFromAnotherThreadsCallServedWhileStartWaitsLeavesOneSearch) {
  const Lines complete = FullRun();
  bool starting = false;
  bool startedWithin = false;
  // Start serves calls only while the earlier worker has not ended; one that sees its stop request
  // and ends before Start looks leaves nothing to wait for, and the scene is set up again.
  for (int attempt = 0; attempt < 50 && !startedWithin; ++attempt) {
    // Ended, so that the next Start releases it without serving a call.
    while (!find.Thread()->Finished()) std::this_thread::yield();
    TOneCall other([&] {
      startedWithin = starting;
      StartSearch();
    });
    std::atomic<bool> pending{false};
    rtl::SetWakeMainThreadHook([&] { pending = true; });
    other.Resume();
    while (!pending) std::this_thread::yield();
    rtl::SetWakeMainThreadHook(nullptr);
    StartSearch();
    // Waits for the worker just made, and meanwhile serves the other thread's call, which starts
    // this component again; what that search delivers meanwhile is left behind here.
    starting = true;
    StartSearch();
    starting = false;
    // From here on only the search that Start left delivers, and its first calls may already be
    // served while the other thread's end is waited for, as its destructor does.
    recorder.Events.clear();
    if (!startedWithin) {
      ASSERT_TRUE(recorder.RunUntil([&] { return other.Finished(); }));
      ASSERT_TRUE(recorder.RunToEnd());
    }
  }
  ASSERT_TRUE(startedWithin);
  ASSERT_TRUE(recorder.RunToEnd());
  recorder.ServeFor(50ms);
  EXPECT_EQ(recorder.Events, complete);
}

TEST_P(Control, PauseHoldsEveryEventUntilResumeAndLosesNone) {
  const Lines complete = FullRun();
  recorder.Events.clear();
  bool paused = false;
  recorder.OnEvent = [&](const std::string& event) {
    if (!paused && event.rfind("found", 0) == 0) {
      paused = true;
      find.Pause();
      find.Pause();  // Pauses do not stack: one Resume undoes both.
    }
  };
  find.Start();
  ASSERT_TRUE(recorder.RunUntil([&] { return paused; }));
  const std::size_t atPause = recorder.Events.size();
  recorder.ServeFor(100ms);
  EXPECT_EQ(recorder.Events.size(), atPause);
  EXPECT_FALSE(find.Thread()->Finished());

  find.Resume();
  ASSERT_TRUE(recorder.RunToEnd());
  EXPECT_EQ(recorder.Events, complete);
}

// What the worker read ahead answers for the files as they were then; what a hit's handler changes
// is seen. After 64 files without the text, the worker reads well ahead, and the first hit's
// handler takes the text out of every other file there.
TEST_P(Control, FilesChangedByAHitsHandlerAreSearchedAsTheHandlerLeftThem) {
  for (int i = 0; i < 64; ++i) tree.WriteFile("a/f" + std::to_string(i) + ".txt", "none");
  for (int i = 0; i < 40; ++i) tree.WriteFile("b/f" + std::to_string(i) + ".txt", "needle");
  find.Directories().Add("a");
  find.Directories().Add("b");
  find.SetContainingText("needle");
  std::string first;
  recorder.OnEvent = [&](const std::string& event) {
    if (!first.empty() || event.rfind("found ", 0) != 0) return;
    first = event.substr(std::string("found ").size());
    for (int i = 0; i < 40; ++i) {
      const std::string name = "f" + std::to_string(i) + ".txt";
      if ("T:\\b\\" + name != first) tree.WriteFile("b/" + name, "none");
    }
  };
  StartSearch();
  ASSERT_TRUE(recorder.RunToEnd());
  EXPECT_EQ(recorder.Found(), Lines{first});
}

TEST_P(Control, PauseThenStopThenStartDiscardsThePausedSearch) {
  const Lines complete = FullRun();
  recorder.Events.clear();
  recorder.OnEvent = [&](const std::string& event) {
    if (event.rfind("found", 0) == 0) find.Pause();
  };
  find.Start();
  ASSERT_TRUE(recorder.RunUntil([&] { return !recorder.Found().empty(); }));
  // Time for the worker to reach its pause, so that the stop must wake it there.
  recorder.ServeFor(20ms);
  find.Stop();
  ASSERT_TRUE(recorder.RunToEnd(5s));
  EXPECT_EQ(recorder.Found().size(), 1u);
  EXPECT_EQ(FullRun(), complete);
}

TEST_P(Control, StartFromInsideAHandlerRunsTheNewSearchAndSilencesTheOld) {
  const Lines complete = FullRun();
  recorder.Events.clear();
  int restarts = 0;
  recorder.OnEvent = [&](const std::string& event) {
    if (restarts == 0 && event.rfind("found", 0) == 0) {
      ++restarts;
      StartSearch();
    }
  };
  find.Start();
  ASSERT_TRUE(recorder.RunUntil([&] { return recorder.Completions() > 0; }));
  recorder.ServeFor(50ms);
  EXPECT_EQ(recorder.Events, complete);
}

// A handler that waits serves other calls meanwhile; one of them may start the search anew while
// the old worker still waits for that handler to return.
struct TNestedServing {
  const char* Name;
  std::function<void(const std::function<void()>& Serve)> WaitServing;
};

void PrintTo(const TNestedServing& Serving, std::ostream* Out) {
  *Out << Serving.Name;
}

class StartFromACallTheHandlerServes : public ControlFixture,
                                       public ::testing::WithParamInterface<TNestedServing> {
 protected:
  StartFromACallTheHandlerServes() : ControlFixture(rtl::TWalkOptions()) {}
};

TEST_P(StartFromACallTheHandlerServes, RunsTheNewSearchWithoutWaitingForTheOld) {
  const Lines complete = FullRun();
  bool restarted = false;
  recorder.OnEvent = [&](const std::string& event) {
    if (restarted || event.rfind("found", 0) != 0) return;
    restarted = true;
    GetParam().WaitServing([&] { StartSearch(); });
  };
  StartSearch();
  ASSERT_TRUE(recorder.RunUntil([&] { return recorder.Completions() > 0; }));
  recorder.ServeFor(50ms);
  EXPECT_EQ(recorder.Events, complete);
}

INSTANTIATE_TEST_SUITE_P(
    Control, StartFromACallTheHandlerServes,
    ::testing::Values(TNestedServing{"AnotherThreadItWaitsFor",
                                     [](const std::function<void()>& Serve) {
                                       TOneCall other(Serve);
                                       other.Resume();
                                       other.WaitFor();
                                     }},
                      // As a modal dialog's loop does, here serving another search's events.
                      TNestedServing{"AnotherSearchInANestedLoop",
                                     [](const std::function<void()>& Serve) {
                                       TKvnFind other(nullptr);
                                       other.SetDrives("T");
                                       other.SetFileMask("*.txt");
                                       bool served = false;
                                       other.SetOnChangeDirectory([&](rtl::TObject*, std::string) {
                                         if (!served) Serve();
                                         served = true;
                                       });
                                       other.Start();
                                       while (!served) rtl::ServeSynchronized(10ms);
                                     }}),
    [](const ::testing::TestParamInfo<TNestedServing>& info) { return info.param.Name; });

TEST_P(Control, DestroyingTheComponentMidSearchReturnsAndDeliversNothingMore) {
  auto owned = std::make_unique<TKvnFind>(nullptr);
  int events = 0;
  bool destroyed = false;
  owned->SetDrives("T");
  owned->SetFileMask("*.txt");
  owned->SetOnFileFound([&](rtl::TObject*, std::string, rtl::TSearchRec) {
    EXPECT_FALSE(destroyed);
    // Served calls come in bursts; the pause lets the test act between two of them.
    if (++events == 3) owned->Pause();
  });
  owned->SetOnChangeDirectory([&](rtl::TObject*, std::string) { EXPECT_FALSE(destroyed); });
  owned->Start();
  ASSERT_TRUE(recorder.RunUntil([&] { return events == 3; }));
  owned->Resume();
  owned.reset();
  destroyed = true;
  recorder.ServeFor(100ms);
  EXPECT_EQ(events, 3);
}

TEST_P(Control, DestroyingTheComponentFromItsOwnHandlerIsSafe) {
  auto owned = std::make_unique<TKvnFind>(nullptr);
  owned->SetDrives("T");
  owned->SetFileMask("*.txt");
  int found = 0;
  owned->SetOnFileFound([&](rtl::TObject*, std::string, rtl::TSearchRec) {
    ++found;
    owned.reset();
  });
  owned->Start();
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (owned && std::chrono::steady_clock::now() < deadline) rtl::ServeSynchronized(10ms);
  recorder.ServeFor(50ms);
  EXPECT_EQ(found, 1);
}

TEST_P(Control, HandlerExceptionEndsTheSearchAndReachesTheLastResortHandler) {
  std::string caught;
  rtl::SetUnhandledExceptionHandler([&](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      caught = e.what();
    }
  });
  recorder.Events.clear();
  recorder.OnEvent = [&](const std::string& event) {
    if (event.rfind("found", 0) == 0) throw std::runtime_error("handler failed");
  };
  find.Start();
  ASSERT_TRUE(recorder.RunUntil([&] { return !caught.empty(); }));
  recorder.ServeFor(20ms);
  rtl::SetUnhandledExceptionHandler(nullptr);
  EXPECT_EQ(caught, "handler failed");
  EXPECT_EQ(recorder.Found().size(), 1u);
  EXPECT_EQ(recorder.Completions(), 0);
}

INSTANTIATE_TEST_SUITE_P(Walks, Control, testing_support::BothWalks(), testing_support::WalkName);

}  // namespace
