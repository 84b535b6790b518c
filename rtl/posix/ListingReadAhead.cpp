#include "rtl/ListingReadAhead.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "rtl/Mask.h"
#include "rtl/SpinWait.h"
#include "rtl/ThreadHost.h"
#include "rtl/posix/EntryAttributes.h"
#include "rtl/posix/ListedAhead.h"
#include "rtl/posix/NiceLevel.h"
#include "rtl/posix/ProcessorShare.h"

namespace rtl {

namespace posix {

namespace {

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

// Three listing threads keep ahead of a walk that only matches names; more would take
// processors from the readers of a content search.
constexpr std::size_t MostListers = 3;
// The walk and the main thread that serves its calls each keep a processor busy: listing on
// those only takes turns with them (a name search on two processors was a sixth slower).
constexpr std::size_t KeptBusy = 2;
// Listings held ahead of the walk at most, each with its directory open; as many again may be
// open for the listings still to come. Both within a sixteenth of what the process may open.
constexpr std::size_t MostHeld = 64;
constexpr rlim_t DescriptorShare = 16;
// Of a directory with more subdirectories, only the first ones are listed ahead; the walk lists
// the others itself, and then again has those below them listed ahead.
constexpr std::size_t MostBelow = 256;
// A listing takes some tens of microseconds: the walk waits that long for one under way before
// it sleeps.
constexpr std::chrono::microseconds SpinForListing{100};
constexpr std::size_t FollowEvery = 16;
// "." and ".." stand first in every snapshot.
constexpr std::size_t DotEntries = 2;

std::string JoinedHost(const std::string& Parent, std::string_view Name) {
  std::string host = Parent;
  if (host.back() != '/') host += '/';
  host += Name;
  return host;
}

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

// A directory that the walk will enter, in its place in the walk's order.
struct TNode {
  std::shared_ptr<const TParent> Parent;
  // Until a lister takes it on; then the lister lets it go, which may close it.
  std::shared_ptr<const TOpenParent> OpenParent;
  std::string Name;
  std::shared_ptr<const TSubdirectoryFilter> Filter;
  std::atomic<TStage> Stage{TStage::Pending};
  // Passed by while it was being listed; the lister that lists it removes it.
  bool Dropped = false;
  std::unique_ptr<TDirSnapshot> Snapshot;

  bool Lists(const TDrivePath& Directory) const { return Parent->Holds(Directory, Name); }
};

using TSequence = std::list<TNode>;

class TListers {
 public:
  TListers(std::size_t HeldAtMost) : FHeldAtMost(HeldAtMost) {}

  ~TListers() {
    {
      std::lock_guard lock(FLock);
      FEnding = true;
    }
    FListerWake.notify_all();
    for (std::thread& lister : FThreads) lister.join();
  }
  TListers(const TListers&) = delete;
  TListers& operator=(const TListers&) = delete;

