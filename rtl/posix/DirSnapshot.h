// One directory's entries (name and kind) as the kernel lists them, read once, lazily, and kept
// compact. The walk lists each directory twice back to back, first by its mask and then for its
// subdirectories: a listing that read the whole directory leaves its snapshot on its thread, and
// the thread's very next listing, if it is of the same path on the same drive and the directory
// that was read has not been changed since (same modification and change times, and it had not
// changed just before it was read), takes it instead of reading again. "." and ".." always come
// first, whatever order the kernel gives them in.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/SearchRec.h"
#include "rtl/posix/DrivePath.h"
#include "rtl/linux/VirtualMounts.h"

namespace rtl::posix {

class TScannedFiles;

class TDirSnapshot {
 public:
  // "." and ".." stand first in every snapshot.
  static constexpr std::size_t DotEntries = 2;

  // The listing of Directory, or nothing with Error set to the host's error code.
  static std::unique_ptr<TDirSnapshot> Open(const TDrivePath& Directory, int& Error);
  // The listing of Directory, the entry Name of the open directory Parent: by that name only, never
  // through a link (ELOOP then).
  static std::unique_ptr<TDirSnapshot> OpenBelow(int Parent, const TDrivePath& Directory,
                                                 const char* Name, int& Error);
  ~TDirSnapshot();
  TDirSnapshot(const TDirSnapshot&) = delete;
  TDirSnapshot& operator=(const TDirSnapshot&) = delete;

  // True when entry Index exists, reading on from the kernel as far as needed. A read that fails
  // ends the listing there.
  bool Has(std::size_t Index);
  void ReadAll();
  // Reads on from the kernel once; false once the listing has ended.
  bool ReadMore();
  // Read to the directory's end, not cut short by a failed read.
  bool Complete() const { return FEnded && !FReadFailed; }
  bool AnyUnknownKind() const { return FAnyUnknownKind; }

  std::string_view Name(std::size_t Index) const;
  const char* CName(std::size_t Index) const { return FNames.data() + FEntries[Index].NameOffset; }
  // The entry's kind as a DT_ value; looked up (without following a link) only where the
  // kernel's listing did not tell it. DT_UNKNOWN when even that fails.
  unsigned char Kind(std::size_t Index);
  bool IsVirtualMount(std::size_t Index) const { return FEntries[Index].VirtualMount; }

  // The open directory, for looking up its entries; opened again after ReleaseDescriptor when
  // it is still the same directory, else -1.
  int Descriptor();
  void ReleaseDescriptor();
  // The descriptor while the listing has it open, else -1; never opens the directory again.
  int OpenDescriptor() const { return FDescriptor; }
  // For a listing that stays open while the walk lists the directories below it: they are then
  // opened relative to this one, by name, rather than by their path from the drive's root. Only
  // the thread's first HeldLevels such listings keep their descriptor; the others release it.
  void HoldForSubdirectories();
  bool HeldForSubdirectories() const { return FHeldBy != nullptr; }

  // Of that path on that drive: two drives may resolve one host path to different directories.
  bool Lists(const TDrivePath& Directory) const {
    return FPath.Host == Directory.Host && FPath.Root == Directory.Root;
  }
  // False when the directory has been replaced or its entries may have changed since it was
  // opened.
  bool Unchanged() const;
  // Its times were older, when it was opened, than the steps in which a file system keeps them:
  // a change after that moves them on.
  bool Settled() const { return FSettled; }
  const TDrivePath& Path() const { return FPath; }

  // Whether the directories below it are being listed ahead of the walk already.
  bool SubdirectoriesListedAhead() const { return FSubdirectoriesListedAhead; }
  void MarkSubdirectoriesListedAhead() { FSubdirectoriesListedAhead = true; }

  // What a content search's read-ahead found in its files, when it scanned them; else null.
  const TScannedFiles* ScannedFiles() const { return FScannedFiles.get(); }
  void SetScannedFiles(std::unique_ptr<const TScannedFiles> Files);

 private:
  struct TEntry {
    uint32_t NameOffset;
    // Names may be longer than 255 bytes: FUSE file systems (NTFS among them) list up to 1024.
    uint16_t NameLength;
    unsigned char Kind;
    bool VirtualMount;
  };

  TDirSnapshot() = default;
  // Takes Descriptor over, closing it on failure.
  static std::unique_ptr<TDirSnapshot> FromDescriptor(int Descriptor, const TDrivePath& Directory,
                                                      int& Error);
  // A descriptor (or -1 with errno) when a listing of the parent is held; else nothing.
  static std::optional<int> OpenBelowHeldParent(const TDrivePath& Directory);
  void Add(std::string_view Name, unsigned char Kind);
  bool IsMountPoint(std::string_view Name) const;
  void ReadChunk();

  TDrivePath FPath;
  int FDescriptor = -1;
  dev_t FDevice = 0;
  ino_t FInode = 0;
  timespec FModified{};
  timespec FChanged{};
  bool FSettled = false;
  bool FSubdirectoriesListedAhead = false;
  bool FEnded = false;
  bool FReadFailed = false;
  bool FAnyUnknownKind = false;
  std::string FNames;  // Each name followed by a zero byte.
  std::vector<TEntry> FEntries;
  std::shared_ptr<struct THeldLevels> FHeldBy;  // Set while held for subdirectories.
  std::shared_ptr<const TVirtualMounts> FMounts;
  const std::vector<TMountPoint>* FMountPoints = nullptr;  // Within FMounts.
  std::unique_ptr<const TScannedFiles> FScannedFiles;
};

// How many listings a thread holds open for their subdirectories at most, whatever the depth.
constexpr std::size_t HeldLevels = 16;

// Leaves a completely read snapshot for the thread's next listing. A listing by the mask keeps its
// descriptor, so that telling whether the directory changed meanwhile needs no look-up by path;
// the next listing ends it either way.
void KeepForNextListing(std::unique_ptr<TDirSnapshot> Snapshot);
// The kept snapshot if it is of Directory, unchanged since, which is looked at unless the caller
// changed nothing since; every call ends what was kept.
std::unique_ptr<TDirSnapshot> TakeKept(const TDrivePath& Directory, TSinceLastListing Since);

}  // namespace rtl::posix
