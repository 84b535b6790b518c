// The Win32 window's focus order, read back through the system's own dialog manager, which moves
// the focus in the order of the windows among their siblings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FindFormDriver.h"
#include "finder/FinderForm.h"
#include "rtl/win32/Windows.h"
#include "vcl/Application.h"
#include "vcl/Button.h"
#include "vcl/Edit.h"
#include "vcl/Panel.h"
#include "vcl/win32/Peer.h"

namespace {

using Windows = std::vector<HWND>;

HWND W(const vcl::TControl& Control) {
  return vcl::WindowOf(Control);
}

// The windows that Tab visits from First until it comes back to First.
Windows TabCycle(HWND Form, HWND First) {
  Windows cycle{First};
  for (HWND next = GetNextDlgTabItem(Form, First, FALSE); next != nullptr && next != First;
       next = GetNextDlgTabItem(Form, next, FALSE)) {
    cycle.push_back(next);
    if (cycle.size() > 64) break;
  }
  return cycle;
}

template <class T>
T* Add(vcl::TForm& Form, vcl::TWinControl& Parent, int TabOrder, int Left) {
  auto* control = new T(&Form);
  control->SetParent(&Parent);
  control->SetBounds(Left, 10, 60, 20);
  control->SetTabOrder(TabOrder);
  return control;
}

TEST(Win32Focus, TabGoesOnAfterAPanelWithWhatFollowsIt) {
  vcl::TForm form(nullptr);
  form.SetClientSize(600, 200);
  auto* a = Add<vcl::TButton>(form, form, 0, 10);
  auto* first = Add<vcl::TPanel>(form, form, 1, 80);
  auto* x = Add<vcl::TEdit>(form, *first, 0, 0);
  auto* b = Add<vcl::TButton>(form, form, 2, 160);
  auto* second = Add<vcl::TPanel>(form, form, 3, 240);
  auto* y = Add<vcl::TEdit>(form, *second, 0, 0);
  auto* c = Add<vcl::TButton>(form, form, 4, 320);
  form.UpdateTabOrder();
  form.Show();
  EXPECT_EQ(GetNextDlgTabItem(W(form), nullptr, FALSE), W(*a));
  EXPECT_EQ(TabCycle(W(form), W(*a)), (Windows{W(*a), W(*x), W(*b), W(*y), W(*c)}));
}

TEST(Win32Focus, FinderTabCycleLeavesOutTheSettingsWhileTheyAreOff) {
  finder::TFindForm* form = nullptr;
  vcl::Application->CreateForm(form);
  form->Show();
  const Windows always = {W(*form->ListBoxResults), W(*form->ButtonStart),
                          W(*form->ButtonNarrow), W(*form->ButtonExit)};
  Windows all = always;
  for (const vcl::TControl* control :
       std::vector<const vcl::TControl*>{form->EditDrives, form->EditMask, form->EditText,
                                         form->CheckBoxCase, form->ListBoxPaths, form->EditPaths,
                                         form->ListBoxFiles, form->EditFiles, form->ButtonAddFiles,
                                         form->ButtonClearFiles, form->ButtonAddPaths,
                                         form->ButtonClearPaths})
    all.push_back(W(*control));
  EXPECT_EQ(TabCycle(W(*form), W(*form->ListBoxResults)), all);
  form->PanelConfig->SetEnabled(false);
  EXPECT_EQ(TabCycle(W(*form), W(*form->ListBoxResults)), always);
}

// The window that is not a dialog would keep the focus on itself, where Tab and Space do nothing.
TEST(Win32Focus, TheFormGivesTheFocusToTheFirstControlAndBackToWhereItWas) {
  finder::TFindForm* form = nullptr;
  vcl::Application->CreateForm(form);
  form->Show();
  EXPECT_EQ(GetFocus(), W(*form->ListBoxResults));
  SetFocus(W(*form->EditMask));
  const HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                     nullptr, GetModuleHandleA(nullptr), nullptr);
  SetActiveWindow(other);
  ASSERT_EQ(GetActiveWindow(), other);
  SetActiveWindow(W(*form));
  EXPECT_EQ(GetFocus(), W(*form->EditMask));
  DestroyWindow(other);
}

// A key as the program's loop hands it on: to the dialog manager first, then to the window.
void Press(HWND Form, WPARAM Key) {
  for (const UINT message : {WM_KEYDOWN, WM_KEYUP}) {
    MSG event{GetFocus(), message, Key, 0, 0, {}};
    if (!IsDialogMessageA(Form, &event)) {
      TranslateMessage(&event);
      DispatchMessageA(&event);
    }
  }
}

// Space and Enter press the focused button. The buttons that turn themselves off when pressed
// leave the focus with the form, so that the same key pressed again presses nothing (it would
// else press the next button) and Tab still moves the focus on.
TEST(Win32Focus, KeysPressTheFocusedButtonAndNothingOnceItHasTurnedItselfOff) {
  finder::TFindForm* form = nullptr;
  vcl::Application->CreateForm(form);
  form->EditDrives->SetText("");  // A search that walks nothing, still under way until served.
  form->Show();
  for (const WPARAM key : {WPARAM{VK_SPACE}, WPARAM{VK_RETURN}}) {
    SCOPED_TRACE(key == VK_SPACE ? "Space" : "Enter");
    for (vcl::TButton* button :
         {form->ButtonStart, form->ButtonPause, form->ButtonContinue, form->ButtonStop}) {
      SCOPED_TRACE(button->Caption());
      SetFocus(W(*button));
      ASSERT_EQ(GetFocus(), W(*button));
      Press(W(*form), key);
      EXPECT_FALSE(button->Enabled());
      EXPECT_EQ(GetFocus(), W(*form));
      const std::string state = finder_testing::StateOf(*form);
      Press(W(*form), key);
      EXPECT_EQ(finder_testing::StateOf(*form), state);
      EXPECT_TRUE(form->Visible());
    }
  }
  Press(W(*form), VK_TAB);
  EXPECT_EQ(GetFocus(), W(*form->ListBoxResults));
}

}  // namespace
