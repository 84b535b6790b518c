// Without the user locale's comparison, texts are compared with A-Z folded onto a-z and every
// byte taken as unsigned: a total order, in which punctuation such as '\' and '_' sorts before
// the letters, as it does in the locale's order.
#include "rtl/internal/TextCompare.h"

namespace rtl {

static unsigned char Folded(char c) {
  return static_cast<unsigned char>(LowerAscii(c));
}

int CompareText(std::string_view a, std::string_view b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char x = Folded(a[i]);
    const unsigned char y = Folded(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

std::string CaseKey(std::string_view s) {
  return LowerCaseAscii(std::string(s));
}

}  // namespace rtl
