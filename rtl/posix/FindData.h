// The host's raw data of one listed entry, as the listing looked it up (without following a
// final link). It keeps what the Windows-form record cannot hold, such as the full 64-bit size.
#pragma once

#include <sys/stat.h>

namespace rtl {

struct TFindData {
  struct stat Stat;
};

}  // namespace rtl
