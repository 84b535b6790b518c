#include "rtl/internal/SharedWork.h"

#include <pthread.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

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
  // A thread made here starts at its maker's nice level.
  std::vector<std::jthread> helpers;
  try {
    helpers.reserve(Helpers);
    while (helpers.size() < Helpers) {
      helpers.emplace_back([&Helping] {
        pthread_setname_np(pthread_self(), HelperName);
        Helping();
      });
    }
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  Own();
}

}  // namespace rtl
