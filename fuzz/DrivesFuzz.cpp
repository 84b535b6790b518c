// The Drives writer: of any text it keeps exactly the letters A-Z, small letters raised, in their
// order and with their repeats; writing what it stored stores it again unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "search/KvnFind.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  const std::string given(reinterpret_cast<const char*>(Data), Size);
  std::string expected;
  for (const char c : given) {
    if (c >= 'A' && c <= 'Z') expected += c;
    if (c >= 'a' && c <= 'z') expected += static_cast<char>(c - 32);
  }
  search::TKvnFind find(nullptr);
  find.SetDrives(given);
  fuzz::Check(find.Drives() == expected, "the drives text is not the letters of the given text");
  find.SetDrives(find.Drives());
  fuzz::Check(find.Drives() == expected, "writing the stored drives text changes it");
  return 0;
}
