// TLabel: one line of static text. It takes no focus. With AutoSize (the default) its width and
// height follow its caption in its font; without, its box stays as set and a longer caption is cut
// off at the right edge.
#pragma once

#include <string>

#include "vcl/Control.h"

namespace vcl {

class TLabel : public TControl {
 public:
  explicit TLabel(rtl::TComponent* AOwner);

  std::string Caption() const;
  void SetCaption(const std::string& Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);

 private:
  void AdjustSize();

  bool FAutoSize = true;
};

}  // namespace vcl
