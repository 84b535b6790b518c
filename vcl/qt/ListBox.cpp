#include "vcl/ListBox.h"

#include <QListView>
#include <utility>

#include "vcl/qt/LinesModel.h"
#include "vcl/qt/Peer.h"

namespace vcl {

// The model is the view's child, so it lives exactly as long as the view.
static QListView* MakeListView() {
  auto* view = new QListView;
  auto* model = new TLinesModel;
  model->setParent(view);
  view->setModel(model);
  // Every line has the height of the first, which keeps a million lines quick to lay out.
  view->setUniformItemSizes(true);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setTextElideMode(Qt::ElideNone);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return view;
}

static TLinesModel& ModelOf(const TListBox& ListBox) {
  return *static_cast<TLinesModel*>(WidgetOf<QListView>(ListBox)->model());
}

TListBox::TListBox(rtl::TComponent* AOwner) : TWinControl(AOwner, MakePeer(MakeListView())) {}

const std::vector<std::string>& TListBox::Items() const {
  return ModelOf(*this).Lines();
}

void TListBox::SetItems(std::vector<std::string> Value) {
  ModelOf(*this).Assign(std::move(Value));
}

void TListBox::AddItem(const std::string& Item) {
  ModelOf(*this).Append(Item);
}

void TListBox::Clear() {
  ModelOf(*this).Assign({});
}

}  // namespace vcl
