/*
 * Resolves each control to its widget through WidgetOf, then sends that widget synthetic Qt Test
 * events or queries its accessible interface. The events are delivered synchronously, so the
 * widget has handled them when the call returns.
 */
#include "Drive.h"

#include <QAccessible>
#include <QTest>

#include "vcl/qt/Peer.h"

namespace window_testing {

void Click(const vcl::TControl& Control) {
  // In the widget's own coordinates: 100 by 20 pixels gives 49, 9.
  Click(Control, vcl::WidgetOf(Control)->rect().center());
}

void Click(const vcl::TControl& Control, QPoint Where) {
  QTest::mouseClick(vcl::WidgetOf(Control), Qt::LeftButton, Qt::NoModifier, Where);
}

// One key per character, carrying its text, so that letters beyond ASCII are typed too.
void TypeInto(const vcl::TControl& Control, const std::string& Text) {
  for (const QChar c : QString::fromUtf8(Text.c_str()))
    QTest::sendKeyEvent(QTest::Click, vcl::WidgetOf(Control), Qt::Key_unknown, QString(c),
                        Qt::NoModifier);
}

std::string AccessibleName(const vcl::TControl& Control) {
  // Qt owns the interface, so it is not deleted here.
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(vcl::WidgetOf(Control));
  return face != nullptr ? face->text(QAccessible::Name).toStdString() : std::string();
}

}  // namespace window_testing
