// Paces the painting of a list box that lines are added to far faster than a screen shows them.
// The system's list box repaints, and redraws its scroll bar, for every line added, which under
// Wine held a search to a few hundred hits a second. Here the first line added holds the list
// box's redrawing; once a frame has passed, at the next line added or by a timer when none comes,
// redrawing is turned on again and the lines added meanwhile that are in sight are painted at
// once. So the list is painted at most once a frame, and a line shows within a frame or so.
#pragma once

#include <chrono>

#include "rtl/win32/Windows.h"

namespace vcl {

// About one frame at 60 Hz.
constexpr std::chrono::milliseconds kFrame{16};

class TLinePacer {
 public:
  TLinePacer() = default;
  ~TLinePacer();
  TLinePacer(const TLinePacer&) = delete;
  TLinePacer& operator=(const TLinePacer&) = delete;

  // Before the line of the given index is added to the list box.
  void BeforeAdd(HWND ListBox, int Index);
  // Shows now what was held.
  void Show();
  // Forgets what was held, for a caller that turns redrawing on and repaints the whole list.
  void Forget();

 private:
  static void CALLBACK FrameEnded(HWND Window, UINT Message, UINT_PTR Id, DWORD Time);

  HWND FHeld = nullptr;  // The list box whose redrawing is held, if any.
  int FFirstHeld = 0;
  std::chrono::steady_clock::time_point FHeldSince;
};

}  // namespace vcl
