/*
 * Keeps an edit's text in its QLineEdit alone, so Text also returns what the user has typed since
 * SetText.
 */
#include "vcl/Edit.h"

#include <QLineEdit>

#include "vcl/qt/Peer.h"
#include "vcl/qt/Text.h"

namespace vcl {

TEdit::TEdit(rtl::TComponent* AOwner) : TWinControl(AOwner, MakePeer(new QLineEdit)) {}

std::string TEdit::Text() const {
  return FromQString(WidgetOf<QLineEdit>(*this)->text());
}

void TEdit::SetText(const std::string& Value) {
  WidgetOf<QLineEdit>(*this)->setText(ToQString(Value));
}

}  // namespace vcl
