/*
 * Prints the broken property to stderr, then aborts, so Fail never returns.
 */
#include <cstdio>
#include <cstdlib>

#include "FuzzCheck.h"

namespace fuzz {

void Fail(const char* What) {
  std::fprintf(stderr, "property broken: %s\n", What);
  std::abort();
}

}  // namespace fuzz
