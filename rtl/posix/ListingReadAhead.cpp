#include "rtl/internal/ListingReadAhead.h"

#include <sys/resource.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <new>

#include "rtl/posix/ListedAhead.h"
#include "rtl/posix/Listers.h"
#include "rtl/linux/ProcessorShare.h"

namespace rtl {

namespace posix {

namespace {

// Three listing threads keep ahead of a walk that only matches names; more would take
// processors from the readers of a content search.
constexpr std::size_t MostListers = 3;
// The walk and the main thread that serves its calls each keep a processor busy: listing on
// those only takes turns with them (a name search on two processors was a sixth slower).
constexpr std::size_t KeptBusy = 2;
// Listings held ahead of the walk at most, each with its directory open; as many again may be
// open for the listings still to come, and as many of the walk's own directories may wait for the
// listers to close them. Together within a tenth of what the process may open.
constexpr std::size_t MostHeld = 64;
constexpr rlim_t DescriptorShare = 16;

thread_local TListers* Active = nullptr;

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

bool CloseAhead(int Descriptor) {
  return Active != nullptr && Active->CloseLater(Descriptor);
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
  TState(std::size_t HeldAtMost, std::optional<TFileScan> Scan)
      : Listers(HeldAtMost, std::move(Scan)) {}
  posix::TListers Listers;
};

TListingReadAhead::TListingReadAhead(std::optional<TFileScan> Scan)
    : TListingReadAhead(posix::ListersFor(posix::ProcessorsToUse()), std::move(Scan)) {}

TListingReadAhead::TListingReadAhead(std::size_t Listers, std::optional<TFileScan> Scan) {
  rlimit limit{};
  const rlim_t open = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 0;
  const std::size_t held = std::min<rlim_t>(posix::MostHeld, open / posix::DescriptorShare / 2);
  if (Listers == 0 || held < 4) return;
  try {
    FState = std::make_unique<TState>(held, std::move(Scan));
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