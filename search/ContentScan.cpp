/*
 * Plans how a file is cut into overlapping chunks, and searches bytes for a text. A plan is a
 * small cursor: each Next returns one chunk and moves on until the end of the file is covered. The
 * scanner does its preparation once, folding the text and picking two test bytes, so Find is const
 * and can run over many buffers. Find lets the block loop propose candidates, confirms each
 * against the whole text, and finishes the last positions one by one.
 */
#include "search/ContentScan.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace search {

// Negative sizes count as zero. An empty file starts out done, so Next yields no chunk at all.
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
  // Compared with what remained before the advance, so a chunk that reaches the end is the last.
  // Otherwise a file of exactly 32767 bytes would get a second chunk made only of overlap.
  FDone = chunk.Length == remaining;
  // With a text of 10 bytes the offsets run 0, 32757, 65514.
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
  // A byte below 'A' wraps to a huge unsigned value, so one comparison checks both ends of the
  // range.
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
  // The commoner case decides, since a letter is only as selective as its more frequent form.
  return std::max(ByteRank[u], ByteRank[u - 32]);
}

}  // namespace

TTextScanner::TTextScanner(std::string_view Text, bool MatchCase, TSkipBlocks Skip)
    : FText(Text), FMatchCase(MatchCase), FSkip(Skip) {
  if (!FMatchCase) std::transform(FText.begin(), FText.end(), FText.begin(), Fold);
  if (FText.empty()) return;
  const auto rank = [this](std::size_t i) { return MatchRank(FText[i], FMatchCase); };
  std::size_t rare1 = 0;
  for (std::size_t i = 1; i < FText.size(); ++i)
    if (rank(i) < rank(rare1)) rare1 = i;
  // Starts at a place other than rare1, or the loop below could never replace it. A text of one
  // byte has no other place, and both tests then check the same byte.
  std::size_t rare2 = rare1 == 0 && FText.size() > 1 ? 1 : 0;
  for (std::size_t i = 0; i < FText.size(); ++i)
    if (i != rare1 && rank(i) < rank(rare2)) rare2 = i;
  FRare1 = ByteTest(rare1);
  FRare2 = ByteTest(rare2);
}

TTextScanner::TByteTest TTextScanner::ByteTest(std::size_t Index) const {
  const auto value = static_cast<unsigned char>(FText[Index]);
  const bool eitherCase = !FMatchCase && IsLower(value);
  // Setting 0x20 turns 'K' (0x4B) into 'k' (0x6B). Other bytes get no mask, because '[' would then
  // pass as '{'.
  return {Index, value, static_cast<unsigned char>(eitherCase ? 0x20 : 0)};
}

bool TTextScanner::PairMatchesAt(const char* Start) const {
  const auto passes = [Start](const TByteTest& test) {
    return (static_cast<unsigned char>(Start[test.Index]) | test.Mask) == test.Value;
  };
  return passes(FRare1) && passes(FRare2);
}

bool TTextScanner::MatchesAt(const char* Start) const {
  if (FMatchCase) return std::memcmp(Start, FText.data(), FText.size()) == 0;
  for (std::size_t i = 0; i < FText.size(); ++i)
    if (Fold(Start[i]) != FText[i]) return false;
  return true;
}

std::size_t TTextScanner::Find(std::string_view Data) const {
  // Must precede the subtraction below, which would wrap for a text longer than the data.
  if (FText.size() > Data.size()) return std::string_view::npos;
  if (FText.empty()) return 0;
  const char* const data = Data.data();
  // The start positions at which a whole occurrence fits.
  const std::size_t starts = Data.size() - FText.size() + 1;
  std::size_t start = 0;
  // Each pointer is shifted by its byte's index, so one start offset addresses both test bytes.
  const TPairTest test{data + FRare1.Index, data + FRare2.Index, FRare1.Mask,
                       FRare1.Value,        FRare2.Mask,         FRare2.Value};
  uint64_t hits = 0;
  while ((start = FSkip(test, start, starts, hits), hits != 0)) {
    // Bit n stands for position start + n. Taking the lowest set bit first makes the first
    // confirmed candidate the earliest: hits of binary 1010 give 1, then 3.
    for (; hits != 0; hits &= hits - 1) {
      const std::size_t candidate = start + static_cast<std::size_t>(std::countr_zero(hits));
      if (MatchesAt(data + candidate)) return candidate;
    }
    start += 64;
  }
  // Continues where the block loop stopped without hits.
  for (; start < starts; ++start)
    if (PairMatchesAt(data + start) && MatchesAt(data + start)) return start;
  return std::string_view::npos;
}

}  // namespace search
