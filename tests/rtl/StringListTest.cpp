/*
 * Checks a string list's ordering, duplicate handling and look-up, together with the text
 * comparison that its sorted order rests on. The comparison is tested first on its own, for sign,
 * symmetry, transitivity and agreement with the case keys. The list tests then build their lists
 * through one helper, which sets the flags before adding, and copy the entries into a vector to
 * compare them as a whole. One test uses a stable sort by the same comparison as its reference, so
 * it checks where equal entries land, not the comparison itself.
 */
#include "rtl/StringList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "rtl/internal/TextCompare.h"

namespace {

using rtl::TDuplicates;
using rtl::TStringList;

std::vector<std::string> Items(const TStringList& List) {
  return {List.begin(), List.end()};
}

// Lists are not copyable, as in the class library; each test gets its own on the heap.
std::unique_ptr<TStringList> Filled(bool Sorted, TDuplicates Duplicates,
                                    const std::vector<std::string>& Adds) {
  auto list = std::make_unique<TStringList>();
  // Both flags go in before the first entry, so that each Add works under them. Sorting afterwards
  // would take another path, which keeps equal entries even under dupIgnore.
  list->SetSorted(Sorted);
  list->SetDuplicates(Duplicates);
  for (const std::string& s : Adds) list->Add(s);
  return list;
}

// Reduces a comparison result to -1, 0 or 1, so that the tests fix its sign and not its size: 32
// gives 1 - 0 = 1.
int Sign(int Value) {
  return (Value > 0) - (Value < 0);
}

struct TCompareCase {
  std::string A;
  std::string B;
  int Expected;
};

TEST(TextCompare, FoldsOnlyAsciiLettersAndOrdersBytesUnsigned) {
#ifdef _WIN32
  GTEST_SKIP() << "On Windows the comparison is the user locale's (tests/win32)";
#endif
  const std::vector<TCompareCase> cases = {
      {"", "", 0},
      {"abc", "ABC", 0},
      {"Windows", "wINDOWS", 0},
      {"a", "B", -1},
      {"B", "a", 1},
      {"ab", "abc", -1},
      {"", "a", -1},
      // Punctuation between 'Z' and 'a' sorts before every letter, whatever its case.
      {"_", "A", -1},
      {"\\", "a", -1},
      {"A\\B", "AB", -1},
      // Accented letters are not folded: their bytes compare as they are, and above ASCII.
      {"\xE9", "\xC9", 1},
      {"caf\xE9", "CAF\xC9", 1},
      {"\xE9", "z", 1},
      {"\x80", "\x7F", 1},
  };
  for (const TCompareCase& c : cases) {
    SCOPED_TRACE(c.A + " vs " + c.B);
    EXPECT_EQ(Sign(rtl::CompareText(c.A, c.B)), c.Expected);
    // Swapping the operands must flip the sign, so each row of the table also covers its mirror
    // image.
    EXPECT_EQ(Sign(rtl::CompareText(c.B, c.A)), -c.Expected);
    EXPECT_EQ(rtl::SameText(c.A, c.B), c.Expected == 0);
    // Keys must match exactly when the comparison says equal: the same for "abc" and "ABC",
    // different for "\xE9" and "\xC9".
    EXPECT_EQ(rtl::CaseKey(c.A) == rtl::CaseKey(c.B), c.Expected == 0);
  }
}

// Tries every triple of the texts for transitivity, without which a binary search in a sorted list
// could miss entries. The texts include the neighbours of the letter ranges, such as '@' and '[',
// where inconsistent folding would show up as a cycle.
TEST(TextCompare, IsATotalOrder) {
  const std::vector<std::string> texts = {"",  "a",    "A",    "b",    "_",  "[",    "\\",
                                          "z", "Z",    "ab",   "aB",   "a_", "\xE9", "\xC9",
                                          "@", "\x7F", "\x80", "\xFF", "0",  "a0",   "A1"};
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      for (const std::string& c : texts) {
        if (rtl::CompareText(a, b) <= 0 && rtl::CompareText(b, c) <= 0) {
          EXPECT_LE(rtl::CompareText(a, c), 0) << a << " <= " << b << " <= " << c;
        }
      }
    }
  }
}

