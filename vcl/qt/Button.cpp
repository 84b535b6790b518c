#include "vcl/Button.h"

#include <QPushButton>

#include "vcl/qt/Peer.h"
#include "vcl/qt/Text.h"

namespace vcl {

TButton::TButton(rtl::TComponent* AOwner) : TWinControl(AOwner, MakePeer(new QPushButton)) {
  QObject::connect(WidgetOf<QPushButton>(*this), &QPushButton::clicked, [this] { Click(); });
}

std::string TButton::Caption() const {
  return FromQString(WidgetOf<QPushButton>(*this)->text());
}

void TButton::SetCaption(const std::string& Value) {
  WidgetOf<QPushButton>(*this)->setText(ToQString(Value));
}

void TButton::Click() {
  if (FOnClick) FOnClick(this);
}

}  // namespace vcl
