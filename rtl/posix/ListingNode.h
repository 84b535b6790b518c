// The directories that the walk will enter, as the listers hold them ahead of it in the walk's
// order: what a listing for subdirectories yields, and each with its parent, its stage, and its
// listing once it has been read.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>

#include "rtl/internal/Mask.h"
#include "rtl/posix/DirSnapshot.h"
#include "rtl/posix/DrivePath.h"
#include "rtl/posix/EntryAttributes.h"

namespace rtl::posix {

// The directories that a listing for subdirectories yields: those of its entries that its mask
// matches, that are directories by kind, and that carry none of the attributes it excludes.
struct TSubdirectoryFilter {
  TMask Mask;
  int Exclude;

  // Looks the entry's kind up where the listing did not tell it, as the listing does.
  bool Passes(TDirSnapshot& Snapshot, std::size_t Index) const {
    const std::string_view name = Snapshot.Name(Index);
    if (!Mask.Matches(name)) return false;
    const unsigned char kind = Snapshot.Kind(Index);
    return kind == DT_DIR &&
           (KindAttributes(name, kind, Snapshot.IsVirtualMount(Index), false) & Exclude) == 0;
  }
};

// A listed directory whose subdirectories are still to be listed ahead.
struct TParent {
  // Whether Directory is the subdirectory Name of this one.
  bool Holds(const TDrivePath& Directory, std::string_view Name) const {
    const std::string_view host = Directory.Host;
    const std::size_t joint = Path.Host.size() + (Path.Host.back() == '/' ? 0 : 1);
    return Directory.Root == Path.Root && host.size() == joint + Name.size() &&
           host.starts_with(Path.Host) && host.substr(joint) == Name &&
           (joint == Path.Host.size() || host[joint - 1] == '/');
  }
  // Whether this is Directory or lies somewhere below it.
  bool AtOrBelow(const TDrivePath& Directory) const {
    const std::string_view host = Path.Host;
    return Path.Root == Directory.Root && host.starts_with(Directory.Host) &&
           (host.size() == Directory.Host.size() || Directory.Host.back() == '/' ||
            host[Directory.Host.size()] == '/');
  }

  const TDrivePath Path;
  // Which of its entries' own subdirectories are listed in turn.
  const std::shared_ptr<const TSubdirectoryFilter> Filter;
};

// A copy of a parent's descriptor, so that its subdirectories are opened by name in it rather than
// by their path, as the walk opens them where it holds the parent.
class TOpenParent {
 public:
  TOpenParent(int Descriptor, std::atomic<std::size_t>& Open)
      : FDescriptor(Descriptor), FOpen(Open) {}
  ~TOpenParent() {
    close(FDescriptor);
    FOpen.fetch_sub(1, std::memory_order_relaxed);
  }
  TOpenParent(const TOpenParent&) = delete;
  TOpenParent& operator=(const TOpenParent&) = delete;

  int Descriptor() const { return FDescriptor; }

 private:
  const int FDescriptor;
  std::atomic<std::size_t>& FOpen;
};

enum class TStage { Pending, Listing, Listed, LeftToWalk };

struct TNode;
using TSequence = std::list<TNode>;

// A directory that the walk will enter, in its place in the walk's order.
struct TNode {
  std::shared_ptr<const TParent> Parent;
  // Until a lister takes it on; then the lister lets it go, which may close it.
  std::shared_ptr<const TOpenParent> OpenParent;
  std::string Name;
  std::atomic<TStage> Stage{TStage::Pending};
  // Passed by while it was being listed; the lister that lists it removes it.
  bool Dropped = false;
  // The walk waits for it: its lister searches no more of its files.
  std::atomic<bool> Wanted{false};
  std::unique_ptr<TDirSnapshot> Snapshot;
  // Its neighbours among the pending nodes while it is one; the sequence's end where it has none.
  TSequence::iterator PendingPrev;
  TSequence::iterator PendingNext;

  bool Lists(const TDrivePath& Directory) const { return Parent->Holds(Directory, Name); }
};

}  // namespace rtl::posix
