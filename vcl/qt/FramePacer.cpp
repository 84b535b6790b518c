#include "vcl/qt/FramePacer.h"

#include <utility>

namespace vcl {

TFramePacer::TFramePacer(std::function<void()> Action) : FAction(std::move(Action)) {
  FFrameEnd.setSingleShot(true);
  // A coarse timer may fire early, which would only make the frame end in two steps.
  FFrameEnd.setTimerType(Qt::PreciseTimer);
  QObject::connect(&FFrameEnd, &QTimer::timeout, &FFrameEnd, [this] { Run(); });
}

void TFramePacer::Request() {
  if (FFrameEnd.isActive()) return;
  const std::chrono::milliseconds since{FLastRun.isValid() ? FLastRun.elapsed() : kFrame.count()};
  if (since >= kFrame) {
    Run();
  } else {
    FFrameEnd.start(kFrame - since);
  }
}

void TFramePacer::Run() {
  FFrameEnd.stop();
  FLastRun.start();
  FAction();
}

}  // namespace vcl
