// The Windows comparison is the user locale's with case ignored, and CaseKey agrees with it.
#include "rtl/internal/TextCompare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int Sign(int Value) {
  return (Value > 0) - (Value < 0);
}

TEST(Win32TextCompare, KeysAgreeWithTheComparisonForEveryPair) {
  // Letters of other alphabets fold too, and the locale gives some texts of other lengths, or
  // with other bytes, the same place.
  const std::vector<std::string> texts = {"",        "a",       "A",
                                          "b",       "ab",      "AB",
                                          "abc",     "_",       "\\",
                                          "a\\b",    "A\\B",    "co-op",
                                          "coop",    "\xE9",    "\xC9",
                                          "e",       "caf\xE9", "CAF\xC9",
                                          "\xDF",    "ss",      "SS",
                                          "\xE4",    "\xC4",    "a\xAD" "b",
                                          "\x01",    "a\x01",   std::string("a\0b", 3),
                                          "Windows", "wINDOWS", "z",
                                          "Z",       "\xFF"};
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      SCOPED_TRACE("\"" + a + "\" vs \"" + b + "\"");
      const int order = Sign(rtl::CompareText(a, b));
      EXPECT_EQ(Sign(rtl::CompareText(b, a)), -order);
      EXPECT_EQ(rtl::SameText(a, b), order == 0);
      EXPECT_EQ(rtl::CaseKey(a) == rtl::CaseKey(b), order == 0);
      EXPECT_EQ(Sign(rtl::CaseKey(a).compare(rtl::CaseKey(b))), order);
    }
  }
}

TEST(Win32TextCompare, CaseIsIgnoredBeyondAsciiAndAccentsCount) {
  EXPECT_TRUE(rtl::SameText("caf\xE9", "CAF\xC9"));
  EXPECT_TRUE(rtl::SameText("Windows", "wINDOWS"));
  EXPECT_FALSE(rtl::SameText("caf\xE9", "cafe"));
  EXPECT_LT(rtl::CompareText("a", "B"), 0);
  EXPECT_LT(rtl::CompareText("\xE9", "z"), 0);  // the locale's order, not the bytes'
}

}  // namespace
