#include "vcl/Control.h"

#include <algorithm>
#include <utility>

namespace vcl {

TControl::TControl(rtl::TComponent* AOwner, TPeerPtr APeer)
    : rtl::TComponent(AOwner), FPeer(std::move(APeer)) {}

// Leaving the parent's list here keeps it exact whichever of the two is destroyed first.
TControl::~TControl() {
  if (FParent != nullptr) std::erase(FParent->FControls, this);
}

TWinControl::~TWinControl() {
  for (TControl* control : FControls) control->FParent = nullptr;
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  if (FParent != nullptr) std::erase(FParent->FControls, this);
  FParent = AParent;
  if (FParent != nullptr) FParent->FControls.push_back(this);
  PlaceOnParent();
}

}  // namespace vcl
