// The view of a list box's lines: a table of one column without headers or grid, one line per
// row at the height of the font, so that it looks and acts like the platform's list box. (A table
// rather than QListView: QListView lays out every row again whenever rows are added, which takes
// tens of milliseconds per round of events at a million lines; a table of fixed-height rows does
// not.)
#pragma once

#include <QTableView>

namespace vcl {

class TLinesView : public QTableView {
 public:
  TLinesView();

 protected:
  void changeEvent(QEvent* Event) override;

 private:
  void FitRowsToFont();
};

}  // namespace vcl
