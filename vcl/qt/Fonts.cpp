#include "vcl/qt/Fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>

#include "vcl/qt/Text.h"

namespace vcl {

void LoadPlatformFonts() {
  for (const char* path : {"/usr/share/wine/fonts/ms_sans_serif.ttf",
                           "/usr/share/fonts/truetype/wine/ms_sans_serif.ttf"}) {
    if (QFile::exists(path)) {
      QFontDatabase::addApplicationFont(path);
      return;
    }
  }
}

// A face of bitmaps only, as the platform's is, has glyphs of a few pixel sizes: on a screen of
// more device pixels to the pixel, Qt draws them at their own size with the spacing scaled, and
// the text falls apart while the window grows around it. A face of outlines scales with it.
QFont ResolveFont(const TFont& Font) {
  const QString family = ToQString(Font.Name);
  const bool dense = qGuiApp != nullptr && qGuiApp->devicePixelRatio() > 1;
  if (!QFontDatabase::hasFamily(family) || (dense && !QFontDatabase::isScalable(family)))
    return StandInFont(Font.Height);
  QFont font(family);
  font.setPixelSize(Font.Height);
  return font;
}

// Common sans faces are wider than the platform's; one pixel smaller and a little condensed, they
// fit the captions into boxes measured for it.
QFont StandInFont(int Height) {
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(Height - 1);
  font.setStretch(QFont::SemiCondensed);
  return font;
}

}  // namespace vcl
