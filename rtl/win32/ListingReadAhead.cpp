#include "rtl/internal/ListingReadAhead.h"
#include "rtl/internal/ScannedAhead.h"

namespace rtl {

// The walk lists every directory itself.
struct TListingReadAhead::TState {};

TListingReadAhead::TListingReadAhead(std::optional<TFileScan>) {}

TListingReadAhead::TListingReadAhead(std::size_t, std::optional<TFileScan>) {}

TListingReadAhead::~TListingReadAhead() = default;

// Nothing is scanned ahead either.
std::optional<bool> TakeScannedAhead(TSearchRec&) {
  return std::nullopt;
}

bool WasScannedAhead(const TSearchRec&) {
  return false;
}

}  // namespace rtl
