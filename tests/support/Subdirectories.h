// Entering a directory's subdirectories as the engine's walk does, for tests that walk a tree
// through the host layer themselves.
#pragma once

#include <functional>
#include <string>

#include "rtl/internal/WalkContext.h"

namespace testing_support {

// Calls Enter with the path of each subdirectory of Directory (in the Windows form), in the order
// of a listing for subdirectories by names and kinds through Walk, "." and ".." left out.
inline void ForEachSubdirectory(rtl::TWalkContext& Walk, const std::string& Directory,
                                const std::function<void(const std::string& Path)>& Enter) {
  rtl::TSearchRec entry;
  if (Walk.FindFirst(Directory + "\\*", rtl::faDirectory, entry, rtl::TFindDetail::NameAndKind) !=
      0)
    return;
  do {
    if ((entry.Attr & rtl::faDirectory) != 0 && entry.Name != "." && entry.Name != "..")
      Enter(Directory + "\\" + entry.Name);
  } while (rtl::FindNext(entry) == 0);
  rtl::FindClose(entry);
}

}  // namespace testing_support
