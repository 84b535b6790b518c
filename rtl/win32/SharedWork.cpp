#include "rtl/internal/SharedWork.h"

namespace rtl {

// The calling thread does all the work itself.
std::size_t HelpersToShareWith(std::size_t) {
  return 0;
}

void ShareWork(std::size_t, const std::function<void()>& Own, const std::function<void()>&) {
  Own();
}

}  // namespace rtl
