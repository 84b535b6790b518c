// The application serves a worker's synchronised calls on the main thread from Qt's loop, also
// from inside a modal loop, and runs until its main form closes. Calls that keep coming are
// served in bursts, each from one wake-up, and the loop still has its turns between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <ostream>
#include <string>
#include <thread>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include "EventLoop.h"
#include "WorkerThread.h"
#include "vcl/Application.h"
#include "vcl/Form.h"
#include "vcl/qt/Peer.h"

namespace {

using window_testing::RunUntil;
using window_testing::TWorkerThread;

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr int kCalls = 2000;

// A worker's call that comes this long after the last: a directory listed or a file read between
// two of a search's events.
constexpr std::chrono::microseconds kWorkBetweenCalls = 100us;

void BusyFor(std::chrono::microseconds Duration) {
  const TClock::time_point end = TClock::now() + Duration;
  while (TClock::now() < end) {
  }
}

// Counts the queued calls that Qt delivers in this thread, per receiver; the application's
// wake-ups are such calls, all to one receiver.
class TQueuedCallCounter : public QObject {
 public:
  TQueuedCallCounter() { QCoreApplication::instance()->installEventFilter(this); }
  int MostToOneReceiver() const {
    int most = 0;
    for (const auto& [receiver, count] : FCounts) most = std::max(most, count);
    return most;
  }

 protected:
  bool eventFilter(QObject* Receiver, QEvent* Event) override {
    if (Event->type() == QEvent::MetaCall) ++FCounts[Receiver];
    return false;
  }

