// One directory's entries as the kernel lists them, name and kind, kept compact: every name in
// one buffer, each followed by a zero byte. "." and ".." always stand first, whatever order the
// kernel gives them in.
#pragma once

#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace rtl::posix {

class TDirEntries {
 public:
  static constexpr std::size_t DotEntries = 2;

  TDirEntries() {
    Add(".", DT_DIR, false);
    Add("..", DT_DIR, false);
  }

  void Add(std::string_view Name, unsigned char Kind, bool VirtualMount) {
    if (Kind == DT_UNKNOWN) FAnyUnknownKind = true;
    // The kernel's record of an entry, name included, is at most as long as its length field
    // holds.
    static_assert(std::numeric_limits<decltype(TEntry::NameLength)>::max() >=
                  std::numeric_limits<decltype(dirent64::d_reclen)>::max());
    FEntries.push_back({static_cast<uint32_t>(FNames.size()), static_cast<uint16_t>(Name.size()),
                        Kind, VirtualMount});
    FNames.append(Name);
    FNames += '\0';
  }

  std::size_t Count() const { return FEntries.size(); }
  std::string_view Name(std::size_t Index) const {
    const TEntry& entry = FEntries[Index];
    return {FNames.data() + entry.NameOffset, entry.NameLength};
  }
  const char* CName(std::size_t Index) const { return FNames.data() + FEntries[Index].NameOffset; }
  // A DT_ value; DT_UNKNOWN where the kernel's listing did not tell it.
  unsigned char Kind(std::size_t Index) const { return FEntries[Index].Kind; }
  void SetKind(std::size_t Index, unsigned char Kind) { FEntries[Index].Kind = Kind; }
  bool IsVirtualMount(std::size_t Index) const { return FEntries[Index].VirtualMount; }
  bool AnyUnknownKind() const { return FAnyUnknownKind; }

 private:
  struct TEntry {
    uint32_t NameOffset;
    // Names may be longer than 255 bytes: FUSE file systems (NTFS among them) list up to 1024.
    uint16_t NameLength;
    unsigned char Kind;
    bool VirtualMount;
  };

  std::string FNames;
  std::vector<TEntry> FEntries;
  bool FAnyUnknownKind = false;
};

}  // namespace rtl::posix
