/*
 * Shows the list box as a Qt list view whose lines live in a model. The constructor builds the
 * pair, and each read or write finds the model again through the peer's widget.
 */
#include "vcl/ListBox.h"

#include <utility>

#include "vcl/qt/LinesModel.h"
#include "vcl/qt/LinesView.h"
#include "vcl/qt/Peer.h"

namespace vcl {

// The model is the view's child, so it lives exactly as long as the view.
static TLinesView* MakeLinesView() {
  auto* view = new TLinesView;
  auto* model = new TLinesModel;
  model->setParent(view);
  view->setModel(model);
  return view;
}

static TLinesModel& ModelOf(const TListBox& ListBox) {
  // Neither cast is checked: they hold because MakeLinesView makes both the view and its model.
  return *static_cast<TLinesModel*>(WidgetOf<TLinesView>(ListBox)->model());
}

TListBox::TListBox(rtl::TComponent* AOwner) : TWinControl(AOwner, MakePeer(MakeLinesView())) {}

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
