// The finder window's stored layout: the window itself, one row per control and the first
// settings of its search component. All measures are pixels on a 96 dpi screen; left and top are
// relative to the parent's client area.
#pragma once

#include <string_view>

#include "finder/FinderForm.h"
#include "rtl/ThreadPriority.h"
#include "vcl/Layout.h"

namespace finder {

extern const vcl::TFormLayout<TFindForm> FindFormLayout;

struct TKvnFindSettings {
  bool CaseSensitive;
  std::string_view Drives;
  std::string_view FileMask;
  rtl::TThreadPriority ThreadPriority;
  std::string_view ContainingText;
};

extern const TKvnFindSettings KvnFind1Settings;

}  // namespace finder
