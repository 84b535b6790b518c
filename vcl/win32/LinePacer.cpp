#include "vcl/win32/LinePacer.h"

#include <algorithm>

namespace vcl {

TLinePacer::~TLinePacer() {
  Forget();
}

void TLinePacer::BeforeAdd(HWND ListBox, int Index) {
  if (FHeld != nullptr) {
    if (std::chrono::steady_clock::now() - FHeldSince < kFrame) return;
    Show();
  }
  SendMessageA(ListBox, WM_SETREDRAW, FALSE, 0);
  FHeld = ListBox;
  FFirstHeld = Index;
  FHeldSince = std::chrono::steady_clock::now();
  // The timer's id is this pacer, which its callback is thereby given.
  SetTimer(ListBox, reinterpret_cast<UINT_PTR>(this), static_cast<UINT>(kFrame.count()),
           FrameEnded);
}

void TLinePacer::Show() {
  const HWND window = FHeld;
  if (window == nullptr) return;
  Forget();
  // Turning redrawing on updates the scroll bar, and the system itself may repaint the rows
  // in sight; but it need not, so the rows added in sight are repainted here.
  SendMessageA(window, WM_SETREDRAW, TRUE, 0);
  RECT client;
  RECT row;
  GetClientRect(window, &client);
  if (SendMessageA(window, LB_GETITEMRECT, static_cast<WPARAM>(FFirstHeld),
                   reinterpret_cast<LPARAM>(&row)) != LB_ERR &&
      row.top < client.bottom) {
    const RECT added{client.left, std::max(row.top, client.top), client.right, client.bottom};
    InvalidateRect(window, &added, TRUE);
  }
  UpdateWindow(window);
}

void TLinePacer::Forget() {
  if (FHeld != nullptr) KillTimer(FHeld, reinterpret_cast<UINT_PTR>(this));
  FHeld = nullptr;
}

void CALLBACK TLinePacer::FrameEnded(HWND, UINT, UINT_PTR Id, DWORD) {
  reinterpret_cast<TLinePacer*>(Id)->Show();
}

}  // namespace vcl
