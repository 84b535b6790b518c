// One directory as a listing reads it: its entries (read from the kernel lazily, chunk by chunk),
// the open directory with what identifies it, and the times that tell later whether it is
// unchanged since. Whoever lists through it (a listing, a lister reading ahead) owns it alone.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/linux/VirtualMounts.h"
#include "rtl/posix/DirEntries.h"
#include "rtl/posix/DirHandle.h"
#include "rtl/posix/DrivePath.h"
#include "rtl/posix/Settled.h"

namespace rtl::posix {

class TScannedFiles;

class TDirSnapshot {
 public:
  static constexpr std::size_t DotEntries = TDirEntries::DotEntries;

  // The listing of Directory, opened from the drive's root, or nothing with Error set to the
  // host's error code. It counts as settled when its times lay more than SettledAfter back (unset:
  // as long as its file system needs).
  static std::unique_ptr<TDirSnapshot> Open(const TDrivePath& Directory,
                                            std::optional<std::chrono::nanoseconds> SettledAfter,
                                            int& Error);
  // The listing of Directory, the entry Name of the open directory Parent: by that name only,
  // never through a link (ELOOP then).
  static std::unique_ptr<TDirSnapshot> OpenBelow(
      int Parent, const TDrivePath& Directory, const char* Name,
      std::optional<std::chrono::nanoseconds> SettledAfter, int& Error);
  // Takes Descriptor over (-1: errno says why it could not be opened), closing it on failure.
  static std::unique_ptr<TDirSnapshot> FromDescriptor(
      int Descriptor, const TDrivePath& Directory,
      std::optional<std::chrono::nanoseconds> SettledAfter, int& Error);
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
  bool AnyUnknownKind() const { return FEntries.AnyUnknownKind(); }

  std::string_view Name(std::size_t Index) const { return FEntries.Name(Index); }
  const char* CName(std::size_t Index) const { return FEntries.CName(Index); }
  // The entry's kind as a DT_ value; looked up (without following a link) only where the
  // kernel's listing did not tell it. DT_UNKNOWN when even that fails.
  unsigned char Kind(std::size_t Index);
  bool IsVirtualMount(std::size_t Index) const { return FEntries.IsVirtualMount(Index); }

  // The open directory, for looking up its entries; opened again where it was let go and is
  // still the same directory, else -1.
  int Descriptor() { return FHandle.Reopen(FPath.Host); }
  // The descriptor while the listing has it open, else -1; never opens the directory again.
  int OpenDescriptor() const { return FHandle.Open(); }
  // Hands the descriptor over to the caller, who closes it; what was read stays. -1 when none.
  int TakeDescriptor() { return FHandle.Take(); }

  // Of that path on that drive: two drives may resolve one host path to different directories.
  bool Lists(const TDrivePath& Directory) const {
    return FPath.Host == Directory.Host && FPath.Root == Directory.Root;
  }
  // False when the directory has been replaced or its entries may have changed since it was
  // read.
  bool Unchanged() const;
  // Unchanged, and still where its path leads: what a listing of that path would read now.
  bool UnchangedAtItsPath() const;
  // Its times had settled when it was opened: a change after that moves them on.
  bool Settled() const { return FSettled; }
  // How long the times of what it holds must lie back to have settled.
  std::chrono::nanoseconds SettleAfter() const { return FSettleAfter; }
  const TDrivePath& Path() const { return FPath; }

  // Whether the directories below it are being listed ahead of the walk already.
  bool SubdirectoriesListedAhead() const { return FSubdirectoriesListedAhead; }
  void MarkSubdirectoriesListedAhead() { FSubdirectoriesListedAhead = true; }

  // Whether a lister read it, on its own thread: the listers then free it too, since memory freed
  // on another thread than took it goes back under the lock of that thread's arena.
  bool ReadAhead() const { return FReadAhead; }
  void MarkReadAhead() { FReadAhead = true; }

  // What a content search's read-ahead found in its files, when it scanned them; else null.
  const TScannedFiles* ScannedFiles() const { return FScannedFiles.get(); }
  void SetScannedFiles(std::unique_ptr<const TScannedFiles> Files);

 private:
  TDirSnapshot() = default;
  bool IsMountPoint(std::string_view Name) const;
  void ReadChunk();

  TDrivePath FPath;
  TDirHandle FHandle;
  TEntryTimes FTimes;
  std::chrono::nanoseconds FSettleAfter{};
  bool FSettled = false;
  bool FSubdirectoriesListedAhead = false;
  bool FReadAhead = false;
  bool FEnded = false;
  bool FReadFailed = false;
  TDirEntries FEntries;
  std::shared_ptr<const TVirtualMounts> FMounts;
  const std::vector<TMountPoint>* FMountPoints = nullptr;  // Within FMounts.
  std::unique_ptr<const TScannedFiles> FScannedFiles;
};

}  // namespace rtl::posix
