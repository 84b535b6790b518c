#include "Drive.h"

#include <QAccessible>
#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include "vcl/qt/Peer.h"

namespace window_testing {

// A check box takes clicks on its box and caption only, so the click goes to the box.
void Click(const vcl::TControl& Control) {
  QWidget* widget = vcl::WidgetOf(Control);
  QPoint where = widget->rect().center();
  if (auto* box = qobject_cast<QCheckBox*>(widget)) {
    QStyleOptionButton option;
    option.initFrom(box);
    where = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
  }
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, where);
}

// One key per character, carrying its text, so that letters beyond ASCII are typed too.
void TypeInto(const vcl::TControl& Control, const std::string& Text) {
  for (const QChar c : QString::fromUtf8(Text.c_str()))
    QTest::sendKeyEvent(QTest::Click, vcl::WidgetOf(Control), Qt::Key_unknown, QString(c),
                        Qt::NoModifier);
}

std::string AccessibleName(const vcl::TControl& Control) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(vcl::WidgetOf(Control));
  return face != nullptr ? face->text(QAccessible::Name).toStdString() : std::string();
}

}  // namespace window_testing
