// The form's face: the platform's "MS Sans Serif" from its font file where Debian's fonts-wine
// put it, else a small sans face standing in.
#include <gtest/gtest.h>

#include <memory>

#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QString>

#include "vcl/Form.h"
#include "vcl/qt/Peer.h"

namespace {

TEST(Fonts, ThePlatformFaceIsLoadedFromItsFile) {
  if (!QFile::exists("/usr/share/wine/fonts/ms_sans_serif.ttf"))
    GTEST_SKIP() << "fonts-wine is not installed";
  vcl::TForm form(nullptr);
  form.SetFont({"MS Sans Serif", 11});
  const QFontInfo used(vcl::WidgetOf(form)->font());
  EXPECT_EQ(used.family().toStdString(), "MS Sans Serif");
  // The face's 8-point strike: 11 pixels above the baseline and 2 below.
  EXPECT_EQ(QFontMetrics(vcl::WidgetOf(form)->font()).height(), 13);
}

TEST(Fonts, AMissingFaceGivesWayToASmallSansFace) {
  vcl::TForm form(nullptr);
  form.SetFont({"No Such Face 7f3a", 11});
  const QFont font = vcl::WidgetOf(form)->font();
  EXPECT_NE(QFontInfo(font).family().toStdString(), "No Such Face 7f3a");
  EXPECT_LE(QFontMetrics(font).height(), 13);
  // Narrower than the face that the font system itself would put in its place.
  QFont substitute(QStringLiteral("No Such Face 7f3a"));
  substitute.setPixelSize(11);
  const QString caption = QStringLiteral("Containing text:  Case sensitive  Searching in:");
  EXPECT_LT(QFontMetrics(font).horizontalAdvance(caption),
            QFontMetrics(substitute).horizontalAdvance(caption));
  EXPECT_EQ(form.Font().Name, "No Such Face 7f3a");
}

}  // namespace
