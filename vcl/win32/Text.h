// A window's text as the bytes it holds, in the system's code page like every path on this host.
#pragma once

#include <string>

#include "rtl/win32/Windows.h"

namespace vcl {

inline std::string WindowText(HWND Window) {
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(Window)) + 1, '\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextA(Window, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace vcl
