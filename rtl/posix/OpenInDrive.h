// Opening what a Windows-form path names without ever leaving its drive. The walk lists a
// directory and enters it later; meanwhile it (or a directory above it) may be replaced by a link
// to somewhere else. Opened here, links and ".." below the drive's root resolve within the drive,
// as if its mapped directory were the host's root, so nothing outside the drive is reached.
#pragma once

#include "rtl/posix/DrivePath.h"

namespace rtl::posix {

// A descriptor opened with Flags, or -1 with errno set.
int OpenInDrive(const TDrivePath& Path, int Flags);

}  // namespace rtl::posix
