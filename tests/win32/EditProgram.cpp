// The Win32 edit field takes typed text beyond the system's default limit of 32 767 characters,
// as the search takes a text of any length.
#include <gtest/gtest.h>

#include <string>

#include "rtl/win32/Windows.h"
#include "vcl/Edit.h"
#include "vcl/Form.h"
#include "vcl/win32/Peer.h"

namespace {

TEST(Win32Edit, TakesTypedCharactersBeyondTheDefaultLimit) {
  vcl::TForm form(nullptr);
  auto* edit = new vcl::TEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(10, 10, 150, 21);
  const std::string text(100'000, 'x');
  edit->SetText(text);
  ASSERT_EQ(edit->Text().size(), text.size());

  const HWND window = vcl::WindowOf(*edit);
  SendMessageA(window, EM_SETSEL, text.size(), text.size());
  SendMessageA(window, WM_CHAR, '!', 0);
  ASSERT_EQ(edit->Text().size(), text.size() + 1);
  EXPECT_TRUE(edit->Text() == text + "!");
}

}  // namespace
