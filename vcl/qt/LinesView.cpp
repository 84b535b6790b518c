#include "vcl/qt/LinesView.h"

#include <QEvent>
#include <QHeaderView>

namespace vcl {

TLinesView::TLinesView() {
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

void TLinesView::changeEvent(QEvent* Event) {
  QTableView::changeEvent(Event);
  if (Event->type() == QEvent::FontChange) FitRowsToFont();
}

void TLinesView::FitRowsToFont() {
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height());
}

}  // namespace vcl
