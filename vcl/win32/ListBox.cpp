#include "vcl/ListBox.h"

#include <utility>

#include "vcl/win32/Peer.h"

namespace vcl {

TListBox::TListBox(rtl::TComponent* AOwner)
    : TWinControl(AOwner,
                  MakePeer("LISTBOX", WS_VSCROLL | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE)) {}

// The control keeps its own copy of the lines, so that reading them back gives the bytes given.
const std::vector<std::string>& TListBox::Items() const {
  return Peer().Lines;
}

void TListBox::SetItems(std::vector<std::string> Value) {
  HWND window = WindowOf(*this);
  Peer().LinePacer.Forget();
  SendMessageA(window, WM_SETREDRAW, FALSE, 0);
  SendMessageA(window, LB_RESETCONTENT, 0, 0);
  for (const std::string& line : Value)
    SendMessageA(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  SendMessageA(window, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(window, nullptr, TRUE);
  Peer().Lines = std::move(Value);
}

void TListBox::AddItem(const std::string& Item) {
  HWND window = WindowOf(*this);
  TControlPeer& peer = Peer();
  peer.LinePacer.BeforeAdd(window, static_cast<int>(peer.Lines.size()));
  SendMessageA(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Item.c_str()));
  peer.Lines.push_back(Item);
}

void TListBox::Clear() {
  SetItems({});
}

}  // namespace vcl
