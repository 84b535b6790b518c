// TButton: a push button that runs its OnClick handler, with the button as Sender, when pressed.
#pragma once

#include <string>
#include <utility>

#include "rtl/Object.h"
#include "vcl/Control.h"

namespace vcl {

class TButton : public TWinControl {
 public:
  explicit TButton(rtl::TComponent* AOwner);

  std::string Caption() const;
  void SetCaption(const std::string& Value);
  const rtl::TNotifyEvent& OnClick() const { return FOnClick; }
  void SetOnClick(rtl::TNotifyEvent Value) { FOnClick = std::move(Value); }

  // What pressing the button does: runs OnClick, if any.
  void Click();

 private:
  rtl::TNotifyEvent FOnClick;
};

}  // namespace vcl
