/*
 * Shifts ASCII letters by the fixed distance between the two cases, whatever the locale; the
 * string versions do so in their own copy and return it.
 */
#include "rtl/internal/TextCompare.h"

#include <algorithm>

namespace rtl {

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

std::string LowerCaseAscii(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), LowerAscii);
  return s;
}

std::string UpperCaseAscii(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), UpperAscii);
  return s;
}

}  // namespace rtl
