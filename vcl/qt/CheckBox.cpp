#include "vcl/CheckBox.h"

#include <QCheckBox>

#include "vcl/qt/Peer.h"
#include "vcl/qt/Text.h"

namespace vcl {

namespace {

// A click anywhere in the control's bounds toggles it, as on the platform; Qt's check box takes
// clicks on its box and caption only.
class TCheckBoxWidget : public QCheckBox {
 protected:
  bool hitButton(const QPoint& Where) const override { return rect().contains(Where); }
};

}  // namespace

TCheckBox::TCheckBox(rtl::TComponent* AOwner)
    : TWinControl(AOwner, MakePeer(new TCheckBoxWidget)) {}

std::string TCheckBox::Caption() const {
  // The caption comes back through QString, not from stored bytes as a TLabel's does.
  return FromQString(WidgetOf<QCheckBox>(*this)->text());
}

void TCheckBox::SetCaption(const std::string& Value) {
  WidgetOf<QCheckBox>(*this)->setText(ToQString(Value));
}

bool TCheckBox::Checked() const {
  return WidgetOf<QCheckBox>(*this)->isChecked();
}

void TCheckBox::SetChecked(bool Value) {
  WidgetOf<QCheckBox>(*this)->setChecked(Value);
}

}  // namespace vcl
