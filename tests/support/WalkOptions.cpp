#include "WalkOptions.h"

#include <thread>

namespace testing_support {

rtl::TWalkOptions AllMechanisms() {
  rtl::TWalkOptions options;
  options.SettledAfter = TestSettledAfter;
  return options;
}

void AwaitSettled() {
  // A time is stamped by the host's coarse clock, never ahead of the real one.
  std::this_thread::sleep_for(TestSettledAfter + std::chrono::milliseconds(10));
}

::testing::internal::ParamGenerator<TWalkKind> BothWalks() {
  return ::testing::Values(TWalkKind{"Simple", rtl::TWalkOptions::Simple()},
                           TWalkKind{"AllMechanisms", AllMechanisms()});
}

void PrintTo(const TWalkKind& Kind, std::ostream* Out) {
  *Out << Kind.Name;
}

std::string WalkName(const ::testing::TestParamInfo<TWalkKind>& Info) {
  return Info.param.Name;
}

}  // namespace testing_support
