/*
 * Describes the finder window as constant data, which the TFindForm constructor passes to the
 * layout loader before it creates the search component. Each of the 27 rows ties a control's name,
 * place and starting state to the form's field for it, and the buttons' rows also to a click
 * handler. Rows refer to each other by name, for parents and naming labels, so a renamed control
 * must be changed in every row that mentions it. Stop, Pause and Continue start disabled, the same
 * state that ShowIdle restores. The table is checked at compile time.
 */
#include "finder/FinderFormLayout.h"

#include <array>

namespace finder {

namespace {

using F = TFindForm;
using enum vcl::TControlKind;

// clang-format off
constexpr std::array<vcl::TControlRow<F>, 27> FindFormControls{{
  // Kind, name, parent, left, top, width, height, caption or text, tab order, enabled,
  // naming label, sizes itself; the form's field; click handler.
  {{Label, "Label1", "", 11, 224, 38, 13, "Results:", -1, true}, &F::Label1},
  {{Label, "LabelDirectory", "", 10, 401, 607, 13, "Searching in:", -1, true, "", false},
   &F::LabelDirectory},
  {{ListBox, "ListBoxResults", "", 7, 240, 610, 153, "", 0, true, "Label1"}, &F::ListBoxResults},
  {{Button, "ButtonStart", "", 6, 428, 75, 25, "Start", 1, true}, &F::ButtonStart,
   &F::ButtonStartClick},
  {{Button, "ButtonStop", "", 246, 428, 75, 25, "Stop", 2, false}, &F::ButtonStop,
   &F::ButtonStopClick},
  {{Button, "ButtonNarrow", "", 334, 428, 195, 25, "Narrow new search on found files", 3, true},
   &F::ButtonNarrow, &F::ButtonNarrowClick},
  {{Button, "ButtonPause", "", 86, 428, 75, 25, "Pause", 4, false}, &F::ButtonPause,
   &F::ButtonPauseClick},
  {{Button, "ButtonContinue", "", 166, 428, 75, 25, "Continue", 5, false}, &F::ButtonContinue,
   &F::ButtonContinueClick},
  {{Button, "ButtonExit", "", 542, 428, 75, 25, "Exit", 6, true}, &F::ButtonExit,
   &F::ButtonExitClick},
  {{Panel, "PanelConfig", "", 9, 20, 608, 197, "", 7, true}, &F::PanelConfig},

  {{Label, "Label4", "PanelConfig", 35, 104, 24, 13, "Text:", -1, true}, &F::Label4},
  {{Label, "Label3", "PanelConfig", 35, 72, 44, 13, "Filemask:", -1, true}, &F::Label3},
  {{Label, "Label2", "PanelConfig", 35, 40, 33, 13, "Drives:", -1, true}, &F::Label2},
  {{Label, "Label5", "PanelConfig", 282, 9, 77, 13, "Paths to search:", -1, true}, &F::Label5},
  {{Label, "Label6", "PanelConfig", 442, 9, 71, 13, "Files to search:", -1, true}, &F::Label6},
  {{Edit, "EditDrives", "PanelConfig", 87, 31, 146, 21, "", 0, true, "Label2"}, &F::EditDrives},
  {{Edit, "EditMask", "PanelConfig", 87, 63, 146, 21, "", 1, true, "Label3"}, &F::EditMask},
  {{Edit, "EditText", "PanelConfig", 87, 95, 146, 21, "", 2, true, "Label4"}, &F::EditText},
  {{CheckBox, "CheckBoxCase", "PanelConfig", 40, 129, 193, 17, "Case Sensitive Search", 3, true},
   &F::CheckBoxCase},
  {{ListBox, "ListBoxPaths", "PanelConfig", 279, 32, 146, 89, "", 4, true, "Label5"},
   &F::ListBoxPaths},
  {{Edit, "EditPaths", "PanelConfig", 278, 128, 147, 21, "", 5, true, "Label5"}, &F::EditPaths},
  {{ListBox, "ListBoxFiles", "PanelConfig", 438, 32, 147, 89, "", 6, true, "Label6"},
   &F::ListBoxFiles},
  {{Edit, "EditFiles", "PanelConfig", 437, 128, 148, 21, "", 7, true, "Label6"}, &F::EditFiles},
  {{Button, "ButtonAddFiles", "PanelConfig", 437, 156, 52, 25, "Add", 8, true}, &F::ButtonAddFiles,
   &F::ButtonAddFilesClick},
  {{Button, "ButtonClearFiles", "PanelConfig", 493, 156, 60, 25, "Clear", 9, true},
   &F::ButtonClearFiles, &F::ButtonClearFilesClick},
  {{Button, "ButtonAddPaths", "PanelConfig", 277, 156, 60, 25, "Add", 10, true}, &F::ButtonAddPaths,
   &F::ButtonAddPathsClick},
  {{Button, "ButtonClearPaths", "PanelConfig", 341, 156, 60, 25, "Clear", 11, true},
   &F::ButtonClearPaths, &F::ButtonClearPathsClick},
}};
// clang-format on

static_assert(vcl::LayoutIsConsistent<F>(FindFormControls));

}  // namespace

// Joins the window's own properties to the control table and names FormCreate as its creation
// handler, which relies on the component that the constructor makes after loading this layout.
// FinderForm.cpp uses this object from another translation unit, so it needs an extern declaration
// ahead of it: constexpr alone would give it internal linkage.
constexpr vcl::TFormLayout<TFindForm> FindFormLayout{"Korvane File Finder Component Example",
                                                     218,
                                                     196,
                                                     626,
                                                     461,
                                                     "MS Sans Serif",
                                                     11,
                                                     &TFindForm::FormCreate,
                                                     FindFormControls};

// Starting values that the constructor copies into KvnFind1. They are given by position, so their
// order must follow the struct's fields. ButtonStartClick overwrites the case flag, drives, mask
// and text from the window before each search; the thread priority is the one value here that it
// leaves alone.
constexpr TKvnFindSettings KvnFind1Settings{false, "C", "*.exe", rtl::TThreadPriority::tpNormal,
                                            ""};

}  // namespace finder
