/*
 * Spins a local QEventLoop on the calling thread until a condition or a timer ends it. The timers
 * are bound to that loop, so one still pending when the function returns is dropped with it.
 */
#include "EventLoop.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

namespace window_testing {

bool RunUntil(const std::function<bool()>& Done, std::chrono::milliseconds Timeout) {
  if (Done()) return true;
  QEventLoop loop;
  QTimer check;
  check.setInterval(1);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (Done()) loop.quit();
  });
  QTimer::singleShot(Timeout, &loop, &QEventLoop::quit);
  check.start();
  loop.exec();
  // Asked again because the timeout also ends the loop; Done must therefore bear repeated calls.
  return Done();
}

void RunFor(std::chrono::milliseconds Duration) {
  QEventLoop loop;
  QTimer::singleShot(Duration, &loop, &QEventLoop::quit);
  loop.exec();
}

TLastResort RunUntilLastResort(const std::function<void()>& Cause,
                               std::chrono::milliseconds Timeout) {
  TLastResort result;
  QEventLoop loop;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      result.Shown = box->text().toStdString();
      box->accept();
    }
  });
  watch.start(5);
  QTimer::singleShot(Timeout, &loop, [&] { loop.exit(-1); });
  // The zero timer starts Cause inside exec(), as an exit requested before that would be lost.
  QTimer::singleShot(0, &loop, Cause);
  result.ExitCode = loop.exec();
  return result;
}

}  // namespace window_testing
