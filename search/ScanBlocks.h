// The vector loops that lead the content scan: over the places of the text's two rarest bytes,
// they pass over blocks of 64 start positions at which the text cannot begin. Each processor runs
// the widest loop it has; every loop gives the same answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace search {

// Each of the two rare bytes as a test of data byte c: (c | Mask) == Value; Rare is where that
// byte lies for start position 0.
struct TPairTest {
  const char* Rare1;
  const char* Rare2;
  unsigned char Mask1, Value1, Mask2, Value2;
};

// Moves Start over blocks of 64 start positions (below Starts) in none of which both rare bytes
// pass. It stops at the first block where some do, with those starts as bits in Hits (bit i for
// Start + i), or where fewer than 64 starts are left, Hits 0.
using TSkipBlocks = std::size_t (*)(const TPairTest& Test, std::size_t Start, std::size_t Starts,
                                    uint64_t& Hits);

struct TBlockLoop {
  const char* Name;
  TSkipBlocks Skip;
};

// The loops that this processor runs, the widest first; the last one skips nothing.
std::vector<TBlockLoop> RunnableBlockLoops();
TSkipBlocks FastestBlockLoop();

}  // namespace search
