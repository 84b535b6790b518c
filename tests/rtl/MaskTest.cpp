// Masks follow the platform listing's wildcard rules; each row is one mask against one name.
#include <gtest/gtest.h>

#include <string>

#include "rtl/internal/Mask.h"

namespace {

// One row of the tables below. Each row is tried twice by the test, alone and behind a long
// prefix, so its outcome must hold in both places.
struct TMaskCase {
  const char* Mask;
  const char* Name;
  bool Matches;
};

// GoogleTest prints a failing row through this operator. It must stay in the namespace of
// TMaskCase to be found.
std::ostream& operator<<(std::ostream& out, const TMaskCase& c) {
  return out << '"' << c.Mask << "\" vs \"" << c.Name << "\" -> "
             << (c.Matches ? "match" : "no match");
}

// Empty, so that the suites below can feed their rows to the one test body. Their prefixes must
// differ from each other.
class MaskTable : public ::testing::TestWithParam<TMaskCase> {};

TEST_P(MaskTable, MatchesAsTheListingDoes) {
  const TMaskCase& c = GetParam();
  EXPECT_EQ(rtl::TMask(c.Mask).Matches(c.Name), c.Matches);
  // Behind a literal prefix the mask has more steps than a machine word holds, and is matched
  // another way; the rules must not change with it.
  const std::string prefix(64, 'x');
  // The prefix matches only itself, so the rest of the mask meets the rest of the name just as in
  // the short form.
  EXPECT_EQ(rtl::TMask(prefix + c.Mask).Matches(prefix + c.Name), c.Matches) << "long form";
}

// Names with a leading dot get no special treatment. "*.*" takes "noext" because the star takes
// the whole name and the dot then matches its end.
INSTANTIATE_TEST_SUITE_P(
    Everything, MaskTable,
    ::testing::Values(TMaskCase{"*", "abc", true}, TMaskCase{"*", ".hidden", true},
                      TMaskCase{"*", "..", true}, TMaskCase{"**", "a.b", true},
                      TMaskCase{"*.*", "noext", true}, TMaskCase{"*.*", "a.b", true},
                      TMaskCase{"*.*", ".x", true}, TMaskCase{"*.*", "trailing.", true}));

// "a.b." passes despite its inner dot, since nothing follows the last one. ".x" fails because a
// leading dot starts an extension too.
INSTANTIATE_TEST_SUITE_P(StarDot, MaskTable,
                         ::testing::Values(
                             // "*." names the entries without an extension.
                             TMaskCase{"*.", "abc", true}, TMaskCase{"*.", "abc.txt", false},
                             TMaskCase{"*.", "abc.", true}, TMaskCase{"*.", "a.b.", true},
                             TMaskCase{"*.", ".x", false}));

// A question mark may match nothing only at the end of the name or before a dot. In "?a" it must
// take the only letter of "a", which leaves none for the literal. Against "a..txt" it matches
// nothing, the mask's dot takes the first dot, and "t" then fails on the second.
INSTANTIATE_TEST_SUITE_P(
    QuestionMark, MaskTable,
    ::testing::Values(TMaskCase{"?", "a", true}, TMaskCase{"?", "ab", false},
                      TMaskCase{"?", ".", false}, TMaskCase{"??", "a", true},
                      TMaskCase{"??", "ab", true}, TMaskCase{"??", "abc", false},
                      TMaskCase{"??", "a.b", false}, TMaskCase{"a?", "a", true},
                      TMaskCase{"?a", "a", false}, TMaskCase{"?a", "ba", true},
                      TMaskCase{"a??b", "axb", false}, TMaskCase{"a??b", "axyb", true},
                      // Before a dot it may match nothing; it never matches the dot itself.
                      TMaskCase{"a?.txt", "ab.txt", true}, TMaskCase{"a?.txt", "a.txt", true},
                      TMaskCase{"a?.txt", "abc.txt", false}, TMaskCase{"a?.txt", "AB.TXT", true},
                      TMaskCase{"a?.txt", "a..txt", false}, TMaskCase{"?.h", ".h", true},
                      TMaskCase{"?.h", "x.h", true}, TMaskCase{"?.h", "xy.h", false}));

// A dot before a literal needs a real dot, so "xh" fails. For "a.b.h" the star has to reach past
// the first dot, and "x.h.x" fails because the mask must use up the whole name.
INSTANTIATE_TEST_SUITE_P(
    Extension, MaskTable,
    ::testing::Values(TMaskCase{"*.h", "x.h", true}, TMaskCase{"*.h", "X.H", true},
                      TMaskCase{"*.h", "x.hh", false}, TMaskCase{"*.h", "x.h.x", false},
                      TMaskCase{"*.h", ".h", true}, TMaskCase{"*.h", "xh", false},
                      TMaskCase{"*.h", "a.b.h", true}, TMaskCase{"*.h", "h", false},
                      TMaskCase{"*.tar.gz", "a.tar.gz", true},
                      TMaskCase{"*.tar.gz", "a.b.tar.gz", true},
                      TMaskCase{"*.tar.gz", "a.gz", false}, TMaskCase{"*h", "x.h", true},
                      TMaskCase{"*h", "xh", true}, TMaskCase{"**.h", "a.b.h", true},
                      TMaskCase{"**.h", "a.hx", false}));

// With "a.?" and "a", the dot matches the end and the question mark nothing. "*.?" still refuses
// "abc.de": that name has a dot, so the star may not take all of it, and two letters are left for
// one question mark.
INSTANTIATE_TEST_SUITE_P(
    DotWildcard, MaskTable,
    ::testing::Values(
        // A dot before a wildcard, or at the end, also matches the end of a name without a dot.
        TMaskCase{"a.*", "a", true}, TMaskCase{"a.*", "a.txt", true}, TMaskCase{"a.*", "ab", false},
        TMaskCase{"a.*", "a.b.c", true}, TMaskCase{"a.", "a", true}, TMaskCase{"a.", "a.", true},
        TMaskCase{"a.", "ab", false}, TMaskCase{"a.?", "a", true}, TMaskCase{"a.?", "a.b", true},
        TMaskCase{"a.?", "a.bc", false}, TMaskCase{"*.?", "abc", true},
        TMaskCase{"*.?", "abc.d", true}, TMaskCase{"*.?", "abc.de", false},
        TMaskCase{"*.?", "a.b.c", true}, TMaskCase{"*.*.*", "a", true},
        TMaskCase{"*.*.*", "a.b.c.d", true}));

// In "ab.txt" the only x lies in the extension. Matching it there leaves just "t", too little for
// ".txt", so the row fails.
INSTANTIATE_TEST_SUITE_P(
    StarInside, MaskTable,
    ::testing::Values(TMaskCase{"a*", "abc", true}, TMaskCase{"a*", "a", true},
                      TMaskCase{"a*", "ba", false}, TMaskCase{"a*b", "ab", true},
                      TMaskCase{"a*b", "axxb", true}, TMaskCase{"a*b", "axxbc", false},
                      TMaskCase{"*a*", "bab", true}, TMaskCase{"*a*", "bbb", false},
                      TMaskCase{"re*.t?t", "readme.txt", true},
                      TMaskCase{"re*.t?t", "readme.tt", false},
                      TMaskCase{"*x*.txt", "axb.txt", true},
                      TMaskCase{"*x*.txt", "ab.txt", false}));

// A final dot is optional only in the mask: "a." takes "a" above, but "abc" does not take "abc."
// here. Brackets form no character set.
INSTANTIATE_TEST_SUITE_P(
    Literal, MaskTable,
    ::testing::Values(TMaskCase{"readme.txt", "README.TXT", true},
                      TMaskCase{"readme.txt", "readme.txt.bak", false},
                      TMaskCase{"readme.txt", "readme.tx", false}, TMaskCase{"abc", "abc.", false},
                      TMaskCase{"[a]", "[a]", true}, TMaskCase{"[a]", "a", false},
                      // Names may hold bytes that the wildcard steps use nowhere else.
                      TMaskCase{"a\"b<c>", "A\"B<C>", true}, TMaskCase{"a\"b<c>", "a.b.c", false}));

// Bytes above 127 must be equal, while the "t" between them still folds. In a new row, a letter
// from a to f right after such an escape would be read as part of it.
INSTANTIATE_TEST_SUITE_P(CaseIsAsciiOnly, MaskTable,
                         ::testing::Values(TMaskCase{"*.TXT", "a.txt", true},
                                           TMaskCase{"ABC*", "abcdef", true},
                                           TMaskCase{"\xC9t\xC9", "\xC9T\xC9", true},
                                           TMaskCase{"\xC9t\xC9", "\xE9t\xE9", false},
                                           TMaskCase{"*\xC9", "x\xE9", false},
                                           TMaskCase{"?\xC9*", "x\xC9y", true}));

// The masks have 2 * pairs + 1 characters, so 63, 65, 67 and 601, and one more where a character
// is appended.
TEST(Mask, GeneralMasksOfAnyLengthMatchAlike) {
  // Around one machine word of steps and far beyond it.
  for (int pairs : {31, 32, 33, 300}) {
    std::string mask = "x", name = "x";
    for (int i = 0; i < pairs; ++i) {
      // Each star has one "b" to take, so every "a" in the mask has its own in the name.
      mask += "a*";
      name += "ab";
    }
    EXPECT_TRUE(rtl::TMask(mask).Matches(name)) << pairs;
    // The name has no dot, so the added one matches its end.
    EXPECT_TRUE(rtl::TMask(mask + ".").Matches(name)) << pairs;
    // No "c" exists to be found. A matcher that retried every star at every length, remembering
    // nothing, would not finish with 300 pairs.
    EXPECT_FALSE(rtl::TMask(mask + "c").Matches(name)) << pairs;
    // The cut name has too few letters "a": with 31 pairs it keeps 15 of them, and the mask asks
    // for 31.
    EXPECT_FALSE(rtl::TMask(mask).Matches(name.substr(0, pairs))) << pairs;
  }
}

}  // namespace
