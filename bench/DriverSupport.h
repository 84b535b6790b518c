// What the two benchmark drivers share: their command line (ROOT MASK [TEXT [--case]], and
// --simple for the one that owns its search component), the drive letter the tree is mapped as,
// their peak memory, and the hits written for the set comparison.
#pragma once

#include <string>
#include <vector>

namespace bench {

constexpr char Drive = 'K';

struct TDriverSettings {
  std::string Root;
  std::string Mask;
  std::string Text;
  bool CaseSensitive = false;
  // Every mechanism of the walk switched off (rtl::TWalkOptions::Simple()), so that the
  // defaults can be timed against the plain walk.
  bool Simple = false;
};

// False, after a usage line on standard error, when the arguments do not fit. A driver that
// cannot reach its search component's options does not take --simple.
bool ParseDriverArguments(int argc, char** argv, TDriverSettings& Settings,
                          bool TakesSimple = false);

// The high-water mark of this process's own memory. getrusage's ru_maxrss would also count the
// pages of the process that this one was forked from, which Linux carries over exec.
long PeakResidentKiB();

// Each hit ended by a NUL byte on standard output, like find -print0.
void WriteHits(const std::vector<std::string>& Hits);

}  // namespace bench
