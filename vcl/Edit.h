// TEdit: a single-line text field. Its text is handed out as UTF-8 bytes.
#pragma once

#include <string>

#include "vcl/Control.h"

namespace vcl {

class TEdit : public TWinControl {
 public:
  explicit TEdit(rtl::TComponent* AOwner);

  std::string Text() const;
  void SetText(const std::string& Value);
};

}  // namespace vcl
