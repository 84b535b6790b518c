#include "vcl/Button.h"

#include "vcl/win32/Peer.h"
#include "vcl/win32/Text.h"

namespace vcl {

// Its parent's window runs Click when the system reports the press (BN_CLICKED).
TButton::TButton(rtl::TComponent* AOwner)
    : TWinControl(AOwner, MakePeer("BUTTON", BS_PUSHBUTTON)) {}

std::string TButton::Caption() const {
  return WindowText(WindowOf(*this));
}

void TButton::SetCaption(const std::string& Value) {
  SetWindowTextA(WindowOf(*this), Value.c_str());
}

void TButton::Click() {
  if (FOnClick) FOnClick(this);
}

}  // namespace vcl
