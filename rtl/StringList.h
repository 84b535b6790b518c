// TStringList: a list of 8-bit texts, kept in the order of adding or sorted. Comparisons ignore
// letter case (CompareText). A sorted list with duplicates ignored takes no text equal to one it
// holds; look-up is a binary search when sorted and a scan for the first equal entry otherwise.
#pragma once

#include <string>
#include <vector>

#include "rtl/Object.h"

namespace rtl {

enum class TDuplicates { dupIgnore, dupAccept };

class TStringList : public TObject {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string& Strings(int Index) const { return FItems.at(Index); }
  const std::string& operator[](int Index) const { return Strings(Index); }

  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }

  // Returns the index of the new entry, or -1 when a sorted list ignored a duplicate.
  int Add(const std::string& S);
  void AddStrings(const TStringList& Strings);
  void Clear() { FItems.clear(); }
  void Delete(int Index);
  // The index of an entry equal to S, or -1.
  int IndexOf(const std::string& S) const;
  // True when found; Index is the entry's place or where S would go (the end, when unsorted).
  bool Find(const std::string& S, int& Index) const;

  std::vector<std::string>::const_iterator begin() const { return FItems.begin(); }
  std::vector<std::string>::const_iterator end() const { return FItems.end(); }

 private:
  std::vector<std::string> FItems;
  bool FSorted = false;
  TDuplicates FDuplicates = TDuplicates::dupAccept;
};

}  // namespace rtl
