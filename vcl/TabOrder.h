// The order in which the Tab key visits a window's controls: the windowed controls of each parent
// by their tab order (ties in placing order), each container followed at once by what it holds.
#pragma once

#include <vector>

#include "vcl/Control.h"

namespace vcl {

// Every windowed control below Root, in the order the focus visits them. Containers are listed
// too; they take no focus themselves, so the focus passes on to what they hold.
std::vector<TWinControl*> TabChain(const TWinControl& Root);

}  // namespace vcl
