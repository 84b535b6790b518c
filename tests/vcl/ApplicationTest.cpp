// The application serves a worker's synchronised calls on the main thread from Qt's loop, also
// from inside a modal loop, and runs until its main form closes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QApplication>
#include <QDialog>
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

constexpr int kCalls = 2000;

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

TEST(Application, ServesCallsWhileAModalDialogRuns) {
  QDialog dialog;
  int served = 0;
  TWorkerThread worker([&](TWorkerThread& self) {
    for (int i = 0; i < kCalls; ++i) self.Synchronize([&] { ++served; });
    self.Synchronize([&] { dialog.accept(); });
  });
  // Only if the calls get through does the dialog close before this.
  QTimer::singleShot(std::chrono::seconds(10), &dialog, &QDialog::reject);
  QTimer::singleShot(0, &dialog, [&] { worker.Resume(); });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_EQ(served, kCalls);
}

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
