#include "rtl/internal/HelperThreads.h"

namespace rtl {

// The owner does all the work itself on this host: no helper is made.
struct THelperThreads::TShared {};
struct THelperThreads::TPriority {};

THelperThreads::THelperThreads(const char* Name) : FName(Name) {}

THelperThreads::~THelperThreads() = default;

bool THelperThreads::Start(std::function<void()>) {
  return false;
}

void THelperThreads::FollowPriority() {}

void THelperThreads::End(std::chrono::milliseconds) {}

void THelperThreads::Join() {}

void THelperThreads::Reclaim(bool) {}

}  // namespace rtl
