// An exception that a worker carries out of its Execute reaches the last-resort handler: its
// message appears in an error box, and once the box is closed the loop ends with exit code 1.
// (Alone in its program: after the loop has been told to end, no later loop would run.)
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include "WorkerThread.h"

namespace {

using window_testing::TWorkerThread;

TEST(UnhandledException, ShowsItsMessageAndEndsTheLoopWithExitCodeOne) {
  TWorkerThread worker([](TWorkerThread&) { throw std::runtime_error("The disk is on fire."); });
  std::string shown;
  QEventLoop loop;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text().toStdString();
      box->accept();
    }
  });
  watch.start(5);
  QTimer::singleShot(std::chrono::seconds(10), &loop, [&] { loop.exit(-1); });
  worker.Resume();
  EXPECT_EQ(loop.exec(), 1);
  EXPECT_EQ(shown, "The disk is on fire.");
}

}  // namespace
