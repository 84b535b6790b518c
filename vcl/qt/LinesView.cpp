/*
 * Sorts what happened since the last layout into rows added below the visible part and everything
 * else, and lets the next layout do only as much as that needs. The change handlers set two flags;
 * doItemsLayout reads and clears them. Any change in sight outweighs additions out of sight.
 */
#include "vcl/qt/LinesView.h"

#include <QEvent>
#include <QHeaderView>

#include "vcl/qt/LinesAccessible.h"

namespace vcl {

TLinesView::TLinesView() {
  static const bool accessible = (InstallLinesAccessible(), true);
  (void)accessible;
  horizontalHeader()->hide();
  horizontalHeader()->setStretchLastSection(true);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setShowGrid(false);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab leaves the list for the next control, as it does from the platform's list box.
  setTabKeyNavigation(false);
  FitRowsToFont();
}

void TLinesView::doItemsLayout() {
  // With neither flag set, the layout was asked for some other reason and runs in full.
  if (FAddedOutOfSight && !FChangedInSight) {
    updateGeometries();
  } else {
    QTableView::doItemsLayout();
  }
  FAddedOutOfSight = false;
  FChangedInSight = false;
}

void TLinesView::reset() {
  FChangedInSight = true;
  QTableView::reset();
}

void TLinesView::changeEvent(QEvent* Event) {
  QTableView::changeEvent(Event);
  if (Event->type() == QEvent::FontChange) {
    FChangedInSight = true;
    FitRowsToFont();
  }
}

void TLinesView::rowsInserted(const QModelIndex& Parent, int First, int Last) {
  // Every row has the same height, so where a row is takes no search through the rows.
  const QHeaderView* rows = verticalHeader();
  // With rows 16 high, no scroll offset and a viewport of 160, row 10 starts at 160 and is out of
  // sight; row 9 starts at 144 and is not.
  if (First * rows->defaultSectionSize() - rows->offset() >= viewport()->height()) {
    FAddedOutOfSight = true;
  } else {
    FChangedInSight = true;
  }
  QTableView::rowsInserted(Parent, First, Last);
}

void TLinesView::rowsAboutToBeRemoved(const QModelIndex& Parent, int First, int Last) {
  FChangedInSight = true;
  QTableView::rowsAboutToBeRemoved(Parent, First, Last);
}

void TLinesView::FitRowsToFont() {
  // The style's minimum could exceed a small font's height, so it is lowered first.
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height());
}

}  // namespace vcl
