// The finder window as the user sees it: its caption, fixed size and place, every caption fitting
// its box in the face actually used (and in the stand-in face) and drawn at the screen's pixel
// density, the names that assistive technology reads, and the order in which Tab visits the
// controls. Run at a scale factor of 1 and of 2 (a screen of high density).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include "Drive.h"
#include "EventLoop.h"
#include "FindFormDriver.h"
#include "finder/FinderFormLayout.h"
#include "vcl/qt/Fonts.h"
#include "vcl/qt/Peer.h"

namespace {

using finder::FindFormLayout;
using finder::TFindForm;
using finder_testing::ShownFindForm;
using window_testing::AccessibleName;

class FindFormLook : public ::testing::Test {
 protected:
  const vcl::TControl& ControlOf(const vcl::TControlRow<TFindForm>& Row) const {
    return *std::visit([&](auto field) -> const vcl::TControl* { return form.get()->*field; },
                       Row.Field);
  }

  // How much of a caption's width the control leaves unshown: 0 when it fits.
  static int Overflow(QWidget* Widget, const QString& Caption) {
    const int text = Widget->fontMetrics().horizontalAdvance(Caption);
    if (auto* button = qobject_cast<QPushButton*>(Widget)) {
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = Caption;
      const QRect room =
          button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
      return std::max(0, text - room.width());
    }
    if (auto* box = qobject_cast<QCheckBox*>(Widget)) {
      QStyleOptionButton option;
      option.initFrom(box);
      option.text = Caption;
      const QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
      return std::max(0, text - room.width());
    }
    return std::max(0, text - Widget->width());
  }

  // Every row's caption against the row's own box, in the given face.
  void ExpectEveryCaptionFits(const QFont& Face) {
    for (const vcl::TControlRow<TFindForm>& row : FindFormLayout.Controls) {
      const vcl::TControlDescription& described = row.Description;
      if (described.Caption.empty()) continue;
      QWidget* widget = vcl::WidgetOf(ControlOf(row));
      widget->setFont(Face);
      // The box that the layout gave, whatever a label that sizes itself made of it.
      widget->resize(described.Width, described.Height);
      const QString caption = QString::fromUtf8(described.Caption.data(), described.Caption.size());
      EXPECT_EQ(Overflow(widget, caption), 0)
          << described.Name << " in " << QFontInfo(Face).family().toStdString();
      EXPECT_LE(QFontMetrics(Face).height(), described.Height) << described.Name;
    }
  }

