/*
 * Switches the application to Qt's Windows style with a fixed palette; if Qt cannot create that
 * style, the palette is left alone too.
 */
#include "vcl/qt/Look.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace vcl {

static QPalette ClassicPalette() {
  const QColor face(192, 192, 192);
  const QColor shadow(128, 128, 128);
  // In order: window text, button, light, dark, mid, text, bright text, base, window.
  QPalette palette(Qt::black, face, Qt::white, shadow, QColor(160, 160, 160), Qt::black, Qt::white,
                   Qt::white, face);
  palette.setColor(QPalette::Midlight, QColor(223, 223, 223));
  palette.setColor(QPalette::Shadow, Qt::black);
  palette.setColor(QPalette::Highlight, QColor(0, 0, 128));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, shadow);
  // A disabled field loses its white and takes the grey of the face around it.
  palette.setColor(QPalette::Disabled, QPalette::Base, face);
  return palette;
}

void UseClassicLook() {
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows"))) {
    // The application takes ownership of the style, so nothing here deletes it.
    QApplication::setStyle(style);
    QApplication::setPalette(ClassicPalette());
  }
}

}  // namespace vcl
