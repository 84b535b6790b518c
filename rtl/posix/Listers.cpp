#include "rtl/posix/Listers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>
#include <optional>
#include <utility>

#include "rtl/internal/DriveTable.h"
#include "rtl/internal/SpinWait.h"
#include "rtl/internal/Tuning.h"
#include "rtl/linux/ProcessorShare.h"

namespace rtl::posix {

using tuning::ListedToGetAhead;

namespace {

// The lock is held for a moment at a time by the walk and every lister: one that finds it taken
// spins a little before it sleeps, since each sleeper must then be woken through the kernel,
// which on a virtual machine costs many times the wait.
std::unique_lock<std::mutex> Acquire(std::mutex& Lock) {
  if (SpinUntil([&] { return Lock.try_lock(); },
                std::chrono::steady_clock::now() + tuning::SpinForListersLock))
    return std::unique_lock(Lock, std::adopt_lock);
  return std::unique_lock(Lock);
}

}  // namespace

std::size_t ListersFor(std::size_t Wanted) {
  const std::size_t processors = ProcessorsToUse();
  return processors > tuning::KeptBusy ? std::min(Wanted, processors - tuning::KeptBusy) : 0;
}

TListers::TListers(std::size_t HeldAtMost, std::optional<std::chrono::nanoseconds> SettledAfter,
                   TWalkControl Control, std::optional<TFileScan> Scan)
    : FSettledAfter(SettledAfter),
      FScan(std::move(Scan)),
      FControl(std::move(Control)),
      FHeldAtMost(HeldAtMost),
      FPending(FSequence) {}

TListers::~TListers() {
  FLeftOver.Clear();
  FHandedOver.Clear();
}

void TListers::TLeftOver::Clear() {
  for (const int descriptor : Descriptors) close(descriptor);
  Descriptors.clear();
  Snapshots.clear();
  Nodes.clear();
}

void TListers::End() {
  {
    std::unique_lock control(FControlLock);
    std::unique_lock lock = Acquire(FLock);
    FEnding = true;
  }
  FListerWake.notify_all();
}

bool TListers::Stopped() {
  std::shared_lock control(FControlLock);
  return FEnding.load(std::memory_order_relaxed) || FControl.Stopped();
}

bool TListers::Paused() {
  std::shared_lock control(FControlLock);
  return !FEnding.load(std::memory_order_relaxed) && FControl.Paused();
}

bool TListers::GoOn() {
  // A paused search reads nothing: the lister waits where it is.
  while (Paused()) {
    std::unique_lock lock = Acquire(FLock);
    FListerWake.wait_for(lock, tuning::PausedLookEvery);
  }
  return !Stopped();
}

std::shared_ptr<const TOpenParent> TListers::HoldOpen(TDirSnapshot& Snapshot) const {
  // Not opened again where the walk let it go: that keeps its descriptors bounded.
  const int directory = Snapshot.OpenDescriptor();
  if (directory < 0) return nullptr;
  if (FParentsOpen.fetch_add(1, std::memory_order_relaxed) >= FHeldAtMost) {
    FParentsOpen.fetch_sub(1, std::memory_order_relaxed);
    return nullptr;
  }
  const int copy = fcntl(directory, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    FParentsOpen.fetch_sub(1, std::memory_order_relaxed);
    return nullptr;
  }
  try {
    return std::make_shared<const TOpenParent>(copy, FParentsOpen);
  } catch (const std::bad_alloc&) {
    close(copy);
    FParentsOpen.fetch_sub(1, std::memory_order_relaxed);
    throw;
  }
}

void TListers::NodesBelow(TDirSnapshot& Snapshot,
                          const std::shared_ptr<const TSubdirectoryFilter>& Filter,
                          TSequence& Below) {
  std::shared_ptr<const TParent> parent;
  std::shared_ptr<const TOpenParent> open;
  for (std::size_t index = TDirSnapshot::DotEntries;
       Snapshot.Has(index) && Below.size() < tuning::MostListedBelow; ++index) {
    // A directory of a million files holds no subdirectory to list, but a stop may come while
    // it is looked through.
    if (index % tuning::EntriesBetweenStopLooks == 0 && Stopped()) break;
    if (!Filter->Passes(Snapshot, index)) continue;
    if (!parent) {
      parent = std::make_shared<const TParent>(TParent{Snapshot.Path(), Filter});
      open = HoldOpen(Snapshot);
    }
    TNode& node = Below.emplace_back();
    node.Parent = parent;
    node.OpenParent = open;
    node.Name = Snapshot.Name(index);
  }
  Snapshot.MarkSubdirectoriesListedAhead();
}

std::unique_ptr<TDirSnapshot> TListers::List(const TNode& Node, const TOpenParent* Open, bool Scan,
                                             TSequence& Below) {
  const TParent& parent = *Node.Parent;
  // Joined as the walk joins the path that it asks for.
  TDrivePath path{parent.Path.Root, parent.Path.Host, false};
  AppendBelowRoot(path.Host, path.Host.size(), Node.Name, '/');
  int error = 0;
  std::unique_ptr<TDirSnapshot> snapshot =
      Open != nullptr ? TDirSnapshot::OpenBelow(Open->Descriptor(), path, Node.Name.c_str(),
                                                FSettledAfter, error)
                      : TDirSnapshot::Open(path, FSettledAfter, error);
  // One that may change unseen the walk would read again anyway; a failure it meets itself.
  if (!snapshot || !snapshot->Settled()) return nullptr;
  snapshot->MarkReadAhead();
  // A stop need not wait for a long listing that the walk may never come to; a pause holds it.
  while (GoOn() && snapshot->ReadMore()) {
  }
  if (!snapshot->Complete()) return nullptr;
  NodesBelow(*snapshot, Node.Parent->Filter, Below);
  if (Scan)
    snapshot->SetScannedFiles(ScanFiles(
        *snapshot, *FScan, [this] { return Paused() || Stopped(); }, Node.Wanted));
  return snapshot;
}

bool TListers::ListersWantWaking() const {
  return FSleeping > 0 && FHeld <= FHeldAtMost / 2;
}

TSequence::iterator TListers::Claimable() {
  return FHeld < FHeldAtMost ? FPending.First() : FSequence.end();
}

TSequence::iterator TListers::FirstPendingAfter(TSequence::iterator Node) {
  // Few of the nodes past it are not pending: those claimed since it was.
  TSequence::iterator next = std::next(Node);
  while (next != FSequence.end() && next->Stage.load(std::memory_order_relaxed) != TStage::Pending)
    ++next;
  return next;
}

void TListers::InsertBefore(TSequence::iterator At, TSequence::iterator NextPending,
                            TSequence& Run) {
  if (Run.empty()) return;
  const TSequence::iterator first = Run.begin();
  FSequence.splice(At, Run);
  FPending.LinkBefore(NextPending, first, At);
}

void TListers::Run() {
  for (;;) {
    if (!GoOn()) return;
    std::unique_lock lock = Acquire(FLock);
    TSequence::iterator node = FSequence.end();
    while (!FEnding && FHandedOver.Empty() && (node = Claimable()) == FSequence.end()) {
      ++FSleeping;
      FListerWake.wait(lock);
      --FSleeping;
    }
    if (FEnding) return;
    if (!FHandedOver.Empty()) {
      TLeftOver leftOver;
      std::swap(leftOver, FHandedOver);
      FHandedOverTaken = true;
      lock.unlock();
      leftOver.Clear();
      lock = Acquire(FLock);
      FHandedOverTaken = false;
      continue;
    }
    FPending.Unlink(node);
    node->Stage.store(TStage::Listing, std::memory_order_relaxed);
    ++FHeld;
    const bool scan = FScan && FListedToGetAhead == 0;
    if (FListedToGetAhead > 0) --FListedToGetAhead;
    std::shared_ptr<const TOpenParent> open = std::move(node->OpenParent);
    lock.unlock();
    TSequence below;
    std::unique_ptr<TDirSnapshot> snapshot;
    try {
      snapshot = List(*node, open.get(), scan, below);
    } catch (...) {
      // Whatever failed, the walk lists the directory itself.
      snapshot.reset();
      below.clear();
    }
    // Here rather than on the walk, which would close the parent with its last subdirectory.
    open.reset();
    TSequence garbage;
    bool wakeWalk = false;
    bool wakeListers = false;
    lock = Acquire(FLock);
    if (node->Dropped) {
      --FHeld;
      garbage.splice(garbage.end(), FSequence, node);
      garbage.splice(garbage.end(), below);
    } else {
      node->Snapshot = std::move(snapshot);
      const bool anyBelow = !below.empty();
      if (anyBelow) InsertBefore(std::next(node), FirstPendingAfter(node), below);
      node->Stage.store(node->Snapshot ? TStage::Listed : TStage::LeftToWalk,
                        std::memory_order_release);
      wakeWalk = FWalkWaiting;
      wakeListers = anyBelow && FSleeping > 0;
    }
    // Woken once the lock is let go, so that the kernel's wake-up does not hold up the others.
    lock.unlock();
    if (wakeWalk) FWalkWake.notify_one();
    if (wakeListers) FListerWake.notify_all();
    garbage.clear();
    snapshot.reset();
  }
}

void TListers::Drop(TSequence::iterator Node, TSequence& Garbage) {
  if (Node->Stage.load(std::memory_order_relaxed) == TStage::Listing) {
    Node->Dropped = true;
    return;
  }
  if (Node->Stage.load(std::memory_order_relaxed) == TStage::Pending) {
    FPending.Unlink(Node);
  } else {
    --FHeld;
  }
  Garbage.splice(Garbage.end(), FSequence, Node);
}

void TListers::DropBefore(TSequence::iterator Node, TSequence& Garbage) {
  for (TSequence::iterator at = FSequence.begin(); at != Node;) Drop(at++, Garbage);
}

void TListers::DropBelow(const TDrivePath& Directory, TSequence& Garbage) {
  for (TSequence::iterator at = FSequence.begin(); at != FSequence.end();) {
    if (!at->Dropped && !at->Parent->AtOrBelow(Directory)) return;
    Drop(at++, Garbage);
  }
}

bool TListers::AwaitListed(std::unique_lock<std::mutex>& Lock, TSequence::iterator Node) {
  // Only its lister changes it now, and nothing removes it meanwhile.
  Lock.unlock();
  SpinUntil([&] { return Node->Stage.load(std::memory_order_acquire) != TStage::Listing; },
            std::chrono::steady_clock::now() + tuning::SpinForListing);
  Lock = Acquire(FLock);
  // The walk's own stop is looked at now and then: a lister may be deep in a huge directory, or
  // in one that never answers.
  while (Node->Stage.load(std::memory_order_relaxed) == TStage::Listing) {
    if (FControl.Stopped()) break;
    FWalkWaiting = true;
    FWalkWake.wait_for(Lock, tuning::StopLookEvery);
  }
  FWalkWaiting = false;
  return Node->Stage.load(std::memory_order_relaxed) != TStage::Listing;
}

std::unique_ptr<TDirSnapshot> TListers::Take(const TDrivePath& Directory) {
  TSequence garbage;
  std::unique_ptr<TDirSnapshot> snapshot;
  bool wakeListers = false;
  {
    std::unique_lock lock = Acquire(FLock);
    // The walk's next directory stands first, unless it passed some by; past the listings held,
    // none is listed ahead.
    std::size_t looked = 0;
    TSequence::iterator node = FSequence.begin();
    for (; node != FSequence.end() && looked <= FHeld; ++node) {
      if (node->Dropped) continue;
      if (node->Lists(Directory)) break;
      ++looked;
    }
    if (node == FSequence.end() || looked > FHeld) return nullptr;
    DropBefore(node, garbage);
    const TStage stage = node->Stage.load(std::memory_order_relaxed);
    if (stage == TStage::Pending || stage == TStage::Listing) FListedToGetAhead = ListedToGetAhead;
    if (stage == TStage::Listing) {
      node->Wanted.store(true, std::memory_order_relaxed);
      AwaitListed(lock, node);
    }
    snapshot = std::move(node->Snapshot);
    Drop(node, garbage);
    wakeListers = ListersWantWaking();
  }
  if (wakeListers) FListerWake.notify_all();
  DisposeLater(garbage);
  // Handlers have run since it was read; one may have renamed a directory above it.
  if (snapshot && !snapshot->UnchangedAtItsPath()) snapshot.reset();
  return snapshot;
}

void TListers::Passed(const TDrivePath& Directory) {
  TSequence garbage;
  bool wakeListers = false;
  {
    std::unique_lock lock = Acquire(FLock);
    // Left by a walk that did not go down as far as the listers did (a path grown too long).
    DropBelow(Directory, garbage);
    wakeListers = !garbage.empty() && ListersWantWaking();
  }
  if (wakeListers) FListerWake.notify_all();
  DisposeLater(garbage);
}

bool TListers::CloseLater(int Descriptor) {
  if (LeftOverTogether() == 0) return false;
  try {
    FLeftOver.Descriptors.push_back(Descriptor);
  } catch (const std::bad_alloc&) {
    return false;
  }
  HandOverLeftOver();
  return true;
}

void TListers::DisposeLater(std::unique_ptr<TDirSnapshot> Snapshot) {
  if (!Snapshot->ReadAhead() || LeftOverTogether() == 0) return;
  try {
    FLeftOver.Snapshots.push_back(std::move(Snapshot));
  } catch (const std::bad_alloc&) {
    return;
  }
  HandOverLeftOver();
}

void TListers::DisposeLater(TSequence& Garbage) {
  if (Garbage.empty() || LeftOverTogether() == 0) return;
  FLeftOver.Nodes.splice(FLeftOver.Nodes.end(), Garbage);
  HandOverLeftOver();
}

std::size_t TListers::LeftOverTogether() const {
  return FHeldAtMost / 2;
}

void TListers::HandOverLeftOver() {
  // Until the listers have taken the last of these, the walk lets go of its own, so that no more
  // than that many wait, descriptors among them.
  const std::size_t together = LeftOverTogether();
  if (FLeftOver.Descriptors.size() < together && FLeftOver.Snapshots.size() < together &&
      FLeftOver.Nodes.size() < together)
    return;
  std::unique_lock lock = Acquire(FLock);
  if (!FHandedOver.Empty() || FHandedOverTaken) {
    lock.unlock();
    FLeftOver.Clear();
    return;
  }
  std::swap(FHandedOver, FLeftOver);
  const bool wakeLister = FSleeping > 0;
  lock.unlock();
  if (wakeLister) FListerWake.notify_one();
}

bool TListers::GiveBack() {
  bool given = !FLeftOver.Empty();
  FLeftOver.Clear();
  TSequence garbage;
  {
    std::unique_lock lock = Acquire(FLock);
    // The walk would compete with them for every descriptor that comes free.
    FHeldAtMost = 0;
    DropBefore(FSequence.end(), garbage);
    if (!FHandedOverTaken) {
      given = given || !FHandedOver.Empty();
      FHandedOver.Clear();
    }
  }
  given = given || !garbage.empty();
  return given;
}

void TListers::Queue(TDirSnapshot& Snapshot, std::string_view Mask, int Exclude) {
  TSequence below;
  if (!FFilter || FMaskText != Mask || FFilter->Exclude != Exclude) {
    FFilter =
        std::make_shared<const TSubdirectoryFilter>(TSubdirectoryFilter{TMask(Mask), Exclude});
    FMaskText = Mask;
  }
  NodesBelow(Snapshot, FFilter, below);
  TSequence garbage;
  bool wakeListers = false;
  {
    std::unique_lock lock = Acquire(FLock);
    // What was listed ahead below it came from an older listing of it.
    DropBelow(Snapshot.Path(), garbage);
    wakeListers = FSleeping > 0 && (!below.empty() || !garbage.empty());
    InsertBefore(FSequence.begin(), FPending.First(), below);
  }
  if (wakeListers) FListerWake.notify_all();
  DisposeLater(garbage);
}

}  // namespace rtl::posix
