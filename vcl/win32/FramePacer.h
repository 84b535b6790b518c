// Runs an action at most once a frame: at once when a frame has passed since it last ran, else
// once when the frame ends, for every request made meanwhile. The frame may be longer. It paces
// what a control shows when the changes behind it come far faster than a screen shows them: the
// system's controls draw every change as it is made, a list box its new line and its scroll bar, a
// label its caption.
#pragma once

#include <chrono>
#include <functional>

#include "rtl/win32/Windows.h"

namespace vcl {

// About one frame at 60 Hz.
constexpr std::chrono::milliseconds kFrame{16};
// The pace of a change that shows only in a scroll bar, which Wine takes some five milliseconds
// to draw (as long as the rest of a frame's work): five times a second.
constexpr std::chrono::milliseconds kScrollBarFrame{200};

class TFramePacer {
 public:
  // The frame's end comes as a timer of Window, which must outlive the pacer or end its timers
  // with it.
  TFramePacer(HWND Window, std::function<void()> Action);
  ~TFramePacer();
  TFramePacer(const TFramePacer&) = delete;
  TFramePacer& operator=(const TFramePacer&) = delete;

  void Request(std::chrono::milliseconds Frame = kFrame);
  // Forgets a request that waits for the frame's end.
  void Cancel();

 private:
  static void CALLBACK FrameEnded(HWND Window, UINT Message, UINT_PTR Id, DWORD Time);
  void Run();

  HWND FWindow;
  std::function<void()> FAction;
  bool FWaiting = false;
  bool FHasRun = false;
  std::chrono::steady_clock::time_point FLastRun;
};

}  // namespace vcl
