#include "rtl/ListingReadAhead.h"

namespace rtl {

// The walk lists every directory itself.
struct TListingReadAhead::TState {};

TListingReadAhead::TListingReadAhead() = default;

TListingReadAhead::TListingReadAhead(std::size_t) {}

TListingReadAhead::~TListingReadAhead() = default;

}  // namespace rtl
