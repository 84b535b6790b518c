/*
 * Puts the edit field on the system's EDIT class, a single line that scrolls sideways; the window
 * holds the text.
 */
#include "vcl/Edit.h"

#include "vcl/win32/Peer.h"
#include "vcl/win32/Text.h"

namespace vcl {

TEdit::TEdit(rtl::TComponent* AOwner)
    : TWinControl(AOwner, MakePeer("EDIT", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE)) {}

std::string TEdit::Text() const {
  return WindowText(WindowOf(*this));
}

void TEdit::SetText(const std::string& Value) {
  SetWindowTextA(WindowOf(*this), Value.c_str());
}

}  // namespace vcl
