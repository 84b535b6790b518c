#include "search/ScanBlocks.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace search {

namespace {

std::size_t SkipNothing(const TPairTest&, std::size_t Start, std::size_t, uint64_t& Hits) {
  Hits = 0;
  return Start;
}

#if defined(__SSE2__)
// The loops read only the caller's chunk, so checking each of their loads for races would add
// nothing but make a build with the thread sanitizer crawl through a large file.
#define KVN_SCAN_NO_TSAN __attribute__((no_sanitize("thread")))

// Four blocks of sixteen starts at a time, tested together, since a block with hits is rare.
KVN_SCAN_NO_TSAN std::size_t SkipBlocksSse2(const TPairTest& Test, std::size_t Start,
                                            std::size_t Starts, uint64_t& Hits) {
  const auto splat = [](unsigned char byte) { return _mm_set1_epi8(static_cast<char>(byte)); };
  const __m128i mask1 = splat(Test.Mask1), value1 = splat(Test.Value1);
  const __m128i mask2 = splat(Test.Mask2), value2 = splat(Test.Value2);
  const auto pass = [&](std::size_t At) {
    const __m128i block1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Test.Rare1 + At));
    const __m128i block2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Test.Rare2 + At));
    return _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(block1, mask1), value1),
                         _mm_cmpeq_epi8(_mm_or_si128(block2, mask2), value2));
  };
  for (; Start + 64 <= Starts; Start += 64) {
    const __m128i p0 = pass(Start), p1 = pass(Start + 16), p2 = pass(Start + 32),
                  p3 = pass(Start + 48);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(p0, p1), _mm_or_si128(p2, p3))) == 0) continue;
    const auto bits = [](__m128i Pass) {
      return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(Pass)));
    };
    Hits = bits(p0) | bits(p1) << 16 | bits(p2) << 32 | bits(p3) << 48;
    return Start;
  }
  Hits = 0;
  return Start;
}

// The same with 32 starts to a vector, where the processor has the wider instructions.
struct TPairAvx2 {
  __m256i Mask1, Value1, Mask2, Value2;
};

// The 32 starts from At at which both rare bytes pass, as bytes of all ones.
__attribute__((target("avx2"))) KVN_SCAN_NO_TSAN inline __m256i PassAvx2(const TPairTest& Test,
                                                                         const TPairAvx2& Pair,
                                                                         std::size_t At) {
  const __m256i rare1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Test.Rare1 + At));
  const __m256i rare2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Test.Rare2 + At));
  return _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(rare1, Pair.Mask1), Pair.Value1),
                          _mm256_cmpeq_epi8(_mm256_or_si256(rare2, Pair.Mask2), Pair.Value2));
}

// Two vectors of passes as the bits of one block.
__attribute__((target("avx2"))) inline uint64_t BlockBits(__m256i Low, __m256i High) {
  return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(Low))) |
         static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(High))) << 32;
}

// Two blocks at a time, tested together as the SSE2 loop tests four vectors: a block with hits is
// rare, and one test for two blocks keeps the loads running ahead of the tests.
__attribute__((target("avx2"))) KVN_SCAN_NO_TSAN std::size_t SkipBlocksAvx2(const TPairTest& Test,
                                                                            std::size_t Start,
                                                                            std::size_t Starts,
                                                                            uint64_t& Hits) {
  const TPairAvx2 pair{_mm256_set1_epi8(static_cast<char>(Test.Mask1)),
                       _mm256_set1_epi8(static_cast<char>(Test.Value1)),
                       _mm256_set1_epi8(static_cast<char>(Test.Mask2)),
                       _mm256_set1_epi8(static_cast<char>(Test.Value2))};
  for (; Start + 128 <= Starts; Start += 128) {
    const __m256i p0 = PassAvx2(Test, pair, Start), p1 = PassAvx2(Test, pair, Start + 32),
                  p2 = PassAvx2(Test, pair, Start + 64), p3 = PassAvx2(Test, pair, Start + 96);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(p0, p1), _mm256_or_si256(p2, p3));
    if (_mm256_testz_si256(any, any)) continue;
    Hits = BlockBits(p0, p1);
    if (Hits != 0) return Start;
    Hits = BlockBits(p2, p3);
    return Start + 64;
  }
  // The last whole block, when one is left.
  if (Start + 64 <= Starts) {
    const __m256i p0 = PassAvx2(Test, pair, Start), p1 = PassAvx2(Test, pair, Start + 32);
    Hits = BlockBits(p0, p1);
    if (Hits != 0) return Start;
    Start += 64;
  }
  Hits = 0;
  return Start;
}

#undef KVN_SCAN_NO_TSAN
#endif

}  // namespace

std::vector<TBlockLoop> RunnableBlockLoops() {
  std::vector<TBlockLoop> loops;
#if defined(__SSE2__)
  if (__builtin_cpu_supports("avx2")) loops.push_back({"AVX2", SkipBlocksAvx2});
  loops.push_back({"SSE2", SkipBlocksSse2});
#endif
  loops.push_back({"none", SkipNothing});
  return loops;
}

TSkipBlocks FastestBlockLoop() {
  static const TSkipBlocks fastest = RunnableBlockLoops().front().Skip;
  return fastest;
}

}  // namespace search
