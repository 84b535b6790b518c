// The case-ignoring comparison of texts that string lists and file-list look-ups use. On Windows it
// is the user locale's comparison; elsewhere it folds only A-Z/a-z and orders the bytes, which is a
// total order. CaseKey gives a text that is equal for exactly the texts that compare equal, so
// that a caller may index texts in a hash table.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

// Negative, zero or positive, as a is below, equal to or above b.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
std::string CaseKey(std::string_view s);

// Letter case as the system changes it itself: only A-Z and a-z, every other byte unchanged.
char LowerAscii(char c);
char UpperAscii(char c);
std::string LowerCaseAscii(std::string s);
std::string UpperCaseAscii(std::string s);

}  // namespace rtl