// '@' and '[' enclose the capitals, '`' and '{' the small letters. A range check that is off by
// one would shift one of them by 32, turning '@' (64) into '`' (96).
TEST(TextCompare, ChangesCaseOfAsciiLettersOnly) {
  EXPECT_EQ(rtl::LowerCaseAscii("AbZ-@[\xC9\xE9"), "abz-@[\xC9\xE9");
  EXPECT_EQ(rtl::UpperCaseAscii("aBz-`{\xC9\xE9"), "ABZ-`{\xC9\xE9");
  EXPECT_EQ(rtl::LowerAscii('@'), '@');
  EXPECT_EQ(rtl::UpperAscii('{'), '{');
}

struct TListCase {
  const char* Name;
  bool Sorted;
  TDuplicates Duplicates;
  std::vector<std::string> Adds;
  std::vector<std::string> Expected;
};

TEST(StringList, AddKeepsOrderAndDuplicateRule) {
  const std::vector<TListCase> cases = {
      {"sorted, ignore", true, TDuplicates::dupIgnore, {"b", "", "A", "a"}, {"", "A", "b"}},
      {"sorted, ignore, first stays", true, TDuplicates::dupIgnore, {"x", "X", "y"}, {"x", "y"}},
      {"sorted, accept: equals in adding order",
       true,
       TDuplicates::dupAccept,
       {"b", "a", "B", "A", "a"},
       {"a", "A", "a", "b", "B"}},
      {"unsorted keeps everything in order",
       false,
       TDuplicates::dupIgnore,
       {"b", "", "A", "a", ""},
       {"b", "", "A", "a", ""}},
#ifndef _WIN32  // On Windows the order is the user locale's.
      {"sorted by folded bytes",
       true,
       TDuplicates::dupAccept,
       {"\xE9", "Z", "_x", "a\\b", "ab"},
       {"_x", "a\\b", "ab", "Z", "\xE9"}},
#endif
  };
  for (const TListCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The list is a temporary that ends with this statement; Items has copied its entries by then.
    EXPECT_EQ(Items(*Filled(c.Sorted, c.Duplicates, c.Adds)), c.Expected);
  }
}

TEST(StringList, AddReportsTheNewPlaceOrAnIgnoredDuplicate) {
  const auto listOwned = Filled(true, TDuplicates::dupIgnore, {"b", "d"});
  TStringList& list = *listOwned;
  // Places are those at the time of each call: "c" goes between "b" and "d" at 1, "a" then moves
  // all three up, and "e" lands at 4. "C" equals "c", so it is dropped and the count stays 5.
  EXPECT_EQ(list.Add("c"), 1);
  EXPECT_EQ(list.Add("a"), 0);
  EXPECT_EQ(list.Add("e"), 4);
  EXPECT_EQ(list.Add("C"), -1);
  EXPECT_EQ(list.Count(), 5);

  // The duplicate rule has no effect without sorting: the second "b" is appended at 3.
  const auto unsortedOwned = Filled(false, TDuplicates::dupIgnore, {"b", "d"});
  TStringList& unsorted = *unsortedOwned;
  EXPECT_EQ(unsorted.Add("a"), 2);
  EXPECT_EQ(unsorted.Add("b"), 3);
}

// Many entries that differ in case only, so that an unstable sort would reorder some of them.
TEST(StringList, SortedInsertionAndSortingAfterwardsMatchAStableSort) {
  // A fixed seed gives the same texts on each run. Lengths of 0 to 3 over seven characters make
  // equal entries frequent.
  std::mt19937 random(7);
  const std::string alphabet = "aAbB_\\\xE9";
  std::vector<std::string> added;
  const auto listOwned = Filled(true, TDuplicates::dupAccept, {});
  TStringList& list = *listOwned;
  const auto unsortedOwned = Filled(false, TDuplicates::dupAccept, {});
  TStringList& unsorted = *unsortedOwned;
  for (int i = 0; i < 400; ++i) {
    std::string s;
    for (int n = static_cast<int>(random() % 4); n > 0; --n)
      s += alphabet[random() % alphabet.size()];
    added.push_back(s);
    list.Add(s);
    unsorted.Add(s);
  }
  // Equal texts keep their adding order here, which sorted insertion matches only if it puts a new
  // entry after its equals.
  std::stable_sort(added.begin(), added.end(), [](const std::string& a, const std::string& b) {
    return rtl::CompareText(a, b) < 0;
  });
  EXPECT_EQ(Items(list), added);
  // Sorting all 400 entries at once must give the same result as inserting them one by one.
  unsorted.SetSorted(true);
  EXPECT_EQ(Items(unsorted), added);
}

