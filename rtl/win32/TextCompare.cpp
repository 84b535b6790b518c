// The user locale's comparison with case ignored, as the class library's lists make it. Its keys
// are the locale's sort keys for the same flags, which the system defines so that two keys compare
// byte by byte exactly as CompareStringA compares their texts: equal keys for exactly the texts
// that compare equal (also those that differ only in characters that the locale ignores).
#include "rtl/internal/TextCompare.h"
#include "rtl/win32/Windows.h"

namespace rtl {

constexpr DWORD CompareFlags = NORM_IGNORECASE;

// A 32-bit process holds no text of 2 GiB or more, so every length fits the API's int.
static int Length(std::string_view s) {
  return static_cast<int>(s.size());
}

int CompareText(std::string_view a, std::string_view b) {
  const int result =
      CompareStringA(LOCALE_USER_DEFAULT, CompareFlags, a.data(), Length(a), b.data(), Length(b));
  return result - CSTR_EQUAL;
}

bool SameText(std::string_view a, std::string_view b) {
  return CompareText(a, b) == 0;
}

std::string CaseKey(std::string_view s) {
  if (s.empty()) return {};
  const DWORD flags = LCMAP_SORTKEY | CompareFlags;
  const int size = LCMapStringA(LOCALE_USER_DEFAULT, flags, s.data(), Length(s), nullptr, 0);
  std::string key(static_cast<std::size_t>(size), '\0');
  LCMapStringA(LOCALE_USER_DEFAULT, flags, s.data(), Length(s), key.data(), size);
  return key;
}

}  // namespace rtl
