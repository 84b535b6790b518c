#include "vcl/Button.h"

#include <exception>

#include "rtl/internal/SyncQueue.h"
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
  // What the handler lets escape goes to the last-resort handler, as what a worker carries out of
  // its Execute does: it cannot pass through the toolkit's own frames that delivered the click.
  try {
    if (FOnClick) FOnClick(this);
  } catch (...) {
    rtl::PostUnhandledException(std::current_exception());
  }
}

}  // namespace vcl
