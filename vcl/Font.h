// TFont: the face and size that a form and every control on it draw their text in.
#pragma once

#include <string>

namespace vcl {

struct TFont {
  std::string Name;
  int Height = 0;  // Character height in pixels, for a screen of 96 pixels per inch.
};

}  // namespace vcl
