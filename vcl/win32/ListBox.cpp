#include "vcl/ListBox.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "vcl/win32/Peer.h"

namespace vcl {

namespace {

// The lines added since the last frame go to the system's list box at once, with its redrawing
// held meanwhile: else it would draw each line, and its scroll bar, as it is added. Turning
// redrawing on again updates the scroll bar, and the system may repaint the rows in sight
// itself; but it need not, so the rows added in sight are repainted here, at once.
void ShowAddedLines(TControlPeer& Peer) {
  if (Peer.FirstHeld < 0) return;
  const HWND window = Peer.Window;
  SendMessageA(window, WM_SETREDRAW, FALSE, 0);
  for (std::size_t i = static_cast<std::size_t>(Peer.FirstHeld); i < Peer.Lines.size(); ++i)
    SendMessageA(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Peer.Lines[i].c_str()));
  SendMessageA(window, WM_SETREDRAW, TRUE, 0);
  RECT client;
  RECT row;
  GetClientRect(window, &client);
  if (SendMessageA(window, LB_GETITEMRECT, static_cast<WPARAM>(Peer.FirstHeld),
                   reinterpret_cast<LPARAM>(&row)) != LB_ERR &&
      row.top < client.bottom) {
    const RECT added{client.left, std::max(row.top, client.top), client.right, client.bottom};
    InvalidateRect(window, &added, TRUE);
  }
  Peer.FirstHeld = -1;
  UpdateWindow(window);
}

// Whether the line of that index, once added, lies within the rows shown.
bool InSight(HWND Window, int Index) {
  const auto top = static_cast<int>(SendMessageA(Window, LB_GETTOPINDEX, 0, 0));
  const auto height = static_cast<int>(SendMessageA(Window, LB_GETITEMHEIGHT, 0, 0));
  RECT client;
  GetClientRect(Window, &client);
  return height <= 0 || Index < top + (client.bottom - client.top + height - 1) / height;
}

}  // namespace

TListBox::TListBox(rtl::TComponent* AOwner)
    : TWinControl(AOwner,
                  MakePeer("LISTBOX", WS_VSCROLL | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE)) {
  TControlPeer& peer = Peer();
  peer.Pacer = std::make_unique<TFramePacer>(peer.Window, [&peer] { ShowAddedLines(peer); });
}

// The control keeps its own copy of the lines, so that reading them back gives the bytes given.
const std::vector<std::string>& TListBox::Items() const {
  return Peer().Lines;
}

void TListBox::SetItems(std::vector<std::string> Value) {
  TControlPeer& peer = Peer();
  HWND window = peer.Window;
  peer.Pacer->Cancel();
  peer.FirstHeld = -1;
  SendMessageA(window, WM_SETREDRAW, FALSE, 0);
  SendMessageA(window, LB_RESETCONTENT, 0, 0);
  for (const std::string& line : Value)
    SendMessageA(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  SendMessageA(window, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(window, nullptr, TRUE);
  peer.Lines = std::move(Value);
}

// The lines read back at once; the system's list box gets them at most once a frame, or, while
// they go below the rows shown, when the scroll bar's slower frame ends.
void TListBox::AddItem(const std::string& Item) {
  TControlPeer& peer = Peer();
  if (peer.FirstHeld < 0) peer.FirstHeld = static_cast<int>(peer.Lines.size());
  peer.Lines.push_back(Item);
  peer.Pacer->Request(InSight(peer.Window, peer.FirstHeld) ? kFrame : kScrollBarFrame);
}

void TListBox::Clear() {
  SetItems({});
}

}  // namespace vcl
