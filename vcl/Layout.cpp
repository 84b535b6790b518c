/*
 * Builds a form's controls from descriptions, in two passes. Add makes one control, places it on
 * its parent, fills it in and records it with its description. Finish then links labels and has
 * the form apply the tab order, so it belongs after the last Add. Both look controls up by name
 * among those recorded.
 */
#include "vcl/Layout.h"

namespace vcl {

static TControl* Make(TControlKind Kind, TForm& Owner) {
  switch (Kind) {
    case TControlKind::Label:
      return new TLabel(&Owner);
    case TControlKind::Edit:
      return new TEdit(&Owner);
    case TControlKind::CheckBox:
      return new TCheckBox(&Owner);
    case TControlKind::ListBox:
      return new TListBox(&Owner);
    case TControlKind::Button:
      return new TButton(&Owner);
    case TControlKind::Panel:
      return new TPanel(&Owner);
  }
  return nullptr;
}

// After the bounds, so that a label that sizes itself starts from its place.
static void SetCaption(TControl& Control, const TControlDescription& Description) {
  const std::string caption(Description.Caption);
  if (auto* label = dynamic_cast<TLabel*>(&Control)) {
    label->SetAutoSize(Description.AutoSize);
    label->SetCaption(caption);
  } else if (auto* edit = dynamic_cast<TEdit*>(&Control)) {
    edit->SetText(caption);
  } else if (auto* box = dynamic_cast<TCheckBox*>(&Control)) {
    box->SetCaption(caption);
  } else if (auto* button = dynamic_cast<TButton*>(&Control)) {
    button->SetCaption(caption);
  }
}

TControl& TLayoutBuilder::Add(const TControlDescription& Description) {
  TControl* control = Make(Description.Kind, FForm);
  control->SetName(std::string(Description.Name));
  TWinControl* parent = &FForm;
  // The parent is sought among the controls made so far, so a panel must be added before whatever
  // sits on it.
  if (!Description.Parent.empty()) parent = dynamic_cast<TWinControl*>(Find(Description.Parent));
  control->SetParent(parent);
  control->SetBounds(Description.Left, Description.Top, Description.Width, Description.Height);
  SetCaption(*control, Description);
  control->SetEnabled(Description.Enabled);
  if (auto* windowed = dynamic_cast<TWinControl*>(control))
    windowed->SetTabOrder(Description.TabOrder);
  // Keeps the description's address, not a copy, so the description must stay in place until
  // Finish has run.
  FMade.emplace_back(&Description, control);
  return *control;
}

void TLayoutBuilder::Finish() {
  // Done once every control exists, so a label may be described after the control it names.
  for (const auto& [described, control] : FMade) {
    if (described->LabelledBy.empty()) continue;
    const auto* label = dynamic_cast<const TLabel*>(Find(described->LabelledBy));
    auto* windowed = dynamic_cast<TWinControl*>(control);
    if (label != nullptr && windowed != nullptr) windowed->SetLabel(*label);
  }
  FForm.UpdateTabOrder();
}

TControl* TLayoutBuilder::Find(std::string_view Name) const {
  for (const auto& [described, control] : FMade)
    if (described->Name == Name) return control;
  return nullptr;
}

}  // namespace vcl
