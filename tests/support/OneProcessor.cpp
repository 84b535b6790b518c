/*
 * Narrows the calling thread's affinity mask to its current processor, having saved the former
 * mask for the destructor.
 */
#include "OneProcessor.h"

#include <cerrno>
#include <system_error>

namespace testing_support {

TOneProcessor::TOneProcessor() {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(::sched_getcpu(), &one);
  if (::sched_getaffinity(0, sizeof FAllowed, &FAllowed) != 0 ||
      ::sched_setaffinity(0, sizeof one, &one) != 0)
    throw std::system_error(errno, std::generic_category(), "processor affinity");
}

// Acts on the thread that calls it, so destroy the object on the thread that made it.
TOneProcessor::~TOneProcessor() {
  ::sched_setaffinity(0, sizeof FAllowed, &FAllowed);
}

}  // namespace testing_support
