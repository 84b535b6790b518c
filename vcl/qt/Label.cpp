#include "vcl/Label.h"

#include <QLabel>

#include "vcl/qt/Peer.h"
#include "vcl/qt/Text.h"

namespace vcl {

static QLabel* MakeLabel() {
  auto* label = new QLabel;
  // A caption is plain text, never markup, and sits at the top left like the platform's labels.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setContentsMargins(0, 0, 0, 0);
  return label;
}

TLabel::TLabel(rtl::TComponent* AOwner) : TControl(AOwner, MakePeer(MakeLabel())) {}

std::string TLabel::Caption() const {
  return FromQString(WidgetOf<QLabel>(*this)->text());
}

void TLabel::SetCaption(const std::string& Value) {
  WidgetOf<QLabel>(*this)->setText(ToQString(Value));
  AdjustSize();
}

void TLabel::SetAutoSize(bool Value) {
  FAutoSize = Value;
  AdjustSize();
}

void TLabel::AdjustSize() {
  if (FAutoSize) WidgetOf(*this)->resize(WidgetOf(*this)->sizeHint());
}

}  // namespace vcl
