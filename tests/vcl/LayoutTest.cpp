// A stored layout becomes the form's controls: placed and captioned as its rows say, bound to the
// form's fields and click handlers, named for assistive technology by their labels, and visited
// by the Tab key in tab order, each panel's controls in their turn. Broken tables fail to compile.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "Drive.h"
#include "vcl/Layout.h"
#include "vcl/qt/Peer.h"

namespace {

using window_testing::AccessibleName;
using window_testing::Click;

// A form with one field for each row of the table below, which LoadLayout fills through member
// pointers. The click and create handlers only record that they ran, so that the tests can tell
// who called and how often.
class TTestForm : public vcl::TForm {
 public:
  TTestForm();

  vcl::TListBox* List = nullptr;
  vcl::TLabel* ListLabel = nullptr;
  vcl::TPanel* Box = nullptr;
  vcl::TLabel* NameLabel = nullptr;
  vcl::TEdit* NameEdit = nullptr;
  vcl::TCheckBox* Flag = nullptr;
  vcl::TButton* Go = nullptr;
  vcl::TButton* Off = nullptr;
  vcl::TLabel* Status = nullptr;

  void GoClick(rtl::TObject* Sender) { GoSenders.push_back(Sender); }
  void FormCreate(rtl::TObject*) { ++Created; }

