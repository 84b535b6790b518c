#include "vcl/Button.h"

#include <exception>

#include <QKeyEvent>
#include <QPushButton>

#include "rtl/internal/SyncQueue.h"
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
  // What the handler lets escape goes to the last-resort handler, as what a worker carries out of
  // its Execute does: it cannot pass through the toolkit's own frames that delivered the click.
  try {
    if (FOnClick) FOnClick(this);
  } catch (...) {
    rtl::PostUnhandledException(std::current_exception());
  }
}

}  // namespace vcl
