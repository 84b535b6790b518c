// The list box keeps every line's bytes: a file name that is not valid UTF-8 is shown as well as
// it can be, and reads back unchanged, so that it still names its file. A screen reader reads it
// as a list of its lines. On screen, lines added out of sight below the last one shown redraw
// only the scroll bar.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAccessible>
#include <QScrollBar>

#include "EventLoop.h"
#include "PaintCounter.h"
#include "vcl/Form.h"
#include "vcl/ListBox.h"
#include "vcl/qt/FramePacer.h"
#include "vcl/qt/Peer.h"

namespace {

using Lines = std::vector<std::string>;
using window_testing::RunFor;
using window_testing::RunUntil;
using window_testing::TPaintCounter;

// Leaves the form unshown: these tests read the lines, the view's model and its accessible items,
// none of which needs painting.
class ListBox : public ::testing::Test {
 protected:
  ListBox() {
    list->SetParent(form.get());
    list->SetBounds(0, 0, 200, 100);
  }

  // Reads what the view is given to draw, as opposed to Items(), which returns the stored bytes.
  QString Shown(int Row) const {
    const QAbstractItemModel* model = vcl::WidgetOf<QAbstractItemView>(*list)->model();
    return model->data(model->index(Row, 0), Qt::DisplayRole).toString();
  }

  std::unique_ptr<vcl::TForm> form = std::make_unique<vcl::TForm>(nullptr);
  vcl::TListBox* list = new vcl::TListBox(form.get());
};

// Shown: the text on screen, with every undecodable stretch left out; Lossy: there is one.
struct TLineCase {
  const char* What;
  std::string Bytes;
  QString Shown;
  bool Lossy;
};

// C0 AF is a two-byte form of "/" that UTF-8 forbids, and E2 82 is a three-byte sequence without
// its last byte. The overlong literal is split because "b" is a hex digit and would join the
// escape before it.
const TLineCase kLines[] = {
    {"ascii", "C:\\tmp\\a.txt", u"C:\\tmp\\a.txt"_qs, false},
    {"utf-8", "C:\\caf\xC3\xA9.txt", u"C:\\caf\u00E9.txt"_qs, false},
    {"latin-1 byte", "C:\\caf\xE9.txt", u"C:\\caf.txt"_qs, true},
    {"lone continuation", "\x80x", u"x"_qs, true},
    {"overlong slash",
     "a\xC0\xAF"
     "b",
     u"ab"_qs, true},
    {"sequence cut at the end", "x\xE2\x82", u"x"_qs, true},
    {"empty", "", u""_qs, false},
    {"blanks", "  ", u"  "_qs, false},
};

TEST_F(ListBox, LinesReadBackAsTheirBytesAndShowDecoded) {
  for (const TLineCase& line : kLines) list->AddItem(line.Bytes);
  // Stops the test on a wrong count, since the loop uses the list's rows as indexes into kLines.
  ASSERT_EQ(list->Count(), static_cast<int>(std::size(kLines)));
  for (int row = 0; row < list->Count(); ++row) {
    const TLineCase& line = kLines[row];
    EXPECT_EQ(list->Items()[static_cast<std::size_t>(row)], line.Bytes) << line.What;
    QString shown = Shown(row);
    // Asked before remove(), which edits shown in place. How many replacement characters stand for
    // a bad stretch is left open: "a", one or more of them, then "b" all reduce to "ab".
    EXPECT_EQ(shown.contains(QChar::ReplacementCharacter), line.Lossy) << line.What;
    EXPECT_EQ(shown.remove(QChar::ReplacementCharacter), line.Shown) << line.What;
  }
}

TEST_F(ListBox, LinesStayInTheOrderAddedWithRepeats) {
  // Sorting, dropping repeats or ignoring case would each change this sequence.
  for (const char* line : {"b", "a", "b", "A"}) list->AddItem(line);
  EXPECT_EQ(list->Items(), (Lines{"b", "a", "b", "A"}));
}

TEST_F(ListBox, SetItemsReplacesEveryLineWithACopy) {
  auto* other = new vcl::TListBox(form.get());
  other->AddItem("old");
  // FF cannot occur in UTF-8, so a copy made through the displayed text would lose this byte.
  list->AddItem("x\xFF");
  list->AddItem("y");
  other->SetItems(list->Items());
  // Emptying the source shows that the other list holds lines of its own.
  list->Clear();
  EXPECT_EQ(other->Items(), (Lines{"x\xFF", "y"}));
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(vcl::WidgetOf<QAbstractItemView>(*other)->model()->rowCount(), 2);
}

TEST_F(ListBox, SetItemsFromItselfKeepsItsLines) {
  list->AddItem("a");
  list->AddItem("b");
  // The argument comes from the list being replaced, so its lines must not be lost before they
  // have been taken over.
  list->SetItems(list->Items());
  EXPECT_EQ(list->Items(), (Lines{"a", "b"}));
}

TEST_F(ListBox, TheViewFollowsEveryChange) {
  // Fetched once and used after each change, so the list has to update this model rather than put
  // a new one in its place.
  const QAbstractItemModel* model = vcl::WidgetOf<QAbstractItemView>(*list)->model();
  list->AddItem("one");
  list->AddItem("two");
  EXPECT_EQ(model->rowCount(), 2);
  EXPECT_EQ(Shown(1), u"two"_qs);
  list->Clear();
  EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(ListBox, AScreenReaderReadsAListOfTheLinesWithNoRowHeaders) {
  const Lines lines = {"C:\\a.txt", "C:\\caf\xC3\xA9.txt", ""};
  for (const std::string& line : lines) list->AddItem(line);
  auto* view = vcl::WidgetOf<QAbstractItemView>(*list);
  // Qt keeps this interface and those of the children, so the test does not delete them.
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->role(), QAccessible::List);
  // Without a table interface there are no header cells among the children, and a child's index is
  // its row.
  EXPECT_EQ(face->tableInterface(), nullptr);
  ASSERT_EQ(face->childCount(), 3);
  std::vector<QAccessible::Id> ids;
  for (int row = 0; row < 3; ++row) {
    QAccessibleInterface* item = face->child(row);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->text(QAccessible::Name).toStdString(), lines[static_cast<std::size_t>(row)]);
    EXPECT_EQ(item->parent(), face);
    EXPECT_EQ(face->indexOfChild(item), row);
    EXPECT_EQ(face->child(row), item) << "asked again, the same item";
    // Kept to find out later whether the same items live on: they must survive an added line but
    // not a replaced list.
    ids.push_back(QAccessible::uniqueId(item));
  }
  EXPECT_EQ(face->child(3), nullptr);

