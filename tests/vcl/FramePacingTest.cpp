// What only the eye takes in follows at most once a frame and always catches up: a fixed label
// hands its caption to its widget, and a form paints, at most once a frame however often they
// change, and show the last change once the loop has run. What a program reads back (a caption,
// a size) is there at once.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>

#include "Drive.h"
#include "EventLoop.h"
#include "PaintCounter.h"
#include "vcl/Button.h"
#include "vcl/Form.h"
#include "vcl/Label.h"
#include "vcl/qt/FramePacer.h"
#include "vcl/qt/Peer.h"
#include "vcl/qt/Text.h"

namespace {

using namespace std::chrono_literals;
using vcl::kFrame;
using window_testing::AccessibleName;
using window_testing::RunFor;
using window_testing::RunUntil;
using window_testing::TPaintCounter;

// Long enough for several frames to end while the changes keep coming.
constexpr std::chrono::milliseconds kChanging = 120ms;

class FramePacing : public ::testing::Test {
 protected:
  FramePacing() {
    form->SetClientSize(300, 100);
    form->SetFont({"MS Sans Serif", 11});
    label->SetParent(form.get());
    label->SetAutoSize(false);
    label->SetBounds(10, 10, 280, 13);
    button->SetParent(form.get());
    button->SetBounds(10, 40, 150, 25);
    form->Show();
    RunFor(3 * kFrame);
  }

  // Calls Change(i) for i = 0, 1, ... with a round of events after each, for kChanging; returns
  // the number of changes.
  template <class TChange>
  int ChangeEveryRound(TChange Change) {
    QElapsedTimer clock;
    clock.start();
    int changes = 0;
    while (clock.elapsed() < kChanging.count()) {
      Change(changes++);
      QCoreApplication::processEvents();
    }
    elapsed = std::chrono::milliseconds(clock.elapsed());
    return changes;
  }

  // The most updates that pacing allows over the last ChangeEveryRound: one at its start, one at
  // the end of each frame that passed, one for a frame cut short.
  long FramesAllowed() const { return elapsed / kFrame + 2; }

  QLabel* LabelWidget() const { return vcl::WidgetOf<QLabel>(*label); }

  std::unique_ptr<vcl::TForm> form = std::make_unique<vcl::TForm>(nullptr);
  vcl::TLabel* label = new vcl::TLabel(form.get());
  vcl::TButton* button = new vcl::TButton(form.get());
  std::chrono::milliseconds elapsed{};
};

std::string DirectoryCaption(int Index) {
  return "Searching in: C:\\dir" + std::to_string(Index);
}

TEST_F(FramePacing, ACaptionReadsBackAtOnceAndReachesTheWidgetAtMostOnceAFrame) {
  int misread = 0;
  int shownChanges = 0;
  QString shown = LabelWidget()->text();
  const int changes = ChangeEveryRound([&](int Index) {
    label->SetCaption(DirectoryCaption(Index));
    if (label->Caption() != DirectoryCaption(Index)) ++misread;
    if (LabelWidget()->text() != shown) {
      shown = LabelWidget()->text();
      ++shownChanges;
    }
  });
  ASSERT_GT(changes, 2 * FramesAllowed()) << "too few rounds to tell pacing from none";
  EXPECT_EQ(misread, 0);
  EXPECT_GE(shownChanges, 1);
  EXPECT_LE(shownChanges, FramesAllowed()) << "of " << changes << " captions";

  const QString last = vcl::ToQString(DirectoryCaption(changes - 1));
  EXPECT_TRUE(RunUntil([&] { return LabelWidget()->text() == last; }, 1s));
  EXPECT_EQ(AccessibleName(*label), last.toStdString());
}

TEST_F(FramePacing, ACaptionReadsBackAsItsBytes) {
  const std::string caption = "Searching in: C:\\caf\xE9\\\xFF";
  label->SetCaption(caption);
  EXPECT_EQ(label->Caption(), caption);
  RunFor(2 * kFrame);
  EXPECT_EQ(label->Caption(), caption);
}

TEST_F(FramePacing, ALabelThatStartsToSizeItselfTakesItsPendingCaptionAtOnce) {
  const std::string caption =
      "A caption far wider than the two hundred and eighty pixels of its box";
  label->SetCaption("x");
  label->SetCaption(caption);
  ASSERT_NE(LabelWidget()->text().toStdString(), caption) << "the caption should be pending";
  label->SetAutoSize(true);
  EXPECT_EQ(LabelWidget()->text().toStdString(), caption);
  EXPECT_GE(label->Width(),
            LabelWidget()->fontMetrics().horizontalAdvance(vcl::ToQString(caption)));
}

TEST_F(FramePacing, AFormPaintsAtMostOnceAFrameAndPaintsTheLastChange) {
  const TPaintCounter paints(vcl::WidgetOf(*button));
  // The paints made before the last change: the round after it may already paint it.
  int paintedBeforeLastChange = 0;
  const int changes = ChangeEveryRound([&](int Index) {
    button->SetCaption("Press " + std::to_string(Index));
    paintedBeforeLastChange = paints.Count();
  });
  ASSERT_GT(changes, 2 * FramesAllowed()) << "too few rounds to tell pacing from none";
  const int paintedWhileChanging = paints.Count();
  EXPECT_GE(paintedWhileChanging, 1);
  EXPECT_LE(paintedWhileChanging, FramesAllowed()) << "of " << changes << " changes";

  EXPECT_TRUE(RunUntil([&] { return paints.Count() > paintedBeforeLastChange; }, 1s))
      << "the last change was never painted";
  // Once caught up, a single change far from the last paint is painted too.
  RunFor(2 * kFrame);
  const int settled = paints.Count();
  button->SetCaption("Once more");
  EXPECT_TRUE(RunUntil([&] { return paints.Count() > settled; }, 1s));
}

}  // namespace
