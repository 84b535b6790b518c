#include "rtl/internal/WalkContext.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>
#include <string_view>

#include "rtl/internal/Tuning.h"
#include "rtl/linux/Descriptors.h"
#include "rtl/posix/EntryDetails.h"
#include "rtl/posix/Listers.h"
#include "rtl/posix/ListingDirectory.h"
#include "rtl/posix/ScannedFiles.h"
#include "rtl/posix/WalkState.h"

namespace rtl {

namespace {

// How many listings the listers may hold ahead, by what the process may still open less what the
// walk keeps for itself: a search never loses a hit to its own helpers' descriptors. None when
// fewer than are worth the threads.
std::size_t ListingsHeldAhead() {
  const std::size_t free = posix::FreeDescriptors();
  const std::size_t spare =
      free > tuning::WalksOwnDescriptors ? free - tuning::WalksOwnDescriptors : 0;
  const std::size_t held =
      std::min(tuning::MostHeldAhead, spare / tuning::DescriptorsPerHeldListing);
  return held < tuning::FewestHeldAhead ? 0 : held;
}

void ReserveDescriptorsFor(std::size_t Held) {
  posix::ReserveDescriptorSlots(posix::OpenDescriptors().value_or(0) + tuning::WalksOwnDescriptors +
                                Held * tuning::DescriptorsPerHeldListing);
}

}  // namespace

void TWalkContext::PrepareFor(const TWalkOptions& Options) {
  if (posix::ListersFor(Options.Listers) == 0) return;
  if (const std::size_t held = ListingsHeldAhead()) ReserveDescriptorsFor(held);
}

TWalkContext::TState::TState(const TWalkOptions& Given, TWalkControl GivenControl,
                             std::optional<TFileScan> Scan)
    : Options(Given), Control(std::move(GivenControl)), FListerThreads(posix::ListerThreadName) {
  if (!Options.FilesSearchedAhead) Scan.reset();
  StartListers(std::move(Scan));
  if (!FListers) {
    Options.Listers = 0;
    Options.FilesSearchedAhead = false;
  }
}

void TWalkContext::TState::StartListers(std::optional<TFileScan> Scan) {
  const std::size_t listers = posix::ListersFor(Options.Listers);
  const std::size_t held = ListingsHeldAhead();
  if (listers == 0 || held == 0) return;
  ReserveDescriptorsFor(held);
  try {
    FListers =
        std::make_shared<posix::TListers>(held, Options.SettledAfter, Control, std::move(Scan));
    while (FListerThreads.Count() < listers &&
           FListerThreads.Start([listers = FListers] { listers->Run(); })) {
    }
  } catch (const std::bad_alloc&) {
  }
  Options.Listers = FListerThreads.Count();
  if (Options.Listers == 0) FListers.reset();
}

TWalkContext::TState::~TState() {
  Let(std::move(FKept));
  if (!FListers) return;
  FListers->End();
  FListerThreads.End(tuning::HelperGrace);
}

std::optional<int> TWalkContext::TState::OpenBelowHeld(const posix::TDrivePath& Directory) {
  if (Directory.DriveRoot) return std::nullopt;
  const std::string& host = Directory.Host;
  const std::size_t slash = host.rfind('/');
  if (slash == std::string::npos || slash + 1 >= host.size()) return std::nullopt;
  const std::string_view parent(host.data(), slash == 0 ? 1 : slash);
  const char* name = host.c_str() + slash + 1;
  for (auto held = FHeld.rbegin(); held != FHeld.rend(); ++held) {
    const posix::TDrivePath& path = (*held)->Path();
    if (path.Host != parent || path.Root != Directory.Root) continue;
    // One component, never "." or "..", and no link followed: it stays below the parent, which is
    // within the drive. What fails here (a link, a name gone) is left to the look-up from the
    // drive's root.
    return openat((*held)->OpenDescriptor(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  return std::nullopt;
}

std::unique_ptr<posix::TDirSnapshot> TWalkContext::TState::Open(const posix::TDrivePath& Directory,
                                                                int& Error) {
  std::unique_ptr<posix::TDirSnapshot> snapshot = OpenOnce(Directory, Error);
  if (!snapshot && (Error == EMFILE || Error == ENFILE) && GiveBack())
    snapshot = OpenOnce(Directory, Error);
  return snapshot;
}

std::unique_ptr<posix::TDirSnapshot> TWalkContext::TState::OpenOnce(
    const posix::TDrivePath& Directory, int& Error) {
  if (const std::optional<int> below = OpenBelowHeld(Directory)) {
    std::unique_ptr<posix::TDirSnapshot> snapshot =
        posix::TDirSnapshot::FromDescriptor(*below, Directory, Options.SettledAfter, Error);
    // A handler may have renamed the held directory, or one above it, since it was opened: what
    // the path leads to now is listed, as a listing without a held parent would.
    if (snapshot && snapshot->AtItsPath()) return snapshot;
  }
  return posix::TDirSnapshot::Open(Directory, Options.SettledAfter, Error);
}

std::unique_ptr<posix::TDirSnapshot> TWalkContext::TState::Take(const posix::TDrivePath& Directory,
                                                                TSinceLastListing Since,
                                                                int& Error) {
  if (Control.Stopped()) {
    Error = ECANCELED;
    return nullptr;
  }
  // Every listing ends what was kept.
  std::unique_ptr<posix::TDirSnapshot> kept = std::move(FKept);
  if (kept && kept->Lists(Directory) &&
      (Since == TSinceLastListing::NothingChanged || kept->UnchangedAtItsPath()))
    return kept;
  Let(std::move(kept));
  if (FListers) {
    FListerThreads.FollowPriority();
    if (std::unique_ptr<posix::TDirSnapshot> ahead = FListers->Take(Directory)) return ahead;
  }
  return Open(Directory, Error);
}

void TWalkContext::TState::Done(std::unique_ptr<posix::TDirSnapshot> Snapshot) {
  Unhold(*Snapshot);
  if (!Options.SecondListingReused || !Snapshot->Complete()) {
    Let(std::move(Snapshot));
    return;
  }
  Let(std::move(FKept));
  FKept = std::move(Snapshot);
}

void TWalkContext::TState::Hold(posix::TDirSnapshot& Snapshot) {
  if (Snapshot.OpenDescriptor() < 0) return;
  if (FHeld.size() < Options.HeldLevels) {
    try {
      FHeld.push_back(&Snapshot);
      return;
    } catch (const std::bad_alloc&) {
    }
  }
  CloseDescriptor(Snapshot.TakeDescriptor());
}

void TWalkContext::TState::Unhold(posix::TDirSnapshot& Snapshot) {
  const auto held = std::find(FHeld.begin(), FHeld.end(), &Snapshot);
  if (held == FHeld.end()) return;
  FHeld.erase(held);
  // A walk's listing of subdirectories comes after the one by the mask, never before it, so its
  // directory is not worth holding for the next listing.
  CloseDescriptor(Snapshot.TakeDescriptor());
}

void TWalkContext::TState::ListAheadBelow(posix::TDirSnapshot& Snapshot, std::string_view Mask,
                                          int Exclude) {
  if (!FListers || Snapshot.SubdirectoriesListedAhead()) return;
  try {
    FListers->Queue(Snapshot, Mask, Exclude);
  } catch (...) {
    // Then the walk lists those directories itself.
  }
}

void TWalkContext::TState::PassedBelow(const posix::TDrivePath& Directory) {
  if (FListers) FListers->Passed(Directory);
}

bool TWalkContext::TState::GiveBack() {
  bool given = FListers && FListers->GiveBack();
  // Closed here and now, not left to the listers: the walk needs the descriptors back.
  const auto closeNow = [&given](posix::TDirSnapshot& Snapshot) {
    const int descriptor = Snapshot.TakeDescriptor();
    if (descriptor < 0) return;
    close(descriptor);
    given = true;
  };
  if (FKept) closeNow(*FKept);
  FKept.reset();
  // The listings held for the directories below them go on by their paths.
  for (posix::TDirSnapshot* held : FHeld) closeNow(*held);
  FHeld.clear();
  Options.HeldLevels = 0;
  return given;
}

void TWalkContext::TState::Let(std::unique_ptr<posix::TDirSnapshot> Snapshot) {
  if (!Snapshot) return;
  Unhold(*Snapshot);
  CloseDescriptor(Snapshot->TakeDescriptor());
  if (FListers) FListers->DisposeLater(std::move(Snapshot));
}

void TWalkContext::TState::CloseDescriptor(int Descriptor) {
  if (Descriptor < 0) return;
  if (!FListers || !FListers->CloseLater(Descriptor)) close(Descriptor);
}

TWalkContext::TWalkContext(const TWalkOptions& Options, TWalkControl Control,
                           std::optional<TFileScan> Scan)
    : FState(std::make_unique<TState>(Options, std::move(Control), std::move(Scan))) {}

TWalkContext::~TWalkContext() = default;

const TWalkOptions& TWalkContext::Options() const {
  return FState->Options;
}

std::optional<bool> TWalkContext::TakeScannedAhead(TSearchRec& Entry) const {
  const posix::TScannedFiles* scanned = posix::ScannedFilesOf(Entry);
  const posix::TScannedFiles::TFile* file = scanned ? scanned->Find(Entry.Name) : nullptr;
  if (file == nullptr) return std::nullopt;
  const int directory = posix::ListingDirectory(Entry);
  struct stat status {};
  if (directory < 0 || !posix::LookUpInDirectory(directory, Entry.Name.c_str(), status))
    return std::nullopt;
  const std::optional<bool> holds = file->HoldsIfUnchanged(status);
  if (holds) posix::SetLookedUpDetails(Entry, status);
  return holds;
}

bool TWalkContext::GiveBackDescriptors() {
  return (errno == EMFILE || errno == ENFILE) && FState->GiveBack();
}

bool TWalkContext::KindsHold(const TSearchRec& Entry) const {
  return posix::ListingUnchanged(Entry);
}

bool TWalkContext::WasScannedAhead(const TSearchRec& Entry) const {
  const posix::TScannedFiles* scanned = posix::ScannedFilesOf(Entry);
  return scanned != nullptr && scanned->Find(Entry.Name) != nullptr;
}

}  // namespace rtl
