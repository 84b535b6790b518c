// The listers of one walk: the sequence of directories to come, in the walk's order, which
// threads of their own list ahead of it, and the walk's side of the hand-over, under one lock.
// Shared by the walk's context and the listing threads, so that a lister stuck in the kernel may
// outlive the walk: once told to end, it asks nothing more of the search it served.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/internal/WalkContext.h"
#include "rtl/posix/DirSnapshot.h"
#include "rtl/posix/DrivePath.h"
#include "rtl/posix/ListingNode.h"
#include "rtl/posix/PendingNodes.h"
#include "rtl/posix/ScannedFiles.h"

namespace rtl::posix {

// What the host's tools (top, ps, a debugger) show for a thread that lists ahead.
constexpr const char* ListerThreadName = "kvn-lister";

// How many of Wanted threads list ahead for a walk on the processors that it may use.
std::size_t ListersFor(std::size_t Wanted);

class TListers {
 public:
  // At most HeldAtMost listings are held ahead, and as many parents open; they are taken only
  // where their times had settled by SettledAfter. The files of each directory listed are
  // scanned too when Scan is given.
  TListers(std::size_t HeldAtMost, std::optional<std::chrono::nanoseconds> SettledAfter,
           TWalkControl Control, std::optional<TFileScan> Scan);
  ~TListers();
  TListers(const TListers&) = delete;
  TListers& operator=(const TListers&) = delete;

  // A lister's body, on a thread of its own: it lists until End.
  void Run();
  // Tells every lister to end; from now on none asks the search anything.
  void End();

  // On the walking thread. The listing of Directory read ahead, complete and unchanged, when one
  // is held; else nothing. Listings held for directories before that one in the walk's order are
  // given up: the walk has passed them by.
  std::unique_ptr<TDirSnapshot> Take(const TDrivePath& Directory);
  // Lists first the directories below Snapshot, read whole, that a listing by Mask excluding the
  // attributes Exclude yields.
  void Queue(TDirSnapshot& Snapshot, std::string_view Mask, int Exclude);
  // The walk is done with Directory and all below it.
  void Passed(const TDrivePath& Directory);
  // Has Descriptor, a directory's that the walk is done with, closed on the listers; false when
  // it cannot, and the caller closes it.
  bool CloseLater(int Descriptor);
  // Has a listing that the walk is done with, its descriptor taken out, destroyed on the listers.
  void DisposeLater(std::unique_ptr<TDirSnapshot> Snapshot);
  // The walk is short of descriptors: lets go of every listing held ahead and every descriptor
  // waiting to be closed, and lists nothing more ahead. False when nothing was held.
  bool GiveBack();

 private:
  // The snapshot of the node, or nothing to leave it to the walk, and the nodes below it; its
  // files searched as well when Scan.
  std::unique_ptr<TDirSnapshot> List(const TNode& Node, const TOpenParent* Open, bool Scan,
                                     TSequence& Below);
  // False once the search is stopped; waits meanwhile while it is paused.
  bool GoOn();
  bool Stopped();
  bool Paused();
  void NodesBelow(TDirSnapshot& Snapshot, const std::shared_ptr<const TSubdirectoryFilter>& Filter,
                  TSequence& Below);
  // Nothing where the directory is no longer open or too many are.
  std::shared_ptr<const TOpenParent> HoldOpen(TDirSnapshot& Snapshot) const;
  TSequence::iterator Claimable();
  // Under the lock, once the walk has freed places: some listers sleep, and half the window is
  // free again, so that they are woken in a batch rather than for every place.
  bool ListersWantWaking() const;
  // The first pending node past Node in the sequence, or its end.
  TSequence::iterator FirstPendingAfter(TSequence::iterator Node);
  // Moves Run, new pending nodes, into the sequence in front of At, and among the pending ones
  // in front of NextPending, the first of them past At (or the end).
  void InsertBefore(TSequence::iterator At, TSequence::iterator NextPending, TSequence& Run);
  // Each removes nodes into Garbage, to be destroyed once the lock is let go; nodes being listed
  // are only marked.
  void Drop(TSequence::iterator Node, TSequence& Garbage);
  void DropBefore(TSequence::iterator Node, TSequence& Garbage);
  void DropBelow(const TDrivePath& Directory, TSequence& Garbage);
  // False when the search was stopped first.
  bool AwaitListed(std::unique_lock<std::mutex>& Lock, TSequence::iterator Node);
  // On the walking thread, Garbage from under the lock: destroyed on the listers as well.
  void DisposeLater(TSequence& Garbage);
  // How many of each kind the walk hands to the listers at a time: half as many as listings are
  // held. None once it was short of descriptors, or where none are held: it lets go itself.
  std::size_t LeftOverTogether() const;
  // On the walking thread: hands what it is done with to the listers once there is enough of it,
  // or lets go of it itself while they have not taken the last of it yet.
  void HandOverLeftOver();

  const std::optional<std::chrono::nanoseconds> FSettledAfter;
  const std::optional<TCompiledScan> FScan;
  // The search's, asked under FControlLock until End, never after.
  const TWalkControl FControl;
  std::shared_mutex FControlLock;
  std::atomic<bool> FEnding{false};
  // Listings held ahead at most; none once the walk has been short of descriptors.
  std::atomic<std::size_t> FHeldAtMost;
  mutable std::atomic<std::size_t> FParentsOpen{0};
  std::mutex FLock;
  std::condition_variable FListerWake;
  std::condition_variable FWalkWake;
  TSequence FSequence;
  TPendingNodes FPending;
  // Nodes being listed, listed, or left to the walk: each holds a place in the window.
  std::size_t FHeld = 0;
  std::size_t FSleeping = 0;
  bool FWalkWaiting = false;
  // Directories still to be listed without their files, since the walk caught up.
  std::size_t FListedToGetAhead = 0;
  // The filter of the walk's last listing, shared by the nodes below it.
  std::string FMaskText;
  std::shared_ptr<const TSubdirectoryFilter> FFilter;
  // What the walk is done with, for the listers to let go of: closing a directory costs the
  // kernel about as much as opening it, and the listings and nodes, most of which a lister made,
  // go back to its memory arena under the arena's lock when freed on another thread (a fifth of
  // a name search over small directories).
  struct TLeftOver {
    std::vector<int> Descriptors;
    std::vector<std::unique_ptr<TDirSnapshot>> Snapshots;
    TSequence Nodes;
    bool Empty() const { return Descriptors.empty() && Snapshots.empty() && Nodes.empty(); }
    // Closes and destroys all it holds.
    void Clear();
  };
  // The walk's own, until it hands it over as FHandedOver.
  TLeftOver FLeftOver;
  TLeftOver FHandedOver;
  // Whether a lister is letting go of the last FHandedOver.
  bool FHandedOverTaken = false;
};

}  // namespace rtl::posix
