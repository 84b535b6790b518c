#include "rtl/internal/SharedWork.h"

#include <algorithm>

#include "rtl/internal/HelperThreads.h"
#include "rtl/linux/ProcessorShare.h"

namespace rtl {

namespace {

// What the host's tools (top, ps, a debugger) show for such a thread.
constexpr const char* HelperName = "kvn-scanner";

}  // namespace

std::size_t HelpersToShareWith(std::size_t Most) {
  return std::min(posix::ProcessorsToUse() - 1, Most);
}

void ShareWork(std::size_t Helpers, const std::function<void()>& Own,
               const std::function<void()>& Helping) {
  THelperThreads helpers(HelperName);
  // Their work is the caller's: they end with it, however it ends.
  const struct TJoin {
    THelperThreads& Helpers;
    ~TJoin() { Helpers.Join(); }
  } join{helpers};
  while (helpers.Count() < Helpers && helpers.Start([&Helping] { Helping(); })) {
  }
  Own();
}

}  // namespace rtl
