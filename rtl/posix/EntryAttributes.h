// The attributes that follow from an entry's kind and name alone, as a listing reports them
// without looking the entry up.
#pragma once

#include <dirent.h>

#include <string_view>

#include "rtl/SearchRec.h"

namespace rtl::posix {

// A link is never a directory, so that a walk cannot follow one; "." and ".." are directories
// only, as the platform lists them.
inline int KindAttributes(std::string_view Name, unsigned char Kind, bool VirtualMount, bool Dots) {
  int attributes = 0;
  if (Kind == DT_DIR) attributes |= faDirectory;
  if (Kind == DT_REG) attributes |= faArchive;
  if (Kind == DT_CHR || Kind == DT_BLK || Kind == DT_FIFO || Kind == DT_SOCK || VirtualMount)
    attributes |= faSysFile;
  if (!Dots && Name.front() == '.') attributes |= faHidden;
  return attributes;
}

}  // namespace rtl::posix
