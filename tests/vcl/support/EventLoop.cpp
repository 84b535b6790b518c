/*
 * Waits inside a local Qt event loop that a one-shot timer ends, while a repeating timer can poll
 * a condition to end it sooner.
 */
#include "EventLoop.h"

#include <QEventLoop>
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
  // Asked afresh, since the loop ends the same way on timeout as on success.
  return Done();
}

void RunFor(std::chrono::milliseconds Duration) {
  QEventLoop loop;
  QTimer::singleShot(Duration, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace window_testing
