/*
 * Reads a directory with getdents64 in chunks and keeps the entries, so that they can be fetched
 * by index and checked later against the directory as it then is. Open and OpenBelow both end in
 * FromDescriptor, which records identity, times and mount points before any entry is read. Has,
 * ReadMore and ReadAll then draw on ReadChunk until FEnded is set. The two checks for changes
 * compare a fresh status with the times taken at opening.
 */
#include "rtl/posix/DirSnapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "rtl/internal/Tuning.h"
#include "rtl/linux/OpenInDrive.h"
#include "rtl/posix/EntryDetails.h"
#include "rtl/posix/ScannedFiles.h"

namespace rtl::posix {

namespace {

constexpr std::size_t ChunkBytes = tuning::ListingChunkBytes;

}  // namespace

std::unique_ptr<TDirSnapshot> TDirSnapshot::Open(
    const TDrivePath& Directory, std::optional<std::chrono::nanoseconds> SettledAfter, int& Error) {
  return FromDescriptor(OpenInDrive(Directory, O_RDONLY | O_DIRECTORY), Directory, SettledAfter,
                        Error);
}

std::unique_ptr<TDirSnapshot> TDirSnapshot::OpenBelow(
    int Parent, const TDrivePath& Directory, const char* Name,
    std::optional<std::chrono::nanoseconds> SettledAfter, int& Error) {
  return FromDescriptor(openat(Parent, Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC),
                        Directory, SettledAfter, Error);
}

std::unique_ptr<TDirSnapshot> TDirSnapshot::FromDescriptor(
    int Descriptor, const TDrivePath& Directory,
    std::optional<std::chrono::nanoseconds> SettledAfter, int& Error) {
  if (Descriptor < 0) {
    Error = errno;
    return nullptr;
  }
  std::unique_ptr<TDirSnapshot> snapshot(new (std::nothrow) TDirSnapshot());
  if (!snapshot) {
    close(Descriptor);
    Error = ENOMEM;
    return nullptr;
  }
  struct stat status {};
  // On failure Adopt has closed the descriptor already and kept errno, so closing it here would be
  // a second close.
  if (!snapshot->FHandle.Adopt(Descriptor, status)) {
    Error = errno;
    return nullptr;
  }
  snapshot->FPath = Directory;
  // These times date from before the first read, so a change made while the entries are being read
  // can still show up as a difference later.
  snapshot->FTimes = TEntryTimes::Of(status);
  timespec now{};
  snapshot->FSettleAfter = SettleTimeOf(snapshot->FHandle.Open(), status, SettledAfter);
  // If the clock cannot be read, the snapshot counts as unsettled, and both checks for changes
  // then answer false without a look-up.
  snapshot->FSettled = WallClockNow(now) && snapshot->FTimes.SettledBy(now, snapshot->FSettleAfter);
  snapshot->FMounts = CurrentVirtualMounts();
  snapshot->FMountPoints = snapshot->FMounts->PointsIn(status.st_dev, status.st_ino);
  return snapshot;
}

TDirSnapshot::~TDirSnapshot() = default;

void TDirSnapshot::SetScannedFiles(std::unique_ptr<const TScannedFiles> Files) {
  FScannedFiles = std::move(Files);
}

// Indexes 0 and 1 are "." and "..", present from the start, so asking for them reads nothing.
// Has(2) reads until a third entry exists or the listing ends; that can take several chunks, since
// a chunk whose names are all passed over adds none.
bool TDirSnapshot::Has(std::size_t Index) {
  while (Index >= FEntries.Count() && !FEnded) ReadChunk();
  return Index < FEntries.Count();
}

void TDirSnapshot::ReadAll() {
  while (!FEnded) ReadChunk();
}

bool TDirSnapshot::ReadMore() {
  if (!FEnded) ReadChunk();
  return !FEnded;
}

// Index must exist already, as nothing is read on here. A kind that is looked up is stored, so the
// next call needs no look-up, but AnyUnknownKind stays true.
unsigned char TDirSnapshot::Kind(std::size_t Index) {
  const unsigned char kind = FEntries.Kind(Index);
  if (kind != DT_UNKNOWN) return kind;
  struct stat status {};
  const int descriptor = Descriptor();
  if (descriptor >= 0 && LookUpInDirectory(descriptor, CName(Index), status))
    FEntries.SetKind(Index, IFTODT(status.st_mode));
  return FEntries.Kind(Index);
}

bool TDirSnapshot::Unchanged() const {
  if (!FSettled) return false;
  struct stat status {};
  return FHandle.LookUpSame(FPath.Host, status) && FTimes.SameAs(status);
}

bool TDirSnapshot::UnchangedAtItsPath() const {
  if (!FSettled) return false;
  struct stat status {};
  return FHandle.LookUpAtPath(FPath.Host, status) && FTimes.SameAs(status);
}

bool TDirSnapshot::IsMountPoint(std::string_view Name) const {
  if (FMountPoints == nullptr) return false;
  // A directory bound elsewhere shares its points with the original: one name may stand for a
  // mount in each place.
  bool lookedUp = false;
  // Filled at most once, at the first point with a matching name, then compared with the device of
  // each further match.
  struct stat status {};
  for (const TMountPoint& point : *FMountPoints) {
    if (point.Name != Name) continue;
    if (!lookedUp) {
      lookedUp = true;
      // What cannot be looked up is taken for the mount point: better passed over than entered.
      if (FHandle.Open() < 0 ||
          !LookUpInDirectory(FHandle.Open(), std::string(Name).c_str(), status))
        return true;
    }
    if (status.st_dev == point.Device) return true;
  }
  return false;
}

void TDirSnapshot::ReadChunk() {
  // One buffer serves every snapshot read on this thread. That works because FEntries copies the
  // names before the next chunk overwrites them.
  thread_local std::vector<char> buffer(ChunkBytes);
  // Once let go, the descriptor's reading position is lost: what was read is all there is.
  const int descriptor = FHandle.Open();
  const ssize_t got = descriptor < 0 ? 0 : getdents64(descriptor, buffer.data(), buffer.size());
  if (got <= 0) {
    FEnded = true;
    FReadFailed = got < 0;
    return;
  }
  for (ssize_t offset = 0; offset < got;) {
    const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + offset);
    // Records differ in length, so each one tells where the next begins. The step comes before the
    // continue below; after it, a name passed over would be met again without end.
    offset += entry->d_reclen;
    const std::string_view name(entry->d_name);
    // A backslash would split the name into two components of the Windows form, so that the
    // path made from it would name another file.
    if (name == "." || name == ".." || name.find('\\') != std::string_view::npos) continue;
    FEntries.Add(name, entry->d_type, IsMountPoint(name));
  }
}

}  // namespace rtl::posix
