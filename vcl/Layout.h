// A window's stored layout, as data: the form's own properties and one row per control. LoadLayout
// turns the rows into controls on the form, in row order, stores each in the form's field of the
// same role and binds buttons to the form's click handlers; every back end reads the same table.
// LayoutIsConsistent checks a table at compile time.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "rtl/Object.h"
#include "vcl/Button.h"
#include "vcl/CheckBox.h"
#include "vcl/Edit.h"
#include "vcl/Form.h"
#include "vcl/Label.h"
#include "vcl/ListBox.h"
#include "vcl/Panel.h"

namespace vcl {

// In the order of the alternatives of TControlField.
enum class TControlKind { Label, Edit, CheckBox, ListBox, Button, Panel };

// What a row says about its control, apart from the form's members that it binds.
struct TControlDescription {
  TControlKind Kind;
  std::string_view Name;
  std::string_view Parent;       // The panel the control stands on; empty for the form itself.
  int Left, Top, Width, Height;  // In the parent's client area.
  std::string_view Caption;      // A label's, button's or check box's caption; an edit's text.
  int TabOrder;  // Among the parent's windowed controls; -1 for a label, which takes no focus.
  bool Enabled;
  std::string_view LabelledBy = {};  // The label whose caption names the control, if any.
  bool AutoSize = true;              // Labels only: the size follows the caption.
};

template <class TFormClass>
using THandler = void (TFormClass::*)(rtl::TObject* Sender);

template <class TFormClass>
using TControlField =
    std::variant<TLabel * TFormClass::*, TEdit * TFormClass::*, TCheckBox * TFormClass::*,
                 TListBox * TFormClass::*, TButton * TFormClass::*, TPanel * TFormClass::*>;

template <class TFormClass>
struct TControlRow {
  TControlDescription Description;
  TControlField<TFormClass> Field;
  // Buttons only. (An optional rather than a null pointer: GCC's -fsanitize=undefined cannot
  // compare member function pointers in constant expressions.)
  std::optional<THandler<TFormClass>> OnClick = std::nullopt;
};

template <class TFormClass>
struct TFormLayout {
  std::string_view Caption;
  int Left, Top;  // The frame's corner on the screen.
  int ClientWidth, ClientHeight;
  std::string_view FontName;
  int FontHeight;
  THandler<TFormClass> OnCreate;
  std::span<const TControlRow<TFormClass>> Controls;
};

// Makes the controls of a layout one row at a time and, once all are made, lets labels name
// their controls and the focus follow the tab order.
class TLayoutBuilder {
 public:
  explicit TLayoutBuilder(TForm& AForm) : FForm(AForm) {}
  TControl& Add(const TControlDescription& Description);
  void Finish();

 private:
  TControl* Find(std::string_view Name) const;

  TForm& FForm;
  std::vector<std::pair<const TControlDescription*, TControl*>> FMade;
};

template <class TFormClass>
void LoadLayout(TFormClass& Form, const TFormLayout<TFormClass>& Layout) {
  Form.SetCaption(std::string(Layout.Caption));
  Form.SetPosition(Layout.Left, Layout.Top);
  Form.SetClientSize(Layout.ClientWidth, Layout.ClientHeight);
  Form.SetFont(TFont{std::string(Layout.FontName), Layout.FontHeight});
  TLayoutBuilder builder(Form);
  for (const TControlRow<TFormClass>& row : Layout.Controls) {
    TControl& control = builder.Add(row.Description);
    std::visit(
        [&](auto field) {
          using TFieldType = std::remove_reference_t<decltype(Form.*field)>;
          Form.*field = static_cast<TFieldType>(&control);
        },
        row.Field);
    if (row.OnClick)
      static_cast<TButton&>(control).SetOnClick(std::bind_front(*row.OnClick, &Form));
  }
  builder.Finish();
  if (Layout.OnCreate != nullptr) Form.SetOnCreate(std::bind_front(Layout.OnCreate, &Form));
}

// Every field matches its row's kind, only buttons have click handlers, names are unique, every
// parent is a panel made earlier, and every naming label is a label of the table.
template <class TFormClass>
constexpr bool LayoutIsConsistent(std::span<const TControlRow<TFormClass>> Rows) {
  const auto index_of = [&](std::string_view Name) {
    for (std::size_t i = 0; i < Rows.size(); ++i)
      if (Rows[i].Description.Name == Name) return i;
    return Rows.size();
  };
  for (std::size_t i = 0; i < Rows.size(); ++i) {
    const TControlDescription& described = Rows[i].Description;
    if (Rows[i].Field.index() != static_cast<std::size_t>(described.Kind)) return false;
    if (Rows[i].OnClick && described.Kind != TControlKind::Button) return false;
    if (index_of(described.Name) != i) return false;
    if (!described.Parent.empty()) {
      const std::size_t parent = index_of(described.Parent);
      if (parent >= i || Rows[parent].Description.Kind != TControlKind::Panel) return false;
    }
    if (!described.LabelledBy.empty()) {
      const std::size_t label = index_of(described.LabelledBy);
      if (label == Rows.size() || Rows[label].Description.Kind != TControlKind::Label) return false;
    }
  }
  return true;
}

}  // namespace vcl
