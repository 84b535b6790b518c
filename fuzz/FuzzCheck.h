// The checks of a fuzz target. A broken property is a failure of the target: under libFuzzer it
// ends the run and the input is kept as a crash; in the corpus replay it fails the test and names
// the input.
#pragma once

namespace fuzz {

[[noreturn]] void Fail(const char* What);

inline void Check(bool Holds, const char* What) {
  if (!Holds) Fail(What);
}

}  // namespace fuzz
