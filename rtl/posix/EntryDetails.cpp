/*
 * Looks up an entry by name in an open directory and turns a stat result into the fields of a
 * listing record. The record's time and size are narrowed to 32 bits, so the whole result is kept
 * beside them.
 */
#include "rtl/posix/EntryDetails.h"

#include <fcntl.h>

#include <cstdint>
#include <ctime>
#include <memory>

#include "rtl/posix/FindData.h"

namespace rtl::posix {

namespace {

// Local time in the MS-DOS packed form; times outside its years 1980 to 2107 are clamped.
int32_t DosDateTime(time_t Seconds) {
  std::tm local{};
  if (localtime_r(&Seconds, &local) == nullptr) return 0;
  const int year = local.tm_year + 1900;
  uint32_t date, time;
  if (year < 1980) {
    date = (1 << 5) | 1;
    time = 0;
  } else if (year > 2107) {
    date = (127u << 9) | (12 << 5) | 31;
    time = (23 << 11) | (59 << 5) | 29;
  } else {
    // For example, 5 March 2024 gives 44 << 9 | 3 << 5 | 5 = 22629.
    date = (static_cast<uint32_t>(year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday;
    // A leap second, 60, would halve to 30; it is held at 59, which gives 29.
    const int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;
    time = (local.tm_hour << 11) | (local.tm_min << 5) | (seconds / 2);
  }
  // From 2044 on the date's top bit is set and the result is negative.
  return static_cast<int32_t>((date << 16) | time);
}

}  // namespace

void SetLookedUpDetails(TSearchRec& Entry, const struct stat& Status) {
  auto data = std::make_shared<TFindData>();
  data->Stat = Status;
  Entry.Time = DosDateTime(Status.st_mtim.tv_sec);
  // Keeps the low 32 bits: 5 GiB reads as 1 GiB here.
  Entry.Size = static_cast<int32_t>(static_cast<uint32_t>(Status.st_size));
  const bool readOnly = (Status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  Entry.Attr = (Entry.Attr & ~faReadOnly) | (readOnly ? faReadOnly : 0);
  Entry.FindData = std::move(data);
}

bool LookUpInDirectory(int Directory, const char* Name, struct stat& Status) {
  return ::fstatat(Directory, Name, &Status, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) == 0;
}

}  // namespace rtl::posix
