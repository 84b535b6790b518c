/*
 * Keeps a check box's caption and state in its QCheckBox alone, so the getters read the widget.
 */
#include "vcl/CheckBox.h"

#include <QCheckBox>

#include "vcl/qt/Peer.h"
#include "vcl/qt/Text.h"

namespace vcl {

TCheckBox::TCheckBox(rtl::TComponent* AOwner) : TWinControl(AOwner, MakePeer(new QCheckBox)) {}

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