TEST(StringList, FindGivesThePlaceOfAnEntryOrWhereItWouldGo) {
  const auto listOwned = Filled(true, TDuplicates::dupIgnore, {"", "A", "b"});
  TStringList& list = *listOwned;
  struct TFindCase {
    std::string Text;
    bool Found;
    int Index;
  };
  const std::vector<TFindCase> cases = {{"", true, 0},    {"a", true, 1},  {"B", true, 2},
                                        {"aa", false, 2}, {"c", false, 3}, {"_", false, 1}};
  for (const TFindCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // No case expects -7, so a Find that left the index unset would fail.
    int index = -7;
    EXPECT_EQ(list.Find(c.Text, index), c.Found);
    EXPECT_EQ(index, c.Index);
    EXPECT_EQ(list.IndexOf(c.Text), c.Found ? c.Index : -1);
  }
}

TEST(StringList, UnsortedLookUpYieldsTheFirstEqualEntry) {
  // Out of order on purpose: a binary search would miss or pick another entry.
  const auto listOwned = Filled(false, TDuplicates::dupAccept, {"z", "b", "a", "B", "c"});
  TStringList& list = *listOwned;
  EXPECT_EQ(list.IndexOf("B"), 1);
  EXPECT_EQ(list.IndexOf("Z"), 0);
  EXPECT_EQ(list.IndexOf("C"), 4);
  EXPECT_EQ(list.IndexOf("d"), -1);
  int index = 0;
  // Without an order, a miss yields the place where Add would append, here 5.
  EXPECT_FALSE(list.Find("d", index));
  EXPECT_EQ(index, list.Count());
}

TEST(StringList, SortingAnUnsortedListSortsItsEntries) {
  const auto listOwned = Filled(false, TDuplicates::dupIgnore, {"c", "B", "a", "b"});
  TStringList& list = *listOwned;
  list.SetSorted(true);
  // Sorting drops nothing: "B" and "b" are equal, yet both stay, in their former order, despite
  // dupIgnore.
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "B", "b", "c"}));
  EXPECT_EQ(list.IndexOf("C"), 3);
  // From now on additions keep the order and the duplicate rule.
  EXPECT_EQ(list.Add("A"), -1);
  EXPECT_EQ(list.Add("ab"), 1);
  // Turning sorting off makes Add append again: "0" would sort first but lands at 5.
  list.SetSorted(false);
  EXPECT_EQ(list.Add("0"), 5);
}

TEST(StringList, DeleteClearAndAddStrings) {
  const auto listOwned = Filled(true, TDuplicates::dupIgnore, {"", "a", "b", ""});
  TStringList& list = *listOwned;
  // Looks up afresh after each deletion, since deleting shifts the later entries down.
  for (int index = list.IndexOf(""); index >= 0; index = list.IndexOf("")) list.Delete(index);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b"}));
  EXPECT_THROW(list.Delete(2), std::out_of_range);

  const auto sourceOwned = Filled(false, TDuplicates::dupAccept, {"c", "A", "c", "d"});
  TStringList& source = *sourceOwned;
  // Entries pass through the target's own rules: "A" and the second "c" are dropped as duplicates,
  // and "a" keeps its spelling.
  list.AddStrings(source);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b", "c", "d"}));

  TStringList copy;
  copy.AddStrings(source);
  copy.AddStrings(copy);  // a list may be added to itself
  EXPECT_EQ(Items(copy), (std::vector<std::string>{"c", "A", "c", "d", "c", "A", "c", "d"}));

  // Clearing removes the entries but keeps the sorted setting.
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(list.Sorted());
  EXPECT_EQ(list.Add("b"), 0);
}

}  // namespace
