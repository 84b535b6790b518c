#include "rtl/posix/DirSnapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>

#include "rtl/posix/EntryDetails.h"
#include "rtl/posix/ListedAhead.h"
#include "rtl/linux/OpenInDrive.h"
#include "rtl/posix/ScannedFiles.h"
#include "rtl/posix/Settled.h"

namespace rtl::posix {

namespace {

constexpr std::size_t ChunkBytes = 64 * 1024;

thread_local std::unique_ptr<TDirSnapshot> Kept;

}  // namespace

// A thread's listings that hold their directory open for the subdirectories. A snapshot is
// normally released on the thread that listed it, but the record that owns it may be dropped on
// another; so each refers to its thread's set, which outlives the thread if it must, under a lock.
struct THeldLevels {
  std::mutex Lock;
  std::vector<TDirSnapshot*> Snapshots;
};

namespace {

const std::shared_ptr<THeldLevels>& ThreadHeldLevels() {
  thread_local const std::shared_ptr<THeldLevels> levels = std::make_shared<THeldLevels>();
  return levels;
}

}  // namespace

std::optional<int> TDirSnapshot::OpenBelowHeldParent(const TDrivePath& Directory) {
  if (Directory.DriveRoot) return std::nullopt;
  const std::string& host = Directory.Host;
  const std::size_t slash = host.rfind('/');
  if (slash == std::string::npos || slash + 1 >= host.size()) return std::nullopt;
  const std::string_view parent(host.data(), slash == 0 ? 1 : slash);
  const char* name = host.c_str() + slash + 1;
  THeldLevels& levels = *ThreadHeldLevels();
  std::lock_guard lock(levels.Lock);
  for (auto held = levels.Snapshots.rbegin(); held != levels.Snapshots.rend(); ++held) {
    if ((*held)->FPath.Host != parent || (*held)->FPath.Root != Directory.Root) continue;
    // One component, never "." or "..", and no link followed: it stays below the parent, which is
    // within the drive. A link is left to the look-up from the drive's root, which resolves it
    // within the drive as a listing without a held parent would.
    const int descriptor =
        openat((*held)->FDescriptor, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0 && (errno == ELOOP || errno == ENOTDIR)) return std::nullopt;
    return descriptor;
  }
  return std::nullopt;
}

std::unique_ptr<TDirSnapshot> TDirSnapshot::Open(const TDrivePath& Directory, int& Error) {
  const std::optional<int> belowParent = OpenBelowHeldParent(Directory);
  return FromDescriptor(belowParent ? *belowParent : OpenInDrive(Directory, O_RDONLY | O_DIRECTORY),
                        Directory, Error);
}

std::unique_ptr<TDirSnapshot> TDirSnapshot::OpenBelow(int Parent, const TDrivePath& Directory,
                                                      const char* Name, int& Error) {
  return FromDescriptor(openat(Parent, Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC),
                        Directory, Error);
}

std::unique_ptr<TDirSnapshot> TDirSnapshot::FromDescriptor(int Descriptor,
                                                           const TDrivePath& Directory,
                                                           int& Error) {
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
  // Closed with the snapshot from here on, whatever fails.
  snapshot->FDescriptor = Descriptor;
  struct stat status {};
  if (fstat(Descriptor, &status) != 0) {
    Error = errno;
    return nullptr;
  }
  snapshot->FPath = Directory;
  snapshot->FDevice = status.st_dev;
  snapshot->FInode = status.st_ino;
  snapshot->FModified = status.st_mtim;
  snapshot->FChanged = status.st_ctim;
  timespec now{};
  snapshot->FSettled = clock_gettime(CLOCK_REALTIME, &now) == 0 && TimeSettled(status.st_mtim, now);
  snapshot->FMounts = CurrentVirtualMounts();
  snapshot->FMountPoints = snapshot->FMounts->PointsIn(status.st_dev, status.st_ino);
  snapshot->Add(".", DT_DIR);
  snapshot->Add("..", DT_DIR);
  return snapshot;
}

TDirSnapshot::~TDirSnapshot() {
  ReleaseDescriptor();
}

void TDirSnapshot::SetScannedFiles(std::unique_ptr<const TScannedFiles> Files) {
  FScannedFiles = std::move(Files);
}

bool TDirSnapshot::Has(std::size_t Index) {
  while (Index >= FEntries.size() && !FEnded) ReadChunk();
  return Index < FEntries.size();
}

void TDirSnapshot::ReadAll() {
  while (!FEnded) ReadChunk();
}

bool TDirSnapshot::ReadMore() {
  if (!FEnded) ReadChunk();
  return !FEnded;
}

std::string_view TDirSnapshot::Name(std::size_t Index) const {
  const TEntry& entry = FEntries[Index];
  return {FNames.data() + entry.NameOffset, entry.NameLength};
}

unsigned char TDirSnapshot::Kind(std::size_t Index) {
  TEntry& entry = FEntries[Index];
  if (entry.Kind != DT_UNKNOWN) return entry.Kind;
  struct stat status {};
  const int descriptor = Descriptor();
  if (descriptor >= 0 && LookUpInDirectory(descriptor, CName(Index), status))
    entry.Kind = IFTODT(status.st_mode);
  return entry.Kind;
}

int TDirSnapshot::Descriptor() {
  if (FDescriptor >= 0) return FDescriptor;
  const int descriptor = open(FPath.Host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return -1;
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || status.st_dev != FDevice || status.st_ino != FInode) {
    close(descriptor);
    return -1;
  }
  FDescriptor = descriptor;
  return FDescriptor;
}

bool TDirSnapshot::Unchanged() const {
  if (!FSettled) return false;
  struct stat status {};
  // The open directory is the one that was read; by its path another may stand there now.
  const int looked =
      FDescriptor >= 0 ? fstat(FDescriptor, &status) : stat(FPath.Host.c_str(), &status);
  return looked == 0 && status.st_dev == FDevice && status.st_ino == FInode &&
         SameTime(status.st_mtim, FModified) && SameTime(status.st_ctim, FChanged);
}

void TDirSnapshot::ReleaseDescriptor() {
  if (FHeldBy) {
    // Its last owner may be this snapshot: it must outlive the lock.
    const std::shared_ptr<THeldLevels> levels = std::move(FHeldBy);
    std::lock_guard lock(levels->Lock);
    std::vector<TDirSnapshot*>& held = levels->Snapshots;
    held.erase(std::find(held.begin(), held.end(), this));
  }
  if (FDescriptor >= 0 && !CloseAhead(FDescriptor)) close(FDescriptor);
  FDescriptor = -1;
}

void TDirSnapshot::HoldForSubdirectories() {
  if (FDescriptor < 0 || FHeldBy) return;
  const std::shared_ptr<THeldLevels>& levels = ThreadHeldLevels();
  {
    std::lock_guard lock(levels->Lock);
    if (levels->Snapshots.size() < HeldLevels) {
      levels->Snapshots.push_back(this);
      FHeldBy = levels;
      return;
    }
  }
  ReleaseDescriptor();
}

void TDirSnapshot::Add(std::string_view Name, unsigned char Kind) {
  if (Kind == DT_UNKNOWN) FAnyUnknownKind = true;
  const bool mount = IsMountPoint(Name);
  // The kernel's record of an entry, name included, is at most as long as its length field holds.
  static_assert(std::numeric_limits<decltype(TEntry::NameLength)>::max() >=
                std::numeric_limits<decltype(dirent64::d_reclen)>::max());
  FEntries.push_back(
      {static_cast<uint32_t>(FNames.size()), static_cast<uint16_t>(Name.size()), Kind, mount});
  FNames.append(Name);
  FNames += '\0';
}

bool TDirSnapshot::IsMountPoint(std::string_view Name) const {
  if (FMountPoints == nullptr) return false;
  // A directory bound elsewhere shares its points with the original: one name may stand for a
  // mount in each place.
  bool lookedUp = false;
  struct stat status {};
  for (const TMountPoint& point : *FMountPoints) {
    if (point.Name != Name) continue;
    if (!lookedUp) {
      lookedUp = true;
      // What cannot be looked up is taken for the mount point: better passed over than entered.
      if (FDescriptor < 0 || !LookUpInDirectory(FDescriptor, std::string(Name).c_str(), status))
        return true;
    }
    if (status.st_dev == point.Device) return true;
  }
  return false;
}

void TDirSnapshot::ReadChunk() {
  thread_local std::vector<char> buffer(ChunkBytes);
  // Once released, the descriptor's reading position is lost: what was read is all there is.
  const ssize_t got = FDescriptor < 0 ? 0 : getdents64(FDescriptor, buffer.data(), buffer.size());
  if (got <= 0) {
    FEnded = true;
    FReadFailed = got < 0;
    return;
  }
  for (ssize_t offset = 0; offset < got;) {
    const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + offset);
    offset += entry->d_reclen;
    const std::string_view name(entry->d_name);
    // A backslash would split the name into two components of the Windows form, so that the
    // path made from it would name another file.
    if (name == "." || name == ".." || name.find('\\') != std::string_view::npos) continue;
    Add(name, entry->d_type);
  }
}

void KeepForNextListing(std::unique_ptr<TDirSnapshot> Snapshot) {
  // A walk's listing of subdirectories comes after the one by the mask, never before it, so its
  // directory is not worth holding for the next listing.
  if (Snapshot->HeldForSubdirectories()) Snapshot->ReleaseDescriptor();
  Kept = std::move(Snapshot);
}

std::unique_ptr<TDirSnapshot> TakeKept(const TDrivePath& Directory, TSinceLastListing Since) {
  std::unique_ptr<TDirSnapshot> kept = std::move(Kept);
  if (!kept || !kept->Lists(Directory)) return nullptr;
  // Looked at when the last listing was made, or taken from the listers.
  if (Since != TSinceLastListing::NothingChanged && !kept->Unchanged()) return nullptr;
  return kept;
}

}  // namespace rtl::posix
