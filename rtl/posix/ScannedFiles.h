// The files of a directory listed ahead that a lister searched, each with what identifies the
// file and its state when it was read, so that the walk can tell whether it is still that file.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "rtl/ListingReadAhead.h"
#include "rtl/Mask.h"
#include "rtl/posix/DirSnapshot.h"

namespace rtl::posix {

// A content search's scan as the listers run it, its mask compiled once.
struct TCompiledScan {
  explicit TCompiledScan(TFileScan Scan)
      : Mask(Scan.Mask),
        ShortestFile(Scan.ShortestFile),
        Holds(std::move(Scan.Holds)),
        Paused(std::move(Scan.Paused)) {}

  TMask Mask;
  int64_t ShortestFile;
  std::function<bool(std::string_view)> Holds;
  std::function<bool()> Paused;
};

class TScannedFiles {
 public:
  void Add(std::string_view Name, const struct stat& Status, bool Holds);
  // Whether the file Name, as Now describes it, is still the one scanned, and what was found.
  std::optional<bool> HoldsIfUnchanged(std::string_view Name, const struct stat& Now) const;
  bool Has(std::string_view Name) const { return FFiles.find(Name) != FFiles.end(); }
  bool Empty() const { return FFiles.empty(); }

 private:
  struct TFile {
    dev_t Device;
    ino_t Inode;
    off_t Size;
    timespec Modified;
    timespec Changed;
    bool Holds;
  };
  std::map<std::string, TFile, std::less<>> FFiles;
};

// Scans the small regular files of Snapshot, read whole, whose names Scan's mask matches and
// whose times had settled; null when there were none. Gives up early once Ending or Wanted is
// set (the walk, waiting, reads the rest beside its batch's threads) or the search is paused.
std::unique_ptr<const TScannedFiles> ScanFiles(TDirSnapshot& Snapshot, const TCompiledScan& Scan,
                                               const std::atomic<bool>& Ending,
                                               const std::atomic<bool>& Wanted);

}  // namespace rtl::posix
