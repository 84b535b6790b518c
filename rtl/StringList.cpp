#include "rtl/StringList.h"

#include <algorithm>
#include <stdexcept>

#include "rtl/internal/TextCompare.h"

namespace rtl {

static bool Below(const std::string& a, const std::string& b) {
  return CompareText(a, b) < 0;
}

void TStringList::SetSorted(bool Value) {
  // Sorting keeps entries that compare equal, in their order; only later additions are checked.
  if (Value && !FSorted) std::stable_sort(FItems.begin(), FItems.end(), Below);
  FSorted = Value;
}

int TStringList::Add(const std::string& S) {
  if (!FSorted) {
    FItems.push_back(S);
    return Count() - 1;
  }
  int index = 0;
  if (Find(S, index)) {
    if (FDuplicates == TDuplicates::dupIgnore) return -1;
    // An accepted duplicate goes after its equals, so that equal entries keep the order of adding.
    index =
        static_cast<int>(std::upper_bound(FItems.begin(), FItems.end(), S, Below) - FItems.begin());
  }
  FItems.insert(FItems.begin() + index, S);
  return index;
}

void TStringList::AddStrings(const TStringList& Strings) {
  if (&Strings == this) {
    const std::vector<std::string> own = FItems;
    for (const std::string& s : own) Add(s);
    return;
  }
  for (const std::string& s : Strings.FItems) Add(s);
}

void TStringList::Delete(int Index) {
  if (Index < 0 || Index >= Count())
    throw std::out_of_range("TStringList::Delete: index out of range");
  FItems.erase(FItems.begin() + Index);
}

int TStringList::IndexOf(const std::string& S) const {
  int index = 0;
  return Find(S, index) ? index : -1;
}

bool TStringList::Find(const std::string& S, int& Index) const {
  if (FSorted) {
    const auto place = std::lower_bound(FItems.begin(), FItems.end(), S, Below);
    Index = static_cast<int>(place - FItems.begin());
    return place != FItems.end() && CompareText(*place, S) == 0;
  }
  // Unsorted: the first equal entry, or the end, where Add would put S.
  const auto found = std::find_if(FItems.begin(), FItems.end(),
                                  [&S](const std::string& item) { return SameText(item, S); });
  Index = static_cast<int>(found - FItems.begin());
  return found != FItems.end();
}

}  // namespace rtl
