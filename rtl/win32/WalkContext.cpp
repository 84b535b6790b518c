/*
 * Hands each listing straight to the host's own search and answers that nothing was done ahead, so
 * callers take their ordinary path.
 */
#include "rtl/internal/WalkContext.h"

namespace rtl {

// The walk lists every directory itself, and nothing is read ahead.
struct TWalkContext::TState {
  TWalkOptions Options;
};

TWalkContext::TWalkContext(const TWalkOptions& Options, TWalkControl, std::optional<TFileScan>)
    : FState(std::make_unique<TState>()) {
  FState->Options = Options;
  // Cleared after the copy, so Options() tells callers what is in effect rather than what was
  // asked.
  FState->Options.Listers = 0;
  FState->Options.FilesSearchedAhead = false;
  FState->Options.SecondListingReused = false;
  FState->Options.OpenedByWholePath = false;
  FState->Options.Rings = 0;
}

TWalkContext::~TWalkContext() = default;

// Nothing of the walk is shared between threads here.
void TWalkContext::PrepareFor(const TWalkOptions&) {}

const TWalkOptions& TWalkContext::Options() const {
  return FState->Options;
}

int TWalkContext::FindFirst(const std::string& Path, int Attr, TSearchRec& F, TFindDetail Detail,
                            TSinceLastListing) {
  return rtl::FindFirst(Path, Attr, F, Detail);
}

std::optional<bool> TWalkContext::TakeScannedAhead(TSearchRec&) const {
  // No answer, unlike false, which would make TContentSource::Flush pass over the file as one
  // without the text.
  return std::nullopt;
}

bool TWalkContext::WasScannedAhead(const TSearchRec&) const {
  return false;
}

bool TWalkContext::KindsHold(const TSearchRec&) const {
  return false;
}

bool TWalkContext::GiveBackDescriptors() {
  // With nothing given back, ReadByWorker does not try a failed open again.
  return false;
}

}  // namespace rtl
