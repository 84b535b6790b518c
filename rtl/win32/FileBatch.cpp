#include "rtl/internal/FileBatch.h"

namespace rtl {

// The host hands files over one call at a time, so every file is read the usual way.
struct TFileBatch::TState {};

TFileBatch::TFileBatch(std::size_t) {}

TFileBatch::~TFileBatch() = default;

void TFileBatch::Fetch(std::span<const TSearchRec>, bool) {}

std::optional<std::string_view> TFileBatch::Whole(std::size_t) const {
  return std::nullopt;
}

bool TFileBatch::LookUp(TSearchRec&) {
  return false;
}

}  // namespace rtl