  std::unique_ptr<TFindForm> form = ShownFindForm();
};

TEST_F(FindFormLook, TheWindowHasItsCaptionAFixedSizeAndItsPlace) {
  QWidget* window = vcl::WidgetOf(*form);
  EXPECT_EQ(window->windowTitle().toStdString(), "Korvane File Finder Component Example");
  EXPECT_EQ(window->size(), QSize(626, 461));
  EXPECT_EQ(window->minimumSize(), QSize(626, 461));
  EXPECT_EQ(window->maximumSize(), QSize(626, 461));
  EXPECT_EQ(window->pos(), QPoint(218, 196));
}

TEST_F(FindFormLook, EveryCaptionFitsItsBoxInTheFaceUsed) {
  const QFont face = vcl::WidgetOf(*form)->font();
  ExpectEveryCaptionFits(face);
}

TEST_F(FindFormLook, EveryCaptionFitsItsBoxInTheStandInFace) {
  ExpectEveryCaptionFits(vcl::StandInFont(FindFormLayout.FontHeight));
}

// The rows of device pixels that hold a dark pixel, from the first to the last.
int InkHeight(const QImage& Image) {
  int first = -1;
  int last = -1;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      if (qGray(Image.pixel(x, y)) < 96) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  return first < 0 ? 0 : last - first + 1;
}

// A face that cannot scale draws its glyphs at their own size, however dense the screen: the
// window would double around text that stays small and falls apart.
TEST_F(FindFormLook, EveryLabelIsDrawnAtTheScreensPixelDensity) {
  const qreal ratio = vcl::WidgetOf(*form)->devicePixelRatioF();
  for (const vcl::TControlRow<TFindForm>& row : FindFormLayout.Controls) {
    auto* label = qobject_cast<QLabel*>(vcl::WidgetOf(ControlOf(row)));
    if (label == nullptr || label->text().isEmpty()) continue;
    const QImage drawn = label->grab().toImage();
    const int expected =
        qRound(label->fontMetrics().tightBoundingRect(label->text()).height() * ratio);
    EXPECT_NEAR(InkHeight(drawn), expected, ratio + 1) << row.Description.Name << " at " << ratio;
  }
}

TEST_F(FindFormLook, EveryControlHasTheNameAUserWouldCallItBy) {
  struct TNamed {
    const vcl::TControl* Control;
    const char* Name;
  };
  const TNamed named[] = {
      {form->ListBoxResults, "Results:"},
      {form->ButtonStart, "Start"},
      {form->ButtonStop, "Stop"},
      {form->ButtonNarrow, "Narrow new search on found files"},
      {form->ButtonPause, "Pause"},
      {form->ButtonContinue, "Continue"},
      {form->ButtonExit, "Exit"},
      {form->EditDrives, "Drives:"},
      {form->EditMask, "Filemask:"},
      {form->EditText, "Text:"},
      {form->CheckBoxCase, "Case Sensitive Search"},
      {form->ListBoxPaths, "Paths to search:"},
      {form->EditPaths, "Paths to search:"},
      {form->ListBoxFiles, "Files to search:"},
      {form->EditFiles, "Files to search:"},
      {form->ButtonAddFiles, "Add"},
      {form->ButtonClearFiles, "Clear"},
      {form->ButtonAddPaths, "Add"},
      {form->ButtonClearPaths, "Clear"},
      {form->LabelDirectory, "Searching in:"},
  };
  for (const TNamed& control : named)
    EXPECT_EQ(AccessibleName(*control.Control), control.Name) << control.Control->Name();
  form->KvnFind1ChangeDirectory(nullptr, "C:\\tmp");
  EXPECT_EQ(AccessibleName(*form->LabelDirectory), "Searching in: C:\\tmp");
}

TEST_F(FindFormLook, TabVisitsTheUsableControlsInTabOrderThePanelLast) {
  QWidget* window = vcl::WidgetOf(*form);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  EXPECT_EQ(QApplication::focusWidget(), vcl::WidgetOf(*form->ListBoxResults));

  std::vector<std::string> visited;
  for (int step = 0; step < 17; ++step) {
    std::string name = "?";
    for (const vcl::TControlRow<TFindForm>& row : FindFormLayout.Controls)
      if (vcl::WidgetOf(ControlOf(row)) == QApplication::focusWidget())
        name = std::string(row.Description.Name);
    visited.push_back(name);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  // Stop, Pause and Continue are off at start and take no focus.
  EXPECT_EQ(visited,
            (std::vector<std::string>{"ListBoxResults", "ButtonStart", "ButtonNarrow", "ButtonExit",
                                      "EditDrives", "EditMask", "EditText", "CheckBoxCase",
                                      "ListBoxPaths", "EditPaths", "ListBoxFiles", "EditFiles",
                                      "ButtonAddFiles", "ButtonClearFiles", "ButtonAddPaths",
                                      "ButtonClearPaths", "ListBoxResults"}));
}

// Space and Enter press the focused button. The buttons that turn themselves off when pressed
// leave the focus with the window, so that the same key pressed again presses nothing (it would
// else press whichever button the focus moved on to: Exit after Pause, Narrow after Start) until
// Tab moves the focus on.
TEST_F(FindFormLook, KeysPressTheFocusedButtonAndNothingOnceItHasTurnedItselfOff) {
  QWidget* window = vcl::WidgetOf(*form);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  form->EditDrives->SetText("");  // A search that walks nothing, still under way until served.
  for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
    SCOPED_TRACE(key == Qt::Key_Space ? "Space" : "Enter");
    const struct {
      vcl::TButton* Button;
      const char* State;
    } presses[] = {{form->ButtonStart, "searching"},
                   {form->ButtonPause, "paused"},
                   {form->ButtonContinue, "searching"},
                   {form->ButtonStop, "idle"}};
    for (const auto& press : presses) {
      SCOPED_TRACE(press.Button->Caption());
      vcl::WidgetOf(*press.Button)->setFocus();
      QTest::keyClick(QApplication::focusWidget(), key);
      EXPECT_EQ(finder_testing::StateOf(*form), press.State);
      EXPECT_EQ(QApplication::focusWidget(), window);
      QTest::keyClick(QApplication::focusWidget(), key);
      EXPECT_EQ(finder_testing::StateOf(*form), press.State);
      EXPECT_TRUE(form->Visible());
    }
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), vcl::WidgetOf(*form->ListBoxResults));
}

TEST_F(FindFormLook, AButtonTurnedOffWhileAnotherWindowIsActiveLeavesTheFocusWithTheWindow) {
  QWidget* window = vcl::WidgetOf(*form);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  form->EditDrives->SetText("");  // A search that walks nothing, still under way until served.
  vcl::WidgetOf(*form->ButtonStart)->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  ASSERT_EQ(finder_testing::StateOf(*form), "searching");
  vcl::WidgetOf(*form->ButtonPause)->setFocus();
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  // The search ends meanwhile, and turns Pause off.
  ASSERT_TRUE(window_testing::RunUntil([&] { return finder_testing::StateOf(*form) == "idle"; }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  EXPECT_EQ(QApplication::focusWidget(), window);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_TRUE(form->Visible());
}

}  // namespace
