// Opening what a Windows-form path names without ever leaving its drive. The walk lists a
// directory and enters it later; meanwhile it (or a directory above it) may be replaced by a link
// to somewhere else. Opened here, a link as the last component is never followed, and no link or
// ".." below the drive's root leads out of it.
#pragma once

#include "rtl/posix/DrivePath.h"

namespace rtl::posix {

// A descriptor opened with Flags, or -1 with errno set.
int OpenInDrive(const TDrivePath& Path, int Flags);

}  // namespace rtl::posix
