#include "vcl/Edit.h"

#include "vcl/win32/Peer.h"
#include "vcl/win32/Text.h"

namespace vcl {

TEdit::TEdit(rtl::TComponent* AOwner)
    : TWinControl(AOwner, MakePeer("EDIT", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE)) {
  // The user may type no more than 32 767 characters into an edit control until its limit is
  // raised; zero raises it as far as the system goes. A search takes a text of any length.
  SendMessageA(WindowOf(*this), EM_SETLIMITTEXT, 0, 0);
}

std::string TEdit::Text() const {
  return WindowText(WindowOf(*this));
}

void TEdit::SetText(const std::string& Value) {
  SetWindowTextA(WindowOf(*this), Value.c_str());
}

}  // namespace vcl
