// Drives the real widgets behind the controls, as a user would: a mouse click in the middle of a
// control, keys typed into it. A control that is disabled, or stands on a disabled one, ignores
// both, as it does for the user.
#pragma once

#include <string>

#include <QPoint>

#include "vcl/Control.h"

namespace window_testing {

void Click(const vcl::TControl& Control);
// A click at a point of the control's own, from its top left corner.
void Click(const vcl::TControl& Control, QPoint Where);
void TypeInto(const vcl::TControl& Control, const std::string& Text);
// The text that the control's widget shows to assistive technology as its name.
std::string AccessibleName(const vcl::TControl& Control);

}  // namespace window_testing