  // False when not even one thread could be had.
  // Returns once the threads that could be had have started.
  bool Start(std::size_t Threads) {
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

  std::unique_ptr<TDirSnapshot> Take(const TDrivePath& Directory);
  void Queue(TDirSnapshot& Snapshot, std::string_view Mask, int Exclude);
  void Passed(const TDrivePath& Directory);

 private:
  void Run();
  // The snapshot of the node, or nothing to leave it to the walk, and the nodes below it.
  std::unique_ptr<TDirSnapshot> List(const TNode& Node, const TOpenParent* Open,
                                     TSequence& Below) const;
  void NodesBelow(TDirSnapshot& Snapshot, const std::shared_ptr<const TSubdirectoryFilter>& Filter,
                  TSequence& Below) const;
  // Nothing where the directory is no longer open or too many are.
  std::shared_ptr<const TOpenParent> HoldOpen(TDirSnapshot& Snapshot) const;
  TSequence::iterator Claimable();
  // Each removes nodes into Garbage, to be destroyed once the lock is let go; nodes being listed
  // are only marked.
  void Drop(TSequence::iterator Node, TSequence& Garbage);
  void DropBefore(TSequence::iterator Node, TSequence& Garbage);
  void DropBelow(const TDrivePath& Directory, TSequence& Garbage);
  void AwaitListed(std::unique_lock<std::mutex>& Lock, TSequence::iterator Node);
  // The walk's priority may be changed during the search (a handler may set it through the
  // worker it is handed); the listers take it on within the walk's next few requests.
  void FollowWalkersPriority();

  const std::size_t FHeldAtMost;
  const int FWalker = CurrentNativeThreadId();
  // The walking thread's nice level as the listers last took it, and their ids.
  int FNice = NiceLevelOf(FWalker).value_or(0);
  std::vector<int> FListerIds;
  std::size_t FRequests = 0;
  unsigned FChangesSeen = NiceLevelChanges();
  mutable std::atomic<std::size_t> FParentsOpen{0};
  std::mutex FLock;
  std::condition_variable FListerWake;
  std::condition_variable FWalkWake;
  TSequence FSequence;
  // Nodes being listed, listed, or left to the walk: each holds a place in the window.
  std::size_t FHeld = 0;
  std::size_t FSleeping = 0;
  bool FWalkWaiting = false;
  std::atomic<bool> FEnding{false};
  // The filter of the walk's last listing, shared by the nodes below it.
  std::string FMaskText;
  std::shared_ptr<const TSubdirectoryFilter> FFilter;
  std::vector<std::thread> FThreads;
};

thread_local TListers* Active = nullptr;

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
  for (std::size_t index = DotEntries; Snapshot.Has(index) && Below.size() < MostBelow; ++index) {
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

std::unique_ptr<TDirSnapshot> TListers::List(const TNode& Node, const TOpenParent* Open,
                                             TSequence& Below) const {
  const TParent& parent = *Node.Parent;
  const TDrivePath path{parent.Path.Root, JoinedHost(parent.Path.Host, Node.Name), false};
  int error = 0;
  std::unique_ptr<TDirSnapshot> snapshot =
      Open != nullptr ? TDirSnapshot::OpenBelow(Open->Descriptor(), path, Node.Name.c_str(), error)
                      : TDirSnapshot::Open(path, error);
  // One that may change unseen the walk would read again anyway; a failure it meets itself.
  if (!snapshot || !snapshot->Settled()) return nullptr;
  // A stop need not wait for a long listing that the walk may never come to.
  while (!FEnding.load(std::memory_order_relaxed) && snapshot->ReadMore()) {
  }
  if (!snapshot->Complete()) return nullptr;
  NodesBelow(*snapshot, Node.Filter, Below);
  return snapshot;
}

TSequence::iterator TListers::Claimable() {
  if (FHeld >= FHeldAtMost) return FSequence.end();
  return std::find_if(FSequence.begin(), FSequence.end(), [](const TNode& node) {
    return !node.Dropped && node.Stage.load(std::memory_order_relaxed) == TStage::Pending;
  });
}

void TListers::FollowWalkersPriority() {
  // Asking the host costs a tenth of what handing over a listing does. A change made in this
  // process shows at once, one from outside (renice) within a few requests.
  const unsigned changes = NiceLevelChanges();
  if (FRequests++ % FollowEvery != 0 && changes == FChangesSeen) return;
  FChangesSeen = changes;
  const std::optional<int> nice = NiceLevelOf(FWalker);
  if (!nice || *nice == FNice) return;
  std::lock_guard lock(FLock);
  FNice = *nice;
  for (const int lister : FListerIds) SetNiceLevel(lister, FNice);
}

void TListers::Run() {
  // So that a look at the process's threads tells what this one does.
  pthread_setname_np(pthread_self(), ListerThreadName);
  const int id = CurrentNativeThreadId();
  std::unique_lock lock(FLock);
  // Made at the walking thread's level, which may have changed before this one got here.
  FListerIds.push_back(id);
  if (NiceLevelOf(id) != FNice) SetNiceLevel(id, FNice);
  FWalkWake.notify_all();
  for (;;) {
    TSequence::iterator node = FSequence.end();
    while (!FEnding && (node = Claimable()) == FSequence.end()) {
      ++FSleeping;
      FListerWake.wait(lock);
      --FSleeping;
    }
    if (FEnding) return;
    node->Stage.store(TStage::Listing, std::memory_order_relaxed);
    ++FHeld;
    std::shared_ptr<const TOpenParent> open = std::move(node->OpenParent);
    lock.unlock();
    TSequence below;
    std::unique_ptr<TDirSnapshot> snapshot;
    try {
      snapshot = List(*node, open.get(), below);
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
    if (node->Stage.load(std::memory_order_relaxed) == TStage::Listing) AwaitListed(lock, node);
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

}  // namespace

std::size_t ListersFor(std::size_t Processors) {
  return Processors > KeptBusy ? std::min(MostListers, Processors - KeptBusy) : 0;
}

std::unique_ptr<TDirSnapshot> TakeListedAhead(const TDrivePath& Directory) {
  return Active != nullptr ? Active->Take(Directory) : nullptr;
}

void PassedBelow(const TDrivePath& Directory) {
  if (Active != nullptr) Active->Passed(Directory);
}

void ListAheadBelow(TDirSnapshot& Snapshot, std::string_view Mask, int Exclude) {
  if (Active == nullptr || Snapshot.SubdirectoriesListedAhead()) return;
  try {
    Active->Queue(Snapshot, Mask, Exclude);
  } catch (...) {
    // Then the walk lists those directories itself.
  }
}

}  // namespace posix

struct TListingReadAhead::TState {
  explicit TState(std::size_t HeldAtMost) : Listers(HeldAtMost) {}
  posix::TListers Listers;
};

TListingReadAhead::TListingReadAhead()
    : TListingReadAhead(posix::ListersFor(posix::ProcessorsToUse())) {}

TListingReadAhead::TListingReadAhead(std::size_t Listers) {
  rlimit limit{};
  const rlim_t open = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 0;
  const std::size_t held = std::min<rlim_t>(posix::MostHeld, open / posix::DescriptorShare / 2);
  if (Listers == 0 || held < 4) return;
  try {
    FState = std::make_unique<TState>(held);
  } catch (const std::bad_alloc&) {
    return;
  }
  if (!FState->Listers.Start(Listers)) {
    FState.reset();
    return;
  }
  posix::Active = &FState->Listers;
}

TListingReadAhead::~TListingReadAhead() {
  if (FState) posix::Active = nullptr;
}

}  // namespace rtl
