// The files of a directory listed ahead that a lister searched, each with what identifies the
// file and its state when it was read, so that the walk can tell whether it is still that file.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/internal/Mask.h"
#include "rtl/internal/WalkContext.h"
#include "rtl/posix/DirSnapshot.h"
#include "rtl/posix/Settled.h"

namespace rtl::posix {

// A content search's scan as the listers run it, its mask compiled once.
struct TCompiledScan {
  explicit TCompiledScan(TFileScan Scan)
      : Mask(Scan.Mask), ShortestFile(Scan.ShortestFile), Holds(std::move(Scan.Holds)) {}

  TMask Mask;
  int64_t ShortestFile;
  std::function<bool(std::string_view)> Holds;
};

class TScannedFiles {
 public:
  // A file as it was when it was read, and what was found in it.
  struct TFile {
    dev_t Device;
    ino_t Inode;
    off_t Size;
    TEntryTimes Times;
    bool Holds;

    // What was found, when the file that Now describes is still the one that was read.
    std::optional<bool> HoldsIfUnchanged(const struct stat& Now) const;
  };

  // Each Name once; Seal once all are added.
  void Add(std::string_view Name, const struct stat& Status, bool Holds);
  void Seal();
  // The file Name as it was scanned, or null when it was not.
  const TFile* Find(std::string_view Name) const;
  bool Empty() const { return FFiles.empty(); }

 private:
  struct TNamed {
    std::string Name;
    TFile File;
  };
  // By name once sealed: the walk looks each file up twice, and a directory holds few of them.
  std::vector<TNamed> FFiles;
};

// Scans the small regular files of Snapshot, read whole, whose names Scan's mask matches and
// whose times had settled as the snapshot's own must; null when there were none. Gives up early
// once Wanted is set (the walk, waiting, reads the rest beside its batch's threads) or Halt, asked
// before each file, says so (the search is paused or stopped).
std::unique_ptr<const TScannedFiles> ScanFiles(TDirSnapshot& Snapshot, const TCompiledScan& Scan,
                                               const std::function<bool()>& Halt,
                                               const std::atomic<bool>& Wanted);

}  // namespace rtl::posix
