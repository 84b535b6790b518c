#include "search/ContentScan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace search {

TChunkPlan::TChunkPlan(int64_t FileSize, int64_t TextLen)
    : FFileSize(std::max<int64_t>(FileSize, 0)),
      FOverlap(std::max<int64_t>(TextLen, 0)),
      FChunkLength(ChunkLength(TextLen)),
      FDone(FFileSize == 0) {}

int64_t TChunkPlan::ChunkLength(int64_t TextLen) {
  return std::max(LargestChunk, 2 * std::max<int64_t>(TextLen, 0));
}

int64_t TChunkPlan::BufferLength() const {
  return std::min(FFileSize, FChunkLength);
}

std::optional<TChunk> TChunkPlan::Next() {
  if (FDone) return std::nullopt;
  const int64_t remaining = FFileSize - FOffset;
  const TChunk chunk{FOffset, std::min(remaining, FChunkLength)};
  FDone = chunk.Length == remaining;
  FOffset += FChunkLength - FOverlap;
  return chunk;
}

namespace {

// How often each byte occurs in ordinary files, as a rank from 0 (rarest) to 255 (commonest),
// measured over a mix of C headers, documentation, executables and scripts.
constexpr unsigned char ByteRank[256] = {
    254, 188, 165, 153, 161, 159, 138, 140, 176, 179, 245, 122, 117, 131, 157, 197, 168, 114, 109,
    83,  112, 121, 68,  63,  145, 61,  56,  60,  82,  70,  59,  148, 255, 132, 203, 196, 222, 142,
    125, 185, 220, 217, 201, 128, 214, 206, 224, 225, 237, 226, 212, 187, 181, 194, 182, 177, 183,
    199, 193, 189, 208, 204, 221, 85,  163, 232, 191, 223, 213, 238, 200, 178, 240, 228, 135, 166,
    229, 190, 219, 218, 207, 100, 216, 231, 227, 180, 158, 155, 175, 160, 104, 167, 162, 170, 84,
    244, 154, 248, 211, 242, 241, 253, 234, 215, 236, 250, 150, 205, 243, 230, 249, 247, 239, 143,
    246, 251, 252, 233, 192, 186, 198, 209, 141, 169, 149, 171, 95,  65,  144, 93,  62,  172, 164,
    174, 58,  48,  110, 210, 30,  202, 71,  184, 47,  41,  133, 25,  11,  27,  76,  42,  13,  9,
    72,  15,  4,   2,   33,  24,  0,   10,  88,  5,   21,  20,  53,  19,  6,   1,   64,  16,  18,
    17,  31,  14,  3,   22,  89,  12,  8,   7,   55,  37,  106, 52,  102, 57,  113, 38,  92,  73,
    107, 103, 173, 120, 99,  146, 105, 86,  119, 152, 91,  98,  44,  23,  40,  26,  34,  29,  130,
    50,  111, 46,  35,  43,  39,  36,  118, 77,  45,  94,  32,  67,  66,  129, 123, 49,  80,  28,
    75,  54,  78,  96,  195, 156, 74,  134, 97,  90,  101, 139, 124, 51,  79,  87,  81,  69,  136,
    115, 147, 108, 116, 127, 126, 137, 151, 235};

bool IsUpper(unsigned char c) {
  return static_cast<unsigned>(c - 'A') < 26u;
}
bool IsLower(unsigned char c) {
  return static_cast<unsigned>(c - 'a') < 26u;
}
char Fold(char c) {
  return IsUpper(static_cast<unsigned char>(c)) ? static_cast<char>(c + 32) : c;
}

// How often a text byte is expected to match: a folded letter matches both of its cases.
int MatchRank(char c, bool MatchCase) {
  const auto u = static_cast<unsigned char>(c);
  if (MatchCase || !IsLower(u)) return ByteRank[u];
  return std::max(ByteRank[u], ByteRank[u - 32]);
}

// The first byte in [First, Last) that equals Lower once bit 5 is set, that is Lower or its
// capital; Lower must be a-z.
const char* FindLetter(const char* First, const char* Last, char Lower) {
#if defined(__SSE2__) || defined(_M_X64)
  const __m128i caseBit = _mm_set1_epi8(0x20);
  const __m128i wanted = _mm_set1_epi8(Lower);
  for (; Last - First >= 16; First += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(First));
    const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(block, caseBit), wanted));
    if (hits != 0) return First + std::countr_zero(static_cast<unsigned>(hits));
  }
#endif
  for (; First != Last; ++First)
    if ((*First | 0x20) == Lower) return First;
  return Last;
}

}  // namespace

TTextScanner::TTextScanner(std::string_view Text, bool MatchCase)
    : FText(Text), FMatchCase(MatchCase) {
  if (!FMatchCase) std::transform(FText.begin(), FText.end(), FText.begin(), Fold);
  for (std::size_t i = 1; i < FText.size(); ++i)
    if (MatchRank(FText[i], FMatchCase) < MatchRank(FText[FRareIndex], FMatchCase)) FRareIndex = i;
  if (FText.empty()) return;
  FRareByte = FText[FRareIndex];
  FRareIsLetter = !FMatchCase && IsLower(static_cast<unsigned char>(FRareByte));
}

bool TTextScanner::MatchesAt(const char* Start) const {
  if (FMatchCase) return std::memcmp(Start, FText.data(), FText.size()) == 0;
  for (std::size_t i = 0; i < FText.size(); ++i)
    if (Fold(Start[i]) != FText[i]) return false;
  return true;
}

std::size_t TTextScanner::Find(std::string_view Data) const {
  if (FText.size() > Data.size()) return std::string_view::npos;
  if (FText.empty()) return 0;
  // Only where a whole occurrence fits: the rare byte of a start position s lies at s + FRareIndex.
  const char* first = Data.data() + FRareIndex;
  const char* const last = Data.data() + (Data.size() - FText.size()) + FRareIndex + 1;
  while (first != last) {
    const char* hit;
    if (FRareIsLetter) {
      hit = FindLetter(first, last, FRareByte);
    } else {
      hit = static_cast<const char*>(
          std::memchr(first, FRareByte, static_cast<std::size_t>(last - first)));
      if (hit == nullptr) hit = last;
    }
    if (hit == last) break;
    const char* start = hit - FRareIndex;
    if (MatchesAt(start)) return static_cast<std::size_t>(start - Data.data());
    first = hit + 1;
  }
  return std::string_view::npos;
}

}  // namespace search
