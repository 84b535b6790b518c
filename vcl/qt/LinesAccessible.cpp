/*
 * Presents the lines of a list view to assistive technology as a list with one item per model row.
 * Once the factory is installed, Qt gets the list's interface from it, and the list makes an item
 * when a child is asked for by index, by screen point or by focus. An item holds just the view and
 * a row number and reads its text, place and state from the view at each call. A model reset drops
 * the items made so far.
 */
#include "vcl/qt/LinesAccessible.h"

#include <map>

#include <QAbstractItemModel>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QItemSelectionModel>
#include <QPointer>
#include <QWidget>

#include "vcl/qt/LinesView.h"

namespace vcl {

namespace {

QModelIndex IndexOf(const TLinesView& View, int Row) {
  return View.model()->index(Row, 0);
}

class TLineAccessible : public QAccessibleInterface {
 public:
  TLineAccessible(TLinesView* View, int Row) : FView(View), FRow(Row) {}

  int Row() const { return FRow; }
  const TLinesView* View() const { return FView.data(); }

  // The row is checked against the present count: with 5 lines, rows 0 to 4 are valid and row 5 is
  // not. The view is tested first, as FView turns null when the widget is destroyed.
  bool isValid() const override { return FView != nullptr && FRow < FView->model()->rowCount(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return FView->window()->windowHandle(); }

  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(FView.data());
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  QString text(QAccessible::Text Kind) const override {
    if (Kind != QAccessible::Name) return {};
    return IndexOf(*FView, FRow).data(Qt::DisplayRole).toString();
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    const QRect box = FView->visualRect(IndexOf(*FView, FRow));
    // visualRect answers in the viewport's coordinates, while a reader expects screen coordinates;
    // only the corner needs mapping.
    return {FView->viewport()->mapToGlobal(box.topLeft()), box.size()};
  }

  QAccessible::Role role() const override { return QAccessible::ListItem; }

  QAccessible::State state() const override {
    QAccessible::State state;
    const QModelIndex index = IndexOf(*FView, FRow);
    state.selectable = true;
    state.focusable = true;
    state.selected = FView->selectionModel()->isSelected(index);
    // The view keeps a current line even without the keyboard focus, so both conditions are
    // needed.
    state.focused = FView->hasFocus() && FView->currentIndex() == index;
    // A line scrolled out of view has a rectangle that misses the viewport's, or an empty one.
    state.invisible = !FView->viewport()->rect().intersects(FView->visualRect(index));
    state.offscreen = state.invisible;
    state.disabled = !FView->isEnabled();
    return state;
  }

 private:
  QPointer<TLinesView> FView;
  int FRow;
};

// The items are made as a reader asks for them and kept, each under the id that Qt gave it,
// until the lines are replaced.
class TLinesListAccessible : public QAccessibleWidget {
 public:
  explicit TLinesListAccessible(TLinesView* View) : QAccessibleWidget(View, QAccessible::List) {
    QObject::connect(View->model(), &QAbstractItemModel::modelReset, View, [this] { Forget(); });
  }
  ~TLinesListAccessible() override { Forget(); }

  int childCount() const override { return View()->model()->rowCount(); }

  QAccessibleInterface* child(int Index) const override {
    if (Index < 0 || Index >= childCount()) return nullptr;
    const auto known = FItems.find(Index);
    if (known != FItems.end()) return QAccessible::accessibleInterface(known->second);
    auto* item = new TLineAccessible(View(), Index);
    // Registering hands the item to Qt's cache, which owns it from then on. The map keeps the id
    // alone, so asking for row 3 twice gives the same object.
    FItems.emplace(Index, QAccessible::registerAccessibleInterface(item));
    return item;
  }

  int indexOfChild(const QAccessibleInterface* Child) const override {
    // A null child or another kind of interface fails the cast and yields -1, as does a line of
    // another view.
    const auto* item = dynamic_cast<const TLineAccessible*>(Child);
    return item != nullptr && item->View() == View() ? item->Row() : -1;
  }

  QAccessibleInterface* childAt(int X, int Y) const override {
    // A point below the last line gives an invalid index, hence no child.
    const QModelIndex index = View()->indexAt(View()->viewport()->mapFromGlobal(QPoint(X, Y)));
    return index.isValid() ? child(index.row()) : nullptr;
  }

  QAccessibleInterface* focusChild() const override {
    if (!View()->hasFocus() || !View()->currentIndex().isValid()) return nullptr;
    return child(View()->currentIndex().row());
  }

 private:
  TLinesView* View() const { return static_cast<TLinesView*>(widget()); }

  void Forget() {
    // Deleting by id destroys the item and removes it from Qt's cache; a plain delete would leave
    // the cache pointing at freed memory.
    for (const auto& [row, id] : FItems) QAccessible::deleteAccessibleInterface(id);
    FItems.clear();
  }

  // Mutable because child(), const by Qt's interface, fills it on demand.
  mutable std::map<int, QAccessible::Id> FItems;
};

QAccessibleInterface* MakeAccessible(const QString& ClassName, QObject* Object) {
  // Qt offers the factory the class names along an object's inheritance chain; null leaves other
  // classes to other factories, and the match makes the cast below valid.
  if (ClassName != QLatin1String(TLinesView::staticMetaObject.className())) return nullptr;
  return new TLinesListAccessible(static_cast<TLinesView*>(Object));
}

}  // namespace

void InstallLinesAccessible() {
  QAccessible::installFactory(MakeAccessible);
}

}  // namespace vcl
