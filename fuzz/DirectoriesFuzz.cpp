// The Directories writer and the list it keeps. After writing any list of entries, the component's
// list is in strictly ascending order (no two entries compare equal), holds no empty entry, holds
// one entry for every non-empty given entry that differs from the others ignoring case, and that
// entry is the first of its equals in the given order, spelled as given. Entries added in place
// keep the order and the rule on duplicates. Writing the list with itself changes nothing.
//
// Input: entries separated by '\n' (empty entries included); after a 0 byte, more entries to add
// in place.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "search/KvnFind.h"

namespace {

std::string Key(std::string_view Text) {
  std::string key(Text);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return key;
}

// Keys ordered as unsigned bytes, shorter first on a common start: the order of the list.
bool Below(const std::string& a, const std::string& b) {
  const std::string x = Key(a), y = Key(b);
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
    return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
  });
}

std::vector<std::string> Entries(std::string_view Text) {
  std::vector<std::string> entries;
  fuzz::TFuzzInput lines(reinterpret_cast<const uint8_t*>(Text.data()), Text.size());
  while (!lines.Rest().empty() && entries.size() < 64) entries.emplace_back(lines.Upto('\n'));
  return entries;
}

void CheckList(const rtl::TStringList& List, const std::map<std::string, std::string>& First) {
  fuzz::Check(List.Count() == static_cast<int>(First.size()),
              "the list does not hold one entry per distinct given entry");
  for (int i = 0; i < List.Count(); ++i) {
    fuzz::Check(i == 0 || Below(List[i - 1], List[i]), "the list is not strictly ascending");
    const auto first = First.find(Key(List[i]));
    fuzz::Check(first != First.end() && first->second == List[i],
                "an entry is not the first of its equals as given");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  fuzz::TFuzzInput input(Data, Size);
  const std::vector<std::string> given = Entries(input.Upto('\0'));
  const std::vector<std::string> added = Entries(input.Rest());

  rtl::TStringList list;
  std::map<std::string, std::string> first;  // By key: the first entry given.
  for (const std::string& entry : given) {
    list.Add(entry);
    if (!entry.empty()) first.emplace(Key(entry), entry);
  }

  search::TKvnFind find(nullptr);
  find.SetDirectories(list);
  CheckList(find.Directories(), first);
  find.SetDirectories(find.Directories());
  CheckList(find.Directories(), first);

  // In place the list's own rules hold, but nothing removes an empty entry.
  for (const std::string& entry : added) {
    find.Directories().Add(entry);
    first.emplace(Key(entry), entry);
  }
  CheckList(find.Directories(), first);
  return 0;
}
