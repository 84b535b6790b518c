// The POSIX host's side of a walk context: its listers, and the listing kept for a directory's
// second listing. Used on the walking thread only, by the context's listings.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rtl/internal/HelperThreads.h"
#include "rtl/internal/WalkContext.h"
#include "rtl/posix/DirSnapshot.h"
#include "rtl/posix/DrivePath.h"

namespace rtl::posix {
class TListers;
}  // namespace rtl::posix

namespace rtl {

struct TWalkContext::TState {
  TState(const TWalkOptions& Options, TWalkControl Control, std::optional<TFileScan> Scan);
  ~TState();

  // The listing of Directory: the one kept, when it is of Directory and unchanged (looked at
  // unless Since says nothing changed), else one read ahead, else one read now; nothing with
  // Error set when it cannot be read, or once the search was stopped.
  std::unique_ptr<posix::TDirSnapshot> Take(const posix::TDrivePath& Directory,
                                            TSinceLastListing Since, int& Error);
  // A listing that its walk is done with: kept for the next listing when whole, else let go.
  void Done(std::unique_ptr<posix::TDirSnapshot> Snapshot);

  // For a listing read whole, which stays open while the walk lists the directories below it: it
  // needs its directory no more, and lets the descriptor go.
  void LetDescriptorGo(posix::TDirSnapshot& Snapshot);

  // Has the directories below Snapshot, read whole, that a listing by Mask excluding Exclude
  // yields, listed ahead, unless they are already.
  void ListAheadBelow(posix::TDirSnapshot& Snapshot, std::string_view Mask, int Exclude);
  // The walk is done with Directory and all below it.
  void PassedBelow(const posix::TDrivePath& Directory);

  // The walk is short of descriptors: gives back every one that is not the walk's own listing's,
  // and holds fewer from now on. False when there was none to give.
  bool GiveBack();

  TWalkOptions Options;
  const TWalkControl Control;

 private:
  void StartListers(std::optional<TFileScan> Scan);
  std::unique_ptr<posix::TDirSnapshot> Open(const posix::TDrivePath& Directory, int& Error);
  std::unique_ptr<posix::TDirSnapshot> OpenOnce(const posix::TDrivePath& Directory, int& Error);
  // Whether a drive's root is reached through a link, so that no whole path below it opens; noted
  // once one of them failed for a link.
  bool ReachedThroughLink(const std::string& Root) const;
  void NoteWhetherReachedThroughLink(const std::string& Root);
  void Let(std::unique_ptr<posix::TDirSnapshot> Snapshot);
  void CloseDescriptor(int Descriptor);

  // Shared with the listing threads, which may outlive the walk where the kernel holds one.
  std::shared_ptr<posix::TListers> FListers;
  THelperThreads FListerThreads;
  std::unique_ptr<posix::TDirSnapshot> FKept;
  std::vector<std::string> FRootsThroughLinks;
};

}  // namespace rtl
