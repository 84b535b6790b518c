// What the finder tests share: a fresh finder window, shown, and the state that its enabled flags
// show, read the way the user sees them.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "finder/FinderForm.h"

namespace finder_testing {

using Lines = std::vector<std::string>;

inline Lines Sorted(Lines Value) {
  std::sort(Value.begin(), Value.end());
  return Value;
}

// "idle", "searching" or "paused" when the five flags that carry the state agree with one, else
// the flags themselves; "Narrow" and "Exit" must be usable in every state.
inline std::string StateOf(const finder::TFindForm& Form) {
  if (!Form.ButtonNarrow->Enabled() || !Form.ButtonExit->Enabled()) return "narrow or exit off";
  const std::string flags =
      std::string(Form.ButtonStart->Enabled() ? "S" : "-") +
      (Form.ButtonStop->Enabled() ? "T" : "-") + (Form.ButtonPause->Enabled() ? "P" : "-") +
      (Form.ButtonContinue->Enabled() ? "C" : "-") + (Form.PanelConfig->Enabled() ? "K" : "-");
  if (flags == "S---K") return "idle";
  if (flags == "-TP--") return "searching";
  if (flags == "-T-C-") return "paused";
  return flags;
}

inline std::unique_ptr<finder::TFindForm> ShownFindForm() {
  auto form = std::make_unique<finder::TFindForm>(nullptr);
  form->Show();
  return form;
}

}  // namespace finder_testing
