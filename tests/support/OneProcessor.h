// Holds the calling thread, and the threads it makes meanwhile, to the processor it runs on, and
// gives it back the processors it had once destroyed. POSIX hosts only.
#pragma once

#include <sched.h>

namespace testing_support {

class TOneProcessor {
 public:
  TOneProcessor();
  ~TOneProcessor();
  TOneProcessor(const TOneProcessor&) = delete;
  TOneProcessor& operator=(const TOneProcessor&) = delete;

 private:
  cpu_set_t FAllowed;
};

}  // namespace testing_support
