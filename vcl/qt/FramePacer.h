// Runs an action at most once a frame: at once when a frame has passed since it last ran, else
// once when the frame ends, for every request made meanwhile. It paces work whose result only the
// eye takes in, such as painting, when the changes behind it come far faster than a screen shows
// them.
#pragma once

#include <chrono>
#include <functional>

#include <QElapsedTimer>
#include <QTimer>

namespace vcl {

// About one frame at 60 Hz.
constexpr std::chrono::milliseconds kFrame{16};

class TFramePacer {
 public:
  explicit TFramePacer(std::function<void()> Action);

  void Request();

 private:
  void Run();

  std::function<void()> FAction;
  QElapsedTimer FLastRun;
  QTimer FFrameEnd;
};

}  // namespace vcl
