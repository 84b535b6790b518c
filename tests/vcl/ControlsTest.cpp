// The standard controls as a user meets them: buttons that click, a check box that toggles on a
// click anywhere in its bounds, an edit field that takes typed text of any length, labels that size
// themselves or cut their text, and a panel whose disabling makes everything inside unusable
// without touching the controls' own flags.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Drive.h"
#include "vcl/Button.h"
#include "vcl/CheckBox.h"
#include "vcl/Edit.h"
#include "vcl/Form.h"
#include "vcl/Label.h"
#include "vcl/Panel.h"
#include "vcl/qt/Peer.h"

namespace {

using window_testing::Click;
using window_testing::TypeInto;

// Gives each test a fresh, shown form with a button, an edit and a check box inside one panel, so
// that a test can disable them singly or together.
class Controls : public ::testing::Test {
 protected:
  Controls() {
    form->SetClientSize(300, 200);
    form->SetFont({"MS Sans Serif", 11});
    panel->SetParent(form.get());
    panel->SetBounds(10, 10, 280, 150);
    for (vcl::TControl* control : std::vector<vcl::TControl*>{button, edit, box})
      control->SetParent(panel);
    button->SetBounds(10, 10, 75, 25);
    button->SetCaption("Press");
    // Storing the sender lets tests check both how many clicks arrived and which control they came
    // from.
    button->SetOnClick([this](rtl::TObject* Sender) { senders.push_back(Sender); });
    edit->SetBounds(10, 40, 150, 21);
    box->SetBounds(10, 70, 193, 17);
    box->SetCaption("Tick");
    form->Show();
  }

