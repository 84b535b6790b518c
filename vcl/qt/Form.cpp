#include "vcl/Form.h"

#include <QCloseEvent>
#include <QWidget>

#include "vcl/Application.h"
#include "vcl/TabOrder.h"
#include "vcl/qt/Fonts.h"
#include "vcl/qt/FramePacer.h"
#include "vcl/qt/Peer.h"
#include "vcl/qt/Text.h"

namespace vcl {

namespace {

// Closing the main form, by Close or from the title bar, ends the application's loop.
//
// The form paints at most once a frame. Qt paints a window on the round of events after any
// change, and a search changes the window (a caption, a result line) on nearly every round, each
// time while its worker waits for the main thread. A paint asked for within a frame of the last
// waits for the frame's end and then takes in every change since; a repaint() waits too.
class TFormWidget : public QWidget {
 public:
  explicit TFormWidget(const TForm* AForm) : FForm(AForm) {}

 protected:
  bool event(QEvent* Event) override {
    if (Event->type() != QEvent::UpdateRequest) return QWidget::event(Event);
    FPaintPacer.Request();
    return true;
  }

  void closeEvent(QCloseEvent* Event) override {
    QWidget::closeEvent(Event);
    if (Application != nullptr && Application->MainForm() == FForm) Application->Terminate();
  }

 private:
  void Paint() {
    QEvent request(QEvent::UpdateRequest);
    QWidget::event(&request);
  }

  const TForm* FForm;
  TFramePacer FPaintPacer{[this] { Paint(); }};
};

}  // namespace

TForm::TForm(rtl::TComponent* AOwner) : TWinControl(AOwner, MakePeer(new TFormWidget(this))) {}

TForm::~TForm() {
  DestroyComponents();
}

std::string TForm::Caption() const {
  return FromQString(WidgetOf(*this)->windowTitle());
}

void TForm::SetCaption(const std::string& Value) {
  WidgetOf(*this)->setWindowTitle(ToQString(Value));
}

int TForm::ClientWidth() const {
  return WidgetOf(*this)->width();
}
int TForm::ClientHeight() const {
  return WidgetOf(*this)->height();
}

void TForm::SetClientSize(int AWidth, int AHeight) {
  WidgetOf(*this)->setFixedSize(AWidth, AHeight);
}

void TForm::SetPosition(int ALeft, int ATop) {
  WidgetOf(*this)->move(ALeft, ATop);
}

void TForm::SetFont(const TFont& Value) {
  FFont = Value;
  WidgetOf(*this)->setFont(ResolveFont(Value));
}

void TForm::UpdateTabOrder() {
  QWidget* previous = nullptr;
  for (TWinControl* control : TabChain(*this)) {
    QWidget* widget = WidgetOf(*control);
    if (previous != nullptr) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
}

void TForm::Show() {
  WidgetOf(*this)->show();
}

bool TForm::Visible() const {
  return WidgetOf(*this)->isVisible();
}

void TForm::Close() {
  WidgetOf(*this)->close();
}

void TForm::DoCreate() {
  if (FOnCreate) FOnCreate(this);
}

}  // namespace vcl
