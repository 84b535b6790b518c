#include "vcl/Label.h"

#include <memory>

#include "vcl/win32/Peer.h"

namespace vcl {

namespace {

void ShowCaption(TControlPeer& Peer, bool AutoSize) {
  SetWindowTextA(Peer.Window, Peer.Caption.c_str());
  if (!AutoSize) return;
  HDC dc = GetDC(Peer.Window);
  const HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(Peer.Window, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32A(dc, Peer.Caption.c_str(), static_cast<int>(Peer.Caption.size()), &extent);
  SelectObject(dc, previous);
  ReleaseDC(Peer.Window, dc);
  SetWindowPos(Peer.Window, nullptr, 0, 0, extent.cx, extent.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// Plain text at the top left, never wrapped: a longer caption is cut off at the right edge. The
// system's label draws its new caption at once, and a label re-captioned for every directory
// that a search enters would have it drawn for each while the search waits: the caption reads
// back at once as set, and goes to the window at most once a frame.
TLabel::TLabel(rtl::TComponent* AOwner)
    : TControl(AOwner, MakePeer("STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX)) {
  TControlPeer& peer = Peer();
  peer.Pacer =
      std::make_unique<TFramePacer>(peer.Window, [this, &peer] { ShowCaption(peer, FAutoSize); });
}

std::string TLabel::Caption() const {
  return Peer().Caption;
}

void TLabel::SetCaption(const std::string& Value) {
  Peer().Caption = Value;
  Peer().Pacer->Request();
}

// Turning it off keeps the last fitted size.
void TLabel::SetAutoSize(bool Value) {
  FAutoSize = Value;
  AdjustSize();
}

// With the caption: both are the pacer's.
void TLabel::AdjustSize() {
  Peer().Pacer->Request();
}

}  // namespace vcl
