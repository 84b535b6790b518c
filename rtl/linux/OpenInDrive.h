// Opening what a Windows-form path names without ever leaving its drive. The walk lists a
// directory and enters it later; meanwhile it (or a directory above it) may be replaced by a link
// to somewhere else. Opened here, links and ".." below the drive's root resolve within the drive,
// as if its mapped directory were the host's root, so nothing outside the drive is reached.
#pragma once

#include <fcntl.h>

#include "rtl/posix/DrivePath.h"

namespace rtl::posix {

// How a file is opened to be read: for reading only, without following a final link, without
// blocking and without becoming the controlling terminal, so that opening a FIFO or a device that
// slipped past the listing cannot stall the caller. Anything but a regular file is then refused.
constexpr int ReadFileFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;

// A descriptor opened with Flags, or -1 with errno set.
int OpenInDrive(const TDrivePath& Path, int Flags);
// The same in one call, by the whole host path, where no link lies anywhere on it (the host then
// resolves it as the drive would); -1 with errno set otherwise (ELOOP for a link), and where the
// host refuses the call.
int OpenByWholePath(const TDrivePath& Path, int Flags);

}  // namespace rtl::posix
