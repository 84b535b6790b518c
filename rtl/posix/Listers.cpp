#include "rtl/posix/Listers.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>
#include <optional>

#include "rtl/internal/DriveTable.h"
#include "rtl/internal/SpinWait.h"
#include "rtl/linux/ProcessorShare.h"

namespace rtl::posix {

namespace {

// Of a directory with more subdirectories, only the first ones are listed ahead; the walk lists
// the others itself, and then again has those below them listed ahead.
constexpr std::size_t MostBelow = 256;
// A listing takes some tens of microseconds: the walk waits that long for one under way before
// it sleeps.
constexpr std::chrono::microseconds SpinForListing{100};
// Listing keeps the walk going; searching files ahead only saves it some work. So once the walk
// has caught up with the listers, they list this many directories without searching their files
// to get ahead again: a single lister fell behind searching them all, and a content search on
// three processors was a tenth slower.
constexpr std::size_t ListedToGetAhead = 8;

// The walk and the main thread that serves its calls each keep a processor busy: listing on
// those only takes turns with them (a name search on two processors was a sixth slower).
constexpr std::size_t KeptBusy = 2;

}  // namespace

std::size_t ListersFor(std::size_t Wanted) {
  const std::size_t processors = ProcessorsToUse();
  return processors > KeptBusy ? std::min(Wanted, processors - KeptBusy) : 0;
}

TListers::~TListers() {
  {
    std::lock_guard lock(FLock);
    FEnding = true;
  }
  FListerWake.notify_all();
  for (std::thread& lister : FThreads) lister.join();
  for (const int descriptor : FToClose) close(descriptor);
  for (const int descriptor : FClosing) close(descriptor);
}

bool TListers::Start(std::size_t Threads) {
  try {
    FListerIds.reserve(Threads);
    FThreads.reserve(Threads);
    while (FThreads.size() < Threads) FThreads.emplace_back([this] { Run(); });
  } catch (const std::exception&) {
    // Fewer threads list, or none.
  }
  std::unique_lock lock(FLock);
  FWalkWake.wait(lock, [this] { return FListerIds.size() == FThreads.size(); });
  return !FThreads.empty();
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
                          TSequence& Below) const {
  std::shared_ptr<const TParent> parent;
  std::shared_ptr<const TOpenParent> open;
  for (std::size_t index = TDirSnapshot::DotEntries;
       Snapshot.Has(index) && Below.size() < MostBelow; ++index) {
    if (!Filter->Passes(Snapshot, index)) continue;
    if (!parent) {
      parent = std::make_shared<const TParent>(TParent{Snapshot.Path()});
      open = HoldOpen(Snapshot);
    }
    TNode& node = Below.emplace_back();
    node.Parent = parent;
    node.OpenParent = open;
    node.Name = Snapshot.Name(index);
    node.Filter = Filter;
  }
  Snapshot.MarkSubdirectoriesListedAhead();
}

std::unique_ptr<TDirSnapshot> TListers::List(const TNode& Node, const TOpenParent* Open, bool Scan,
                                             TSequence& Below) const {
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
  // A stop need not wait for a long listing that the walk may never come to.
  while (!FEnding.load(std::memory_order_relaxed) && snapshot->ReadMore()) {
  }
  if (!snapshot->Complete()) return nullptr;
  NodesBelow(*snapshot, Node.Filter, Below);
  if (Scan)
    snapshot->SetScannedFiles(
        ScanFiles(*snapshot, *FScan, FSettledAfter, FControl.Paused, FEnding, Node.Wanted));
  return snapshot;
}

TSequence::iterator TListers::Claimable() {
  if (FHeld >= FHeldAtMost) return FSequence.end();
  return std::find_if(FSequence.begin(), FSequence.end(), [](const TNode& node) {
    return !node.Dropped && node.Stage.load(std::memory_order_relaxed) == TStage::Pending;
  });
}

void TListers::FollowWalkersPriority() {
  const std::optional<int> nice = FWalkersNice.Changed();
  if (!nice) return;
  std::lock_guard lock(FLock);
  for (const int lister : FListerIds) SetNiceLevel(lister, *nice);
}

void TListers::Run() {
  // So that a look at the process's threads tells what this one does.
  pthread_setname_np(pthread_self(), ListerThreadName);
  const int id = CurrentNativeThreadId();
  std::unique_lock lock(FLock);
  // Made at the walking thread's level, which may have changed before this one got here.
  FListerIds.push_back(id);
  if (NiceLevelOf(id) != FWalkersNice.Level()) SetNiceLevel(id, FWalkersNice.Level());
  FWalkWake.notify_all();
  for (;;) {
    TSequence::iterator node = FSequence.end();
    while (!FEnding && FClosing.empty() && (node = Claimable()) == FSequence.end()) {
      ++FSleeping;
      FListerWake.wait(lock);
      --FSleeping;
    }
    if (FEnding) return;
    if (!FClosing.empty()) {
      std::vector<int> closing;
      closing.swap(FClosing);
      FClosingTaken = true;
      lock.unlock();
      for (const int descriptor : closing) close(descriptor);
      lock.lock();
      FClosingTaken = false;
      continue;
    }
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
    lock.lock();
    if (node->Dropped) {
      --FHeld;
      garbage.splice(garbage.end(), FSequence, node);
      garbage.splice(garbage.end(), below);
    } else {
      node->Snapshot = std::move(snapshot);
      const bool anyBelow = !below.empty();
      FSequence.splice(std::next(node), below);
      node->Stage.store(node->Snapshot ? TStage::Listed : TStage::LeftToWalk,
                        std::memory_order_release);
      if (FWalkWaiting) FWalkWake.notify_one();
      if (anyBelow && FSleeping > 0) FListerWake.notify_all();
    }
    if (!garbage.empty() || snapshot) {
      lock.unlock();
      garbage.clear();
      snapshot.reset();
      lock.lock();
    }
  }
}

void TListers::Drop(TSequence::iterator Node, TSequence& Garbage) {
  if (Node->Stage.load(std::memory_order_relaxed) == TStage::Listing) {
    Node->Dropped = true;
    return;
  }
  if (Node->Stage.load(std::memory_order_relaxed) != TStage::Pending) --FHeld;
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

void TListers::AwaitListed(std::unique_lock<std::mutex>& Lock, TSequence::iterator Node) {
  // Only its lister changes it now, and nothing removes it meanwhile.
  Lock.unlock();
  SpinUntil([&] { return Node->Stage.load(std::memory_order_acquire) != TStage::Listing; },
            std::chrono::steady_clock::now() + SpinForListing);
  Lock.lock();
  while (Node->Stage.load(std::memory_order_relaxed) == TStage::Listing) {
    FWalkWaiting = true;
    FWalkWake.wait(Lock);
  }
  FWalkWaiting = false;
}

std::unique_ptr<TDirSnapshot> TListers::Take(const TDrivePath& Directory) {
  FollowWalkersPriority();
  TSequence garbage;
  std::unique_ptr<TDirSnapshot> snapshot;
  {
    std::unique_lock lock(FLock);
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
    if (FSleeping > 0 && FHeld <= FHeldAtMost / 2) FListerWake.notify_all();
  }
  if (snapshot && !snapshot->Unchanged()) snapshot.reset();
  return snapshot;
}

void TListers::Passed(const TDrivePath& Directory) {
  TSequence garbage;
  std::lock_guard lock(FLock);
  // Left by a walk that did not go down as far as the listers did (a path grown too long).
  DropBelow(Directory, garbage);
  if (!garbage.empty() && FSleeping > 0 && FHeld <= FHeldAtMost / 2) FListerWake.notify_all();
}

bool TListers::CloseLater(int Descriptor) {
  // Closing a directory costs the kernel about as much as opening it: the walk leaves that to
  // the listers, half as many descriptors at a time as listings are held. Until they have taken
  // the last of these, the walk closes its own, so that no more than as many as the listings held
  // wait to be closed.
  const std::size_t together = std::max<std::size_t>(FHeldAtMost / 2, 1);
  if (FToClose.capacity() < together) {
    try {
      FToClose.reserve(together);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  FToClose.push_back(Descriptor);
  if (FToClose.size() < together) return true;
  std::unique_lock lock(FLock);
  if (!FClosing.empty() || FClosingTaken) {
    lock.unlock();
    for (const int descriptor : FToClose) close(descriptor);
    FToClose.clear();
    return true;
  }
  FClosing.swap(FToClose);
  if (FSleeping > 0) FListerWake.notify_one();
  return true;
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
  {
    std::lock_guard lock(FLock);
    // What was listed ahead below it came from an older listing of it.
    DropBelow(Snapshot.Path(), garbage);
    FSequence.splice(FSequence.begin(), below);
    if (FSleeping > 0) FListerWake.notify_all();
  }
}

}  // namespace rtl::posix
