/*
 * Runs the action at once if a frame has passed, else sets one window timer whose callback runs
 * it. Requests made during that wait join it, whatever frame they ask for.
 */
#include "vcl/win32/FramePacer.h"

#include <utility>

namespace vcl {

TFramePacer::TFramePacer(HWND Window, std::function<void()> Action)
    : FWindow(Window), FAction(std::move(Action)) {}

TFramePacer::~TFramePacer() {
  Cancel();
}

void TFramePacer::Request(std::chrono::milliseconds Frame) {
  if (FWaiting) return;
  const auto since = std::chrono::steady_clock::now() - FLastRun;
  if (!FHasRun || since >= Frame) {
    Run();
    return;
  }
  FWaiting = true;
  // The timer's id is the pacer, which the callback is thereby given.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(Frame - since);
  // Rounded up, so the timer isn't set short: 10.3 ms left becomes 11.
  SetTimer(FWindow, reinterpret_cast<UINT_PTR>(this), static_cast<UINT>(left.count()), FrameEnded);
}

void TFramePacer::Cancel() {
  if (FWaiting) KillTimer(FWindow, reinterpret_cast<UINT_PTR>(this));
  FWaiting = false;
}

void TFramePacer::Run() {
  // Window timers repeat until killed. State is settled before the action, so a request from
  // inside it waits.
  Cancel();
  FHasRun = true;
  FLastRun = std::chrono::steady_clock::now();
  FAction();
}

void CALLBACK TFramePacer::FrameEnded(HWND, UINT, UINT_PTR Id, DWORD) {
  reinterpret_cast<TFramePacer*>(Id)->Run();
}

}  // namespace vcl
