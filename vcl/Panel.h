// TPanel: a raised container for other controls. While it is disabled nothing inside it takes mouse
// or keyboard input, and the controls inside keep their own enabled flags.
#pragma once

#include "vcl/Control.h"

namespace vcl {

class TPanel : public TWinControl {
 public:
  explicit TPanel(rtl::TComponent* AOwner);
};

}  // namespace vcl
