#include "vcl/Button.h"

#include <QKeyEvent>
#include <QPushButton>

#include "vcl/qt/Peer.h"
#include "vcl/qt/Text.h"

namespace vcl {

namespace {

// Enter presses the focused button as Space does, as the platform's buttons are pressed; Qt's do
// so only in a dialog.
class TPushButton : public QPushButton {
 protected:
  void keyPressEvent(QKeyEvent* Event) override {
    const bool enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    if (enter && (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      click();
      return;
    }
    QPushButton::keyPressEvent(Event);
  }
};

}  // namespace

TButton::TButton(rtl::TComponent* AOwner) : TWinControl(AOwner, MakePeer(new TPushButton)) {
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
