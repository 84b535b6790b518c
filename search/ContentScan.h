// The pure half of the content search: the plan by which a file is read in overlapping chunks, and
// the scanner that tells whether a chunk holds the search text. Neither does any I/O, so both can
// be checked on their own; SearchContent walks the plan with a file reader and scans each chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "search/ScanBlocks.h"

namespace search {

// The largest chunk for a text of up to half its length; a longer text gets chunks of twice its
// own length.
constexpr int64_t LargestChunk = 32767;

struct TChunk {
  int64_t Offset = 0;
  int64_t Length = 0;
  friend bool operator==(const TChunk&, const TChunk&) = default;
};

// Chunks of at most ChunkLength(TextLen) bytes from the start of the file to its end. Consecutive
// chunks overlap by TextLen bytes, so an occurrence that straddles a boundary lies whole in the
// later chunk. Every chunk advances by at least TextLen bytes, so the plan ends for any text
// length.
class TChunkPlan {
 public:
  TChunkPlan(int64_t FileSize, int64_t TextLen);

  // The largest chunk for a text of TextLen bytes: LargestChunk, or twice the text when that is
  // more.
  static int64_t ChunkLength(int64_t TextLen);
  // The largest chunk of this plan, which is the buffer that reading it needs.
  int64_t BufferLength() const;

  // The next chunk, or nothing once the end of the file has been planned.
  std::optional<TChunk> Next();

 private:
  int64_t FFileSize;
  int64_t FOverlap;
  int64_t FChunkLength;
  bool FDone;
  int64_t FOffset = 0;
};

// Finds a text in bytes, exactly or with the letters A-Z folded to a-z on both sides (every other
// byte, accented letters included, matches only itself). It tests the text's two rarest bytes, by a
// static table of how often bytes occur in ordinary files, at their places for many start
// positions at once (a folded letter in either case), and compares the whole text only where both
// pass.
class TTextScanner {
 public:
  // Skip is the block loop it leads with; the fastest that the processor runs unless a test names
  // another.
  TTextScanner(std::string_view Text, bool MatchCase, TSkipBlocks Skip = FastestBlockLoop());

  // The first position at which Data holds the text, or npos.
  std::size_t Find(std::string_view Data) const;
  bool Contains(std::string_view Data) const { return Find(Data) != std::string_view::npos; }
  std::size_t Length() const { return FText.size(); }

 private:
  // The text's byte at Index as a test of a data byte c: (c | Mask) == Value, where Mask is 0x20
  // for a letter that matches in either case and 0 otherwise.
  struct TByteTest {
    std::size_t Index = 0;
    unsigned char Value = 0;
    unsigned char Mask = 0;
  };

  TByteTest ByteTest(std::size_t Index) const;
  bool PairMatchesAt(const char* Start) const;
  bool MatchesAt(const char* Start) const;

  std::string FText;  // Folded unless FMatchCase.
  bool FMatchCase;
  TByteTest FRare1;
  TByteTest FRare2;
  TSkipBlocks FSkip;
};

}  // namespace search
