#include "vcl/Edit.h"

#include <limits>

#include <QLineEdit>

#include "vcl/qt/Peer.h"
#include "vcl/qt/Text.h"

namespace vcl {

// Qt cuts a line edit's text at 32 767 characters; a search takes a text of any length.
static QLineEdit* MakeLineEdit() {
  auto* edit = new QLineEdit;
  edit->setMaxLength(std::numeric_limits<int>::max());
  return edit;
}

TEdit::TEdit(rtl::TComponent* AOwner) : TWinControl(AOwner, MakePeer(MakeLineEdit())) {}

std::string TEdit::Text() const {
  return FromQString(WidgetOf<QLineEdit>(*this)->text());
}

void TEdit::SetText(const std::string& Value) {
  WidgetOf<QLineEdit>(*this)->setText(ToQString(Value));
}

}  // namespace vcl
