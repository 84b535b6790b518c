// Drive letters. On Windows they are the system's own. Elsewhere each letter is mapped onto a host
// directory: by default C: is "/" and no other letter is mapped; an embedding program (and the
// tests) may map and unmap letters.
#pragma once

#include <optional>
#include <string>

namespace rtl {

constexpr unsigned DRIVE_UNKNOWN = 0;
constexpr unsigned DRIVE_NO_ROOT_DIR = 1;
constexpr unsigned DRIVE_REMOVABLE = 2;
constexpr unsigned DRIVE_FIXED = 3;
constexpr unsigned DRIVE_REMOTE = 4;
constexpr unsigned DRIVE_CDROM = 5;
constexpr unsigned DRIVE_RAMDISK = 6;

// RootPath is a letter, a colon and a backslash, such as "C:\".
unsigned GetDriveType(const std::string& RootPath);

// Safe to call while searches run; a running listing keeps the mapping it started with. Letters
// are taken in either case; an empty directory leaves the letter unmapped.
void MapDrive(char Letter, const std::string& HostDirectory);
void UnmapDrive(char Letter);

// The host path that a Windows-form path names, or nothing when it cannot name one (no mapped
// drive, a name that the host cannot take). ".." never leads above the drive's root.
std::optional<std::string> HostPath(const std::string& WindowsPath);

}  // namespace rtl