  view->setCurrentIndex(view->model()->index(1, 0));
  EXPECT_TRUE(face->child(1)->state().selected);
  EXPECT_FALSE(face->child(0)->state().selected);

  list->AddItem("C:\\d.txt");
  ASSERT_EQ(face->childCount(), 4);
  EXPECT_EQ(face->child(3)->text(QAccessible::Name), u"C:\\d.txt"_qs);
  EXPECT_EQ(QAccessible::uniqueId(face->child(0)), ids[0]) << "adding a line keeps the others";

  list->SetItems({"other"});
  EXPECT_EQ(face->childCount(), 1);
  // Row 0 exists again after SetItems, but as a new item; the old ids must lead nowhere, not to
  // the new line.
  for (const QAccessible::Id id : ids)
    EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr) << "replaced lines are gone";
  EXPECT_EQ(face->child(0)->text(QAccessible::Name), u"other"_qs);
}

// Puts the same list on screen and waits out the first paints, so that a counter made in a test
// starts from a quiet view.
class ShownListBox : public ListBox {
 protected:
  ShownListBox() {
    form->SetClientSize(220, 120);
    form->Show();
    Settle();
  }

  // Runs the loop until every change so far has had its frame.
  static void Settle() { RunFor(3 * vcl::kFrame); }

  QAbstractItemView* View() const { return vcl::WidgetOf<QAbstractItemView>(*list); }

  void AddLines(int Count) {
    for (int i = 0; i < Count; ++i) {
      list->AddItem("C:\\found\\" + std::to_string(list->Count()));
      // A frame after each line gives each its own chance to be painted; added together, several
      // could share one paint.
      RunFor(vcl::kFrame);
    }
  }
};

TEST_F(ShownListBox, LinesAddedOutOfSightRedrawOnlyTheScrollBar) {
  // Watches the viewport, which holds the rows. The scroll bar is a widget of its own, so its
  // repaints are not counted.
  const TPaintCounter rows(View()->viewport());
  AddLines(3);
  EXPECT_GT(rows.Count(), 0) << "lines added in sight are drawn";

  // A full view: each line added from here on goes below the last one shown.
  const auto full = [&] {
    // Valid once a row covers the lowest pixel line of the viewport.
    return View()->indexAt(QPoint(1, View()->viewport()->height() - 1)).isValid();
  };
  // The bound of 100 ends the loop if the view never fills, and the assertion after it then
  // reports that.
  for (int added = 0; added < 100 && !full(); ++added) AddLines(1);
  ASSERT_TRUE(full());
  // One line beyond a full view comes before the baseline, so that drawing caused by the first
  // overflow is not counted against the five lines below.
  AddLines(1);
  Settle();
  const int rowsDrawn = rows.Count();
  const int scrollRange = View()->verticalScrollBar()->maximum();
  AddLines(5);
  Settle();
  EXPECT_EQ(rows.Count(), rowsDrawn);
  // The range grows by one step a line, which also proves that the view took in the five lines it
  // did not draw.
  EXPECT_EQ(View()->verticalScrollBar()->maximum(), scrollRange + 5);

  // Shows that the counter still sees paints, so the unchanged count above is not that of a view
  // that stopped drawing.
  list->Clear();
  EXPECT_TRUE(RunUntil([&] { return rows.Count() > rowsDrawn; }, std::chrono::seconds(1)))
      << "emptying the list is drawn";
}

}  // namespace
