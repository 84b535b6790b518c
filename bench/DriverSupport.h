// What the two benchmark drivers share: their command line (ROOT MASK [TEXT [--case]]), the drive
// letter the tree is mapped as, their peak memory, and the hits written for the set comparison.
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
};

// False, after a usage line on standard error, when the arguments do not fit.
bool ParseDriverArguments(int argc, char** argv, TDriverSettings& Settings);

// The high-water mark of this process's own memory. getrusage's ru_maxrss would also count the
// pages of the process that this one was forked from, which Linux carries over exec.
long PeakResidentKiB();

// Each hit ended by a NUL byte on standard output, like find -print0.
void WriteHits(const std::vector<std::string>& Hits);

}  // namespace bench
