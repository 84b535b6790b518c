/*
 * Puts the check box on the system's BUTTON class; the window itself holds caption and state.
 */
#include "vcl/CheckBox.h"

#include "vcl/win32/Peer.h"
#include "vcl/win32/Text.h"

namespace vcl {

// With BS_AUTOCHECKBOX the window flips its mark itself when clicked.
TCheckBox::TCheckBox(rtl::TComponent* AOwner)
    : TWinControl(AOwner, MakePeer("BUTTON", BS_AUTOCHECKBOX)) {}

std::string TCheckBox::Caption() const {
  return WindowText(WindowOf(*this));
}

void TCheckBox::SetCaption(const std::string& Value) {
  SetWindowTextA(WindowOf(*this), Value.c_str());
}

bool TCheckBox::Checked() const {
  return SendMessageA(WindowOf(*this), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool Value) {
  SendMessageA(WindowOf(*this), BM_SETCHECK, Value ? BST_CHECKED : BST_UNCHECKED, 0);
}

}  // namespace vcl
