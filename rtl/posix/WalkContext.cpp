#include "rtl/internal/WalkContext.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>
#include <string_view>

#include "rtl/linux/ProcessorShare.h"
#include "rtl/posix/EntryDetails.h"
#include "rtl/posix/Listers.h"
#include "rtl/posix/ListingDirectory.h"
#include "rtl/posix/ScannedFiles.h"
#include "rtl/posix/WalkState.h"

namespace rtl {

namespace {

// Listings held ahead of the walk at most, each with its directory open; as many again may be
// open for the listings still to come, and as many of the walk's own directories may wait for the
// listers to close them. Together within a tenth of what the process may open.
constexpr std::size_t MostHeld = 64;
constexpr rlim_t DescriptorShare = 16;

}  // namespace

TWalkContext::TState::TState(const TWalkOptions& Given, TWalkControl GivenControl,
                             std::optional<TFileScan> Scan)
    : Options(Given), Control(std::move(GivenControl)) {
  Options.Listers = posix::ListersFor(Options.Listers);
  if (!Options.FilesSearchedAhead) Scan.reset();
  rlimit limit{};
  const rlim_t open = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 0;
  const std::size_t held = std::min<rlim_t>(MostHeld, open / DescriptorShare / 2);
  if (Options.Listers > 0 && held >= 4) {
    try {
      Listers =
          std::make_unique<posix::TListers>(held, Options.SettledAfter, Control, std::move(Scan));
      if (!Listers->Start(Options.Listers)) Listers.reset();
    } catch (const std::bad_alloc&) {
      Listers.reset();
    }
  }
  if (!Listers) {
    Options.Listers = 0;
    Options.FilesSearchedAhead = false;
  }
}

TWalkContext::TState::~TState() {
  // Closed before the listers end: they may be closing its descriptor's neighbours.
  FKept.reset();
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
    // within the drive. A link is left to the look-up from the drive's root, which resolves it
    // within the drive as a listing without a held parent would.
    const int descriptor =
        openat((*held)->OpenDescriptor(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0 && (errno == ELOOP || errno == ENOTDIR)) return std::nullopt;
    return descriptor;
  }
  return std::nullopt;
}

std::unique_ptr<posix::TDirSnapshot> TWalkContext::TState::Open(const posix::TDrivePath& Directory,
                                                                int& Error) {
  const std::optional<int> below = OpenBelowHeld(Directory);
  return below ? posix::TDirSnapshot::FromDescriptor(*below, Directory, Options.SettledAfter, Error)
               : posix::TDirSnapshot::Open(Directory, Options.SettledAfter, Error);
}

std::unique_ptr<posix::TDirSnapshot> TWalkContext::TState::Take(const posix::TDrivePath& Directory,
                                                                TSinceLastListing Since,
                                                                int& Error) {
  // Every listing ends what was kept.
  std::unique_ptr<posix::TDirSnapshot> kept = std::move(FKept);
  if (kept && kept->Lists(Directory) &&
      (Since == TSinceLastListing::NothingChanged || kept->Unchanged()))
    return kept;
  Let(std::move(kept));
  std::unique_ptr<posix::TDirSnapshot> ahead = Listers ? Listers->Take(Directory) : nullptr;
  if (ahead) return ahead;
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
  if (!Listers || Snapshot.SubdirectoriesListedAhead()) return;
  try {
    Listers->Queue(Snapshot, Mask, Exclude);
  } catch (...) {
    // Then the walk lists those directories itself.
  }
}

void TWalkContext::TState::PassedBelow(const posix::TDrivePath& Directory) {
  if (Listers) Listers->Passed(Directory);
}

void TWalkContext::TState::Let(std::unique_ptr<posix::TDirSnapshot> Snapshot) {
  if (!Snapshot) return;
  Unhold(*Snapshot);
  CloseDescriptor(Snapshot->TakeDescriptor());
}

void TWalkContext::TState::CloseDescriptor(int Descriptor) {
  if (Descriptor < 0) return;
  if (!Listers || !Listers->CloseLater(Descriptor)) close(Descriptor);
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

bool TWalkContext::WasScannedAhead(const TSearchRec& Entry) const {
  const posix::TScannedFiles* scanned = posix::ScannedFilesOf(Entry);
  return scanned != nullptr && scanned->Find(Entry.Name) != nullptr;
}

}  // namespace rtl