  std::vector<rtl::TObject*> GoSenders;
  int Created = 0;
};

using F = TTestForm;
using enum vcl::TControlKind;

// clang-format off
constexpr std::array<vcl::TControlRow<F>, 9> kRows{{
  {{Label, "ListLabel", "", 8, 4, 30, 13, "Items:", -1, true}, &F::ListLabel},
  {{ListBox, "List", "", 8, 20, 120, 80, "", 0, true, "ListLabel"}, &F::List},
  {{Button, "Go", "", 8, 200, 75, 25, "Go", 2, true}, &F::Go, &F::GoClick},
  {{Button, "Off", "", 90, 200, 75, 25, "Off", 3, false}, &F::Off, &F::GoClick},
  {{Panel, "Box", "", 140, 20, 150, 100, "", 1, true}, &F::Box},
  {{Label, "NameLabel", "Box", 5, 8, 40, 13, "Name:", -1, true}, &F::NameLabel},
  {{Edit, "NameEdit", "Box", 50, 5, 90, 21, "first", 1, true, "NameLabel"}, &F::NameEdit},
  {{CheckBox, "Flag", "Box", 5, 40, 120, 17, "Flag it", 0, true}, &F::Flag},
  {{Label, "Status", "", 8, 240, 60, 13, "Idle and waiting", -1, true, "", false}, &F::Status},
}};
// clang-format on

constexpr vcl::TFormLayout<F> kLayout{"Test window",  30,   40, 300, 260, "MS Sans Serif", 11,
                                      &F::FormCreate, kRows};

// The fields' null initialisers have run by the time this body starts, so they cannot wipe the
// pointers that LoadLayout stores. DoCreate comes last, so that the create handler named in the
// layout meets finished controls.
TTestForm::TTestForm() : vcl::TForm(nullptr) {
  vcl::LoadLayout(*this, kLayout);
  DoCreate();
}

// Deduces the number of rows, so that tables of one, two or nine rows go through the same check
// while compiling.
template <std::size_t N>
constexpr bool Consistent(const std::array<vcl::TControlRow<F>, N>& Rows) {
  return vcl::LayoutIsConsistent<F>(Rows);
}

// The full table has to pass, or a check that turned everything down would satisfy all the
// assertions below.
static_assert(Consistent(kRows));
// A row whose field is of another kind.
static_assert(!Consistent(std::array<vcl::TControlRow<F>, 1>{
    {{{Button, "List", "", 0, 0, 1, 1, "", 0, true}, &F::List}}}));
// A click handler on something other than a button.
static_assert(!Consistent(std::array<vcl::TControlRow<F>, 1>{
    {{{Edit, "NameEdit", "", 0, 0, 1, 1, "", 0, true}, &F::NameEdit, &F::GoClick}}}));
// A parent that comes later, and one that is no panel.
static_assert(!Consistent(std::array<vcl::TControlRow<F>, 2>{
    {{{Edit, "NameEdit", "Box", 0, 0, 1, 1, "", 0, true}, &F::NameEdit},
     {{Panel, "Box", "", 0, 0, 1, 1, "", 0, true}, &F::Box}}}));
// Go does come first here, so the order is right and only its kind can be the reason for refusal.
static_assert(!Consistent(std::array<vcl::TControlRow<F>, 2>{
    {{{Button, "Go", "", 0, 0, 1, 1, "", 0, true}, &F::Go},
     {{Edit, "NameEdit", "Go", 0, 0, 1, 1, "", 0, true}, &F::NameEdit}}}));
// A naming label that is not in the table, or not a label.
static_assert(!Consistent(std::array<vcl::TControlRow<F>, 1>{
    {{{Edit, "NameEdit", "", 0, 0, 1, 1, "", 0, true, "Nobody"}, &F::NameEdit}}}));
static_assert(!Consistent(std::array<vcl::TControlRow<F>, 2>{
    {{{Button, "Go", "", 0, 0, 1, 1, "", 0, true}, &F::Go},
     {{Edit, "NameEdit", "", 0, 0, 1, 1, "", 0, true, "Go"}, &F::NameEdit}}}));
// Two rows of one name.
static_assert(!Consistent(std::array<vcl::TControlRow<F>, 2>{
    {{{Button, "Go", "", 0, 0, 1, 1, "", 0, true}, &F::Go},
     {{Button, "Go", "", 0, 0, 1, 1, "", 0, true}, &F::Off}}}));

// Row.Field is a variant over member pointers of different control types. The lambda's return type
// is spelled out because std::visit needs one type from every alternative, and the base pointer
// serves them all. The result is null for a field that the layout left unset.
const vcl::TControl* FieldOf(const TTestForm& Form, const vcl::TControlRow<F>& Row) {
  return std::visit([&](auto field) -> const vcl::TControl* { return Form.*field; }, Row.Field);
}

class Layout : public ::testing::Test {
 protected:
  TTestForm form;
};

TEST_F(Layout, EveryRowBecomesItsControlWhereTheRowSays) {
  for (const vcl::TControlRow<F>& row : kRows) {
    const vcl::TControl* control = FieldOf(form, row);
    const std::string name(row.Description.Name);
    ASSERT_NE(control, nullptr) << name;
    EXPECT_EQ(control->Name(), name);
    const vcl::TControl* parent = control->Parent();
    // An empty parent name in a row stands for the form itself. Positions count from the parent:
    // NameEdit must read 50, 5 within Box, not 190, 25, which is Box's 140, 20 added on.
    EXPECT_EQ(parent == &form ? std::string() : parent->Name(), row.Description.Parent) << name;
    EXPECT_EQ(control->Left(), row.Description.Left) << name;
    EXPECT_EQ(control->Top(), row.Description.Top) << name;
    EXPECT_EQ(control->Enabled(), row.Description.Enabled) << name;
    EXPECT_EQ(control->Owner(), &form) << name;
  }
  EXPECT_EQ(form.NameEdit->Text(), "first");
  EXPECT_EQ(form.Flag->Caption(), "Flag it");
  EXPECT_EQ(form.Go->Caption(), "Go");
}

TEST_F(Layout, ALabelThatSizesItselfFitsItsCaptionAndAFixedOneKeepsItsBox) {
  // Status is the row that turns automatic sizing off, so it keeps 60 by 13 whatever its caption
  // needs; NameLabel leaves it on and may outgrow its row's 40 by 13.
  EXPECT_EQ(form.Status->Width(), 60);
  EXPECT_EQ(form.Status->Height(), 13);
  const QFontMetrics metrics = vcl::WidgetOf(*form.NameLabel)->fontMetrics();
  EXPECT_GE(form.NameLabel->Width(), metrics.horizontalAdvance("Name:"));
  EXPECT_GE(form.NameLabel->Height(), metrics.height());
}

TEST_F(Layout, TheFormTakesItsOwnRow) {
  EXPECT_EQ(form.Caption(), "Test window");
  EXPECT_EQ(form.ClientWidth(), 300);
  EXPECT_EQ(form.ClientHeight(), 260);
  EXPECT_EQ(vcl::WidgetOf(form)->pos(), QPoint(30, 40));
  EXPECT_EQ(form.Font().Name, "MS Sans Serif");
  EXPECT_EQ(form.Created, 1);
}

TEST_F(Layout, ButtonsRunTheirHandlersAndTheDisabledOneDoesNot) {
  form.Show();
  Click(*form.Go);
  Click(*form.Off);
  // Off is bound to GoClick as well, so a click that got through would add a second sender.
  EXPECT_EQ(form.GoSenders, std::vector<rtl::TObject*>{form.Go});
}

TEST_F(Layout, LabelsNameTheControlsTheyStandFor) {
  EXPECT_EQ(AccessibleName(*form.NameEdit), "Name:");
  EXPECT_EQ(AccessibleName(*form.List), "Items:");
  EXPECT_EQ(AccessibleName(*form.Go), "Go");
  EXPECT_EQ(AccessibleName(*form.Flag), "Flag it");
}

TEST_F(Layout, TabVisitsTheControlsInTabOrderEachPanelInItsTurn) {
  QWidget* window = vcl::WidgetOf(form);
  form.Show();
  window->activateWindow();
  // Without an active window no widget holds the focus, and the key presses below would have no
  // target.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  vcl::WidgetOf(*form.List)->setFocus();

  std::vector<std::string> visited;
  // The name is noted before Tab is pressed, so the first step records List itself and the fifth
  // shows the way round back to it. Within Box, Flag (0) comes before NameEdit (1), although its
  // row comes later; Box (1) stands between List (0) and Go (2).
  for (int step = 0; step < 5; ++step) {
    const QWidget* focused = QApplication::focusWidget();
    // Stays if the focus is on a widget that belongs to no row.
    std::string name = "?";
    for (const vcl::TControlRow<F>& row : kRows)
      if (vcl::WidgetOf(*FieldOf(form, row)) == focused) name = std::string(row.Description.Name);
    visited.push_back(name);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  // Off is disabled and takes no focus; the panel passes it on to what it holds.
  EXPECT_EQ(visited, (std::vector<std::string>{"List", "Flag", "NameEdit", "Go", "List"}));
}

}  // namespace
