// TCheckBox: a box that the user checks or clears, with its caption beside it.
#pragma once

#include <string>

#include "vcl/Control.h"

namespace vcl {

class TCheckBox : public TWinControl {
 public:
  explicit TCheckBox(rtl::TComponent* AOwner);

  std::string Caption() const;
  void SetCaption(const std::string& Value);
  bool Checked() const;
  void SetChecked(bool Value);
};

}  // namespace vcl
