/*
 * Walks the control tree depth first, appending each windowed child before going down into it;
 * Root itself is left out.
 */
#include "vcl/TabOrder.h"

#include <algorithm>

namespace vcl {

static void AppendChain(const TWinControl& Parent, std::vector<TWinControl*>& Chain) {
  std::vector<TWinControl*> windowed;
  for (TControl* control : Parent.Controls())
    if (auto* win = dynamic_cast<TWinControl*>(control)) windowed.push_back(win);
  // Stable, so equal tab orders stay as Controls() lists them: A1, B0, C1 gives B, A, C.
  std::stable_sort(
      windowed.begin(), windowed.end(),
      [](const TWinControl* a, const TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
  for (TWinControl* control : windowed) {
    Chain.push_back(control);
    AppendChain(*control, Chain);
  }
}

std::vector<TWinControl*> TabChain(const TWinControl& Root) {
  std::vector<TWinControl*> chain;
  AppendChain(Root, chain);
  return chain;
}

}  // namespace vcl
