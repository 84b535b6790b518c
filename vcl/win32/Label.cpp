/*
 * Puts the label on a STATIC window, which holds the caption; while auto-size is on, a new caption
 * refits the window to its text.
 */
#include "vcl/Label.h"

#include "vcl/win32/Peer.h"
#include "vcl/win32/Text.h"

namespace vcl {

// Plain text at the top left, never wrapped: a longer caption is cut off at the right edge.
TLabel::TLabel(rtl::TComponent* AOwner)
    : TControl(AOwner, MakePeer("STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX)) {}

std::string TLabel::Caption() const {
  return WindowText(WindowOf(*this));
}

void TLabel::SetCaption(const std::string& Value) {
  SetWindowTextA(WindowOf(*this), Value.c_str());
  AdjustSize();
}

// Turning it off keeps the last fitted size.
void TLabel::SetAutoSize(bool Value) {
  FAutoSize = Value;
  AdjustSize();
}

void TLabel::AdjustSize() {
  if (!FAutoSize) return;
  HWND window = WindowOf(*this);
  const std::string caption = Caption();
  HDC dc = GetDC(window);
  // The DC does not come with the label's font, so without this the text would be measured in
  // another one.
  const HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(window, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32A(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  // With SWP_NOMOVE the zeros are ignored and the top left corner stays put.
  SetWindowPos(window, nullptr, 0, 0, extent.cx, extent.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace vcl