  // Declared first because members are initialised in this order and the controls below are
  // constructed with form.get().
  std::unique_ptr<vcl::TForm> form = std::make_unique<vcl::TForm>(nullptr);
  vcl::TPanel* panel = new vcl::TPanel(form.get());
  vcl::TButton* button = new vcl::TButton(form.get());
  vcl::TEdit* edit = new vcl::TEdit(form.get());
  vcl::TCheckBox* box = new vcl::TCheckBox(form.get());
  std::vector<rtl::TObject*> senders;
};

TEST_F(Controls, AClickRunsTheHandlerWithTheButtonAsSender) {
  Click(*button);
  Click(*button);
  EXPECT_EQ(senders, (std::vector<rtl::TObject*>{button, button}));
}

TEST_F(Controls, ADisabledButtonIgnoresClicks) {
  button->SetEnabled(false);
  Click(*button);
  EXPECT_TRUE(senders.empty());
  button->SetEnabled(true);
  Click(*button);
  // One entry, not two: the click made while disabled was dropped, not held back until the button
  // was enabled.
  EXPECT_EQ(senders.size(), 1u);
}

TEST_F(Controls, TypedTextReachesTheEditAsUtf8) {
  // The bytes C3 BC and C3 9F are two letters of two bytes each. The literal is split after \x9F
  // because the "e" that follows is a hex digit and would be read as part of the escape.
  TypeInto(*edit,
           "Gr\xC3\xBC\xC3\x9F"
           "e \\x");
  EXPECT_EQ(edit->Text(),
            "Gr\xC3\xBC\xC3\x9F"
            "e \\x");
  edit->SetText("  kept as set  ");
  EXPECT_EQ(edit->Text(), "  kept as set  ");
}

TEST_F(Controls, AnEditTakesATextOfAnyLength) {
  // Well above the 32,767 characters at which a QLineEdit stops by default, so a limit left in
  // place would cut the text.
  const std::string text(100'000, 'x');
  edit->SetText(text);
  ASSERT_EQ(edit->Text().size(), text.size());
  TypeInto(*edit, "!");
  ASSERT_EQ(edit->Text().size(), text.size() + 1);
  // Compared inside EXPECT_TRUE so that a failure does not print two texts of 100,000 characters.
  EXPECT_TRUE(edit->Text() == text + "!");
}

// The caption "Tick" ends some thirty pixels in; the box is 193 wide.
TEST_F(Controls, AClickAnywhereInTheCheckBoxTogglesIt) {
  // Points count from the box's own corner. With bounds of 193 by 17, the last pixel inside is
  // (192, 16).
  const struct {
    const char* What;
    QPoint Where;
  } points[] = {
      {"on the box", {6, 8}},
      {"in the middle, past the caption", {96, 8}},
      {"at the right edge", {192, 8}},
      {"at the bottom right corner", {192, 16}},
  };
  for (const auto& point : points) {
    // Each click flips the state the last one left, so the result is compared with the state just
    // before, not with a fixed value.
    const bool before = box->Checked();
    Click(*box, point.Where);
    EXPECT_NE(box->Checked(), before) << point.What;
  }
}

TEST_F(Controls, ADisabledPanelBlocksEveryControlInsideAndKeepsTheirFlags) {
  edit->SetText("before");
  panel->SetEnabled(false);

  Click(*button);
  Click(*box);
  TypeInto(*edit, "typed");
  EXPECT_TRUE(senders.empty());
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(edit->Text(), "before");
  // Enabled() is the control's own flag, while Qt's isEnabled() also turns false when a parent is
  // disabled. The test needs both, since the panel must act on the second without changing the
  // first.
  for (const vcl::TControl* control : std::vector<vcl::TControl*>{button, edit, box}) {
    EXPECT_TRUE(control->Enabled()) << "own flag of " << control;
    EXPECT_FALSE(vcl::WidgetOf(*control)->isEnabled()) << "usable: " << control;
  }

  panel->SetEnabled(true);
  Click(*button);
  Click(*box);
  TypeInto(*edit, "!");
  // One click and "before!" show that the input sent while the panel was disabled was discarded,
  // not replayed.
  EXPECT_EQ(senders.size(), 1u);
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(edit->Text(), "before!");
}

TEST_F(Controls, AControlDisabledByItselfStaysDisabledWhenThePanelComesBack) {
  // The button's own flag goes off before the panel's, so switching the panel back on must not
  // carry over to the button.
  button->SetEnabled(false);
  panel->SetEnabled(false);
  panel->SetEnabled(true);
  EXPECT_FALSE(button->Enabled());
  Click(*button);
  EXPECT_TRUE(senders.empty());
}

TEST_F(Controls, ALabelSizesItselfToItsCaptionUnlessFixed) {
  auto* grows = new vcl::TLabel(form.get());
  auto* fixed = new vcl::TLabel(form.get());
  // Set before the bounds and the caption, so the 40 by 13 box is already fixed when the long text
  // arrives.
  fixed->SetAutoSize(false);
  for (vcl::TLabel* label : {grows, fixed}) {
    label->SetParent(form.get());
    label->SetBounds(10, 170, 40, 13);
  }
  const std::string caption = "A caption much wider than forty pixels";
  grows->SetCaption(caption);
  fixed->SetCaption(caption);

  // Measured in the label's own font, so the expectation holds whichever face the host provides.
  const int textWidth =
      vcl::WidgetOf(*grows)->fontMetrics().horizontalAdvance(QString::fromStdString(caption));
  EXPECT_GE(grows->Width(), textWidth);
  EXPECT_EQ(fixed->Width(), 40);
  EXPECT_EQ(fixed->Height(), 13);
  // Cutting affects what is drawn; the caption still reads back whole.
  EXPECT_EQ(fixed->Caption(), caption);
}

TEST_F(Controls, ACaptionIsPlainTextNeverMarkup) {
  auto* label = new vcl::TLabel(form.get());
  label->SetParent(form.get());
  const std::string caption = "<b>C:\\a&b</b>";
  label->SetCaption(caption);
  // Shown as markup, the tags would vanish and the label would be narrower than the whole text.
  const int textWidth =
      vcl::WidgetOf(*label)->fontMetrics().horizontalAdvance(QString::fromStdString(caption));
  EXPECT_GE(label->Width(), textWidth);
  EXPECT_EQ(label->Caption(), caption);
}

TEST_F(Controls, ControlsDrawInTheFormsFont) {
  // The expected values come from the form's widget rather than from the requested name, so the
  // test also holds where another face stands in.
  const QFont formFont = vcl::WidgetOf(*form)->font();
  for (const vcl::TControl* control : std::vector<vcl::TControl*>{panel, button, edit, box}) {
    EXPECT_EQ(vcl::WidgetOf(*control)->font().family(), formFont.family());
    EXPECT_EQ(vcl::WidgetOf(*control)->font().pixelSize(), formFont.pixelSize());
  }
}

}  // namespace
