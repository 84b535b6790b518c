#include "vcl/Control.h"

#include <QLabel>

#include "vcl/Label.h"
#include "vcl/qt/Peer.h"
#include "vcl/qt/Text.h"

namespace vcl {

void TPeerDeleter::operator()(TControlPeer* Peer) const {
  delete Peer->Widget.data();
  delete Peer;
}

TPeerPtr MakePeer(QWidget* Widget) {
  return TPeerPtr(new TControlPeer{Widget});
}

QWidget* WidgetOf(const TControl& Control) {
  return Control.Peer().Widget.data();
}

int TControl::Left() const {
  return WidgetOf(*this)->x();
}
int TControl::Top() const {
  return WidgetOf(*this)->y();
}
int TControl::Width() const {
  return WidgetOf(*this)->width();
}
int TControl::Height() const {
  return WidgetOf(*this)->height();
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  WidgetOf(*this)->setGeometry(ALeft, ATop, AWidth, AHeight);
}

// Qt keeps a widget's own flag apart from the one it inherits from a disabled parent.
bool TControl::Enabled() const {
  return !WidgetOf(*this)->testAttribute(Qt::WA_ForceDisabled);
}

// Disabled with the focus, a control gives it to its window, not to the next control (Qt's way):
// a button that turns itself off when pressed would else hand the key that pressed it to the
// next button (Exit, say), which the same key pressed again would press. Tab moves the focus on
// from the window, as on the platform. The window's own focus counts, also while another window
// is active: a search that ends meanwhile turns its buttons off.
void TControl::SetEnabled(bool Value) {
  QWidget* widget = WidgetOf(*this);
  const QWidget* focus = widget->window()->focusWidget();
  if (!Value && focus != nullptr && (focus == widget || widget->isAncestorOf(focus)) &&
      !widget->isWindow())
    widget->window()->setFocus(Qt::OtherFocusReason);
  widget->setEnabled(Value);
}

void TControl::PlaceOnParent() {
  QWidget* widget = WidgetOf(*this);
  widget->setParent(FParent != nullptr ? WidgetOf(*FParent) : nullptr);
  if (FParent != nullptr) widget->show();
}

void TWinControl::SetLabel(const TLabel& ALabel) {
  QWidget* widget = WidgetOf(*this);
  widget->setAccessibleName(ToQString(ALabel.Caption()));
  auto* label = WidgetOf<QLabel>(ALabel);
  if (label->buddy() == nullptr) label->setBuddy(widget);
}

}  // namespace vcl
