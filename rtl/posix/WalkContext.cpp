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
#include "rtl/linux/OpenInDrive.h"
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

std::unique_ptr<posix::TDirSnapshot> TWalkContext::TState::Open(const posix::TDrivePath& Directory,
                                                                int& Error) {
  std::unique_ptr<posix::TDirSnapshot> snapshot = OpenOnce(Directory, Error);
  if (!snapshot && (Error == EMFILE || Error == ENFILE) && GiveBack())
    snapshot = OpenOnce(Directory, Error);
  return snapshot;
}

std::unique_ptr<posix::TDirSnapshot> TWalkContext::TState::OpenOnce(
    const posix::TDrivePath& Directory, int& Error) {
  if (Options.OpenedByWholePath && !ReachedThroughLink(Directory.Root)) {
    const int descriptor = posix::OpenByWholePath(Directory, O_RDONLY | O_DIRECTORY);
    if (descriptor >= 0)
      return posix::TDirSnapshot::FromDescriptor(descriptor, Directory, Options.SettledAfter,
                                                 Error);
    // A link on the way, or a failure, is left to the look-up through the drive's root.
    if (errno == ELOOP) NoteWhetherReachedThroughLink(Directory.Root);
  }
  return posix::TDirSnapshot::Open(Directory, Options.SettledAfter, Error);
}

bool TWalkContext::TState::ReachedThroughLink(const std::string& Root) const {
  return std::find(FRootsThroughLinks.begin(), FRootsThroughLinks.end(), Root) !=
         FRootsThroughLinks.end();
}

void TWalkContext::TState::NoteWhetherReachedThroughLink(const std::string& Root) {
  const int root = posix::OpenByWholePath({Root, Root, true}, O_PATH | O_DIRECTORY);
  if (root >= 0) {
    close(root);
    return;
  }
  if (errno != ELOOP) return;
  try {
    FRootsThroughLinks.push_back(Root);
  } catch (const std::bad_alloc&) {
    // Then each of its directories tries its whole path first.
  }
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
  if (!Options.SecondListingReused || !Snapshot->Complete()) {
    Let(std::move(Snapshot));
    return;
  }
  Let(std::move(FKept));
  FKept = std::move(Snapshot);
}

void TWalkContext::TState::LetDescriptorGo(posix::TDirSnapshot& Snapshot) {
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
  const int kept = FKept ? FKept->TakeDescriptor() : -1;
  if (kept >= 0) {
    close(kept);
    given = true;
  }
  FKept.reset();
  return given;
}

void TWalkContext::TState::Let(std::unique_ptr<posix::TDirSnapshot> Snapshot) {
  if (!Snapshot) return;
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
