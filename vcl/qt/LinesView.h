// The view of a list box's lines: a table of one column without headers or grid, one line per
// row at the height of the font, so that it looks and acts like the platform's list box. (A table
// rather than QListView: QListView lays out every row again whenever rows are added, which takes
// tens of milliseconds per round of events at a million lines; a table of fixed-height rows does
// not.)
//
// Like the platform's list box, it repaints nothing but its scroll bar for lines added out of
// sight below the last one shown. Qt's item views repaint every row they show after any rows are
// added, and a search that adds a result now and then would have the shown rows shaped and drawn
// again once a frame for as long as it runs.
//
// Assistive technology reads it as a list of lines (LinesAccessible.h), which it finds by the
// class's own name.
#pragma once

#include <QTableView>

namespace vcl {

class TLinesView : public QTableView {
  Q_OBJECT

 public:
  TLinesView();

  void doItemsLayout() override;
  void reset() override;

 protected:
  void changeEvent(QEvent* Event) override;
  void rowsInserted(const QModelIndex& Parent, int First, int Last) override;
  void rowsAboutToBeRemoved(const QModelIndex& Parent, int First, int Last) override;

 private:
  void FitRowsToFont();

  // Since the last layout: rows were added, all of them out of sight; something else changed.
  bool FAddedOutOfSight = false;
  bool FChangedInSight = true;
};

}  // namespace vcl
