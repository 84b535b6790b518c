// Opening for reading only what is a regular file, without ever opening anything else for
// reading. A FIFO that took a listed file's place would give its writer's data to whoever reads
// it, and merely opening its reading end releases a writer that waits in its open, which then
// breaks its pipe (EPIPE, SIGPIPE) once the reader closes; a device may do anything when opened.
// So the kind is looked at through a descriptor that reads nothing (O_PATH), and only a regular
// file is then opened for reading, through that descriptor: the very file that was looked at.
#pragma once

#include <sys/stat.h>

#include "rtl/posix/DrivePath.h"

namespace rtl::posix {

// The regular file Name in the open Directory, not through a final link, opened as ReadFileFlags
// say; -1 (errno set) when it cannot be opened or is not a regular file. Status is its own.
int OpenRegularFileAt(int Directory, const char* Name, struct stat& Status);
// The same for what Path names, resolved below its drive's root.
int OpenRegularFileInDrive(const TDrivePath& Path, struct stat& Status);

}  // namespace rtl::posix