 private:
  std::map<QObject*, int> FCounts;
};

TEST(Application, ServesEveryCallOnTheMainThreadWhileTheLoopRuns) {
  const std::thread::id main = std::this_thread::get_id();
  int served = 0;
  int elsewhere = 0;
  TWorkerThread worker([&](TWorkerThread& self) {
    for (int i = 0; i < kCalls; ++i)
      self.Synchronize([&] {
        ++served;
        if (std::this_thread::get_id() != main) ++elsewhere;
      });
  });
  worker.Resume();
  ASSERT_TRUE(RunUntil([&] { return worker.Finished(); }));
  EXPECT_EQ(served, kCalls);
  EXPECT_EQ(elsewhere, 0);
}

struct TCallPace {
  const char* What;
  std::chrono::microseconds Between;
};

void PrintTo(const TCallPace& Pace, std::ostream* Out) {
  *Out << Pace.What;
}

class ApplicationLoop : public ::testing::TestWithParam<TCallPace> {};

TEST_P(ApplicationLoop, HasItsTurnsWhileCallsKeepComing) {
  constexpr int kTurns = 20;
  std::atomic<bool> loopHadItsTurns{false};
  TWorkerThread worker([&](TWorkerThread& self) {
    // Only if the loop were starved would the worker end here, long after the loop's turns.
    const TClock::time_point giveUp = TClock::now() + 10s;
    while (!loopHadItsTurns.load() && TClock::now() < giveUp) {
      BusyFor(GetParam().Between);
      self.Synchronize([] {});
    }
  });
  int turns = 0;
  QTimer turn;
  QObject::connect(&turn, &QTimer::timeout, [&] {
    if (++turns == kTurns) loopHadItsTurns.store(true);
  });
  turn.start(1ms);
  worker.Resume();
  ASSERT_TRUE(RunUntil([&] { return worker.Finished(); }, 30s));
  EXPECT_TRUE(loopHadItsTurns.load()) << "the timer fired " << turns << " times in 10 s";
}

const TCallPace kCallPaces[] = {
    {"BackToBack", 0us},
    {"AfterSomeWork", kWorkBetweenCalls},
};

INSTANTIATE_TEST_SUITE_P(Paces, ApplicationLoop, ::testing::ValuesIn(kCallPaces),
                         [](const auto& Info) { return std::string(Info.param.What); });

struct TBurstPace {
  TCallPace Pace;
  // One per call would show a loop that serves one call per wake-up, or stale wake-ups queued up.
  int MostWakeUps;
};

void PrintTo(const TBurstPace& Burst, std::ostream* Out) {
  PrintTo(Burst.Pace, Out);
}

class ApplicationBursts : public ::testing::TestWithParam<TBurstPace> {};

TEST_P(ApplicationBursts, CallsThatKeepComingAreServedInBurstsOfOneWakeUpEach) {
  const TQueuedCallCounter wakeUps;
  int served = 0;
  TWorkerThread worker([&](TWorkerThread& self) {
    for (int i = 0; i < kCalls; ++i) {
      BusyFor(GetParam().Pace.Between);
      self.Synchronize([&] { ++served; });
    }
  });
  worker.Resume();
  ASSERT_TRUE(RunUntil([&] { return worker.Finished(); }, 60s));
  EXPECT_EQ(served, kCalls);
  EXPECT_LE(wakeUps.MostToOneReceiver(), GetParam().MostWakeUps)
      << "wake-ups for " << kCalls << " calls";
}

// Calls that come within the host layer's own follow-on window, and calls spaced beyond it that
// only the application's wait for the next call keeps in one burst. A burst ends after its budget
// of a few milliseconds, so the spaced calls take more bursts.
const TBurstPace kBurstPaces[] = {
    {{"WithinTheFollowOnWindow", kWorkBetweenCalls}, kCalls / 4},
    {{"BeyondTheFollowOnWindow", 500us}, kCalls / 2},
};

INSTANTIATE_TEST_SUITE_P(Paces, ApplicationBursts, ::testing::ValuesIn(kBurstPaces),
                         [](const auto& Info) { return std::string(Info.param.Pace.What); });

// Another thread's calls get through while a modal dialog runs: one opened from the loop, and one
// that a handler opens inside a call it serves. Apart, since one leaves wake-ups to the other.
class ModalDialog : public ::testing::TestWithParam<bool> {};

TEST_P(ModalDialog, ServesCallsWhileItRuns) {
  const bool insideACall = GetParam();
  QDialog dialog;
  int served = 0;
  TWorkerThread worker([&](TWorkerThread& self) {
    for (int i = 0; i < kCalls; ++i) self.Synchronize([&] { ++served; });
    self.Synchronize([&] { dialog.accept(); });
  });
  // Only if the calls get through does the dialog close before this.
  QTimer::singleShot(std::chrono::seconds(10), &dialog, &QDialog::reject);
  int result = -1;
  if (insideACall) {
    TWorkerThread handing([&](TWorkerThread& self) {
      self.Synchronize([&] {
        worker.Resume();
        result = dialog.exec();
      });
    });
    handing.Resume();
    ASSERT_TRUE(RunUntil([&] { return handing.Finished(); }, std::chrono::seconds(20)));
  } else {
    QTimer::singleShot(0, &dialog, [&] { worker.Resume(); });
    result = dialog.exec();
  }
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(served, kCalls);
  EXPECT_TRUE(RunUntil([&] { return worker.Finished(); }));
}

INSTANTIATE_TEST_SUITE_P(OpenedFrom, ModalDialog, ::testing::Values(false, true),
                         [](const auto& Info) { return Info.param ? "ACall" : "TheLoop"; });

TEST(Application, ClosingTheMainFormEndsRunWithExitCodeZero) {
  // The first form made is the main form for the rest of the program, also when this test
  // runs again in the same program.
  vcl::TForm* form = vcl::Application->MainForm();
  if (form == nullptr) {
    vcl::Application->CreateForm(form);
    ASSERT_EQ(vcl::Application->MainForm(), form);
  }
  bool shown = false;
  // As the window system asks when the title bar's close button is pressed.
  QTimer::singleShot(0, [&] {
    shown = form->Visible();
    vcl::WidgetOf(*form)->windowHandle()->close();
  });
  EXPECT_EQ(vcl::Application->Run(), 0);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(form->Visible());
}

TEST(Application, ClosingAnotherFormLeavesTheLoopRunning) {
  vcl::TForm other(nullptr);
  other.Show();
  bool after = false;
  QTimer::singleShot(0, [&] { other.Close(); });
  QTimer::singleShot(50, [&] { after = true; });
  EXPECT_TRUE(RunUntil([&] { return after; }));
  EXPECT_FALSE(other.Visible());
}

}  // namespace
