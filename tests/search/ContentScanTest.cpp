/*
 * Tests two parts of a text search through files: cutting a file into overlapping chunks, and
 * finding the first occurrence of a text in a piece of data. The plan tests pull chunks from a
 * TChunkPlan until it gives none; they work on sizes alone, so a file of several GiB needs no
 * disk. The scanner tests run fixed cases first, then random ones that hold TTextScanner against
 * std::string::find for each runnable block loop. The two parts are tested apart: no test here
 * scans a file chunk by chunk.
 */
#include "search/ContentScan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace search {
namespace {

constexpr std::size_t npos = std::string_view::npos;
// Typed as 64 bits so that products such as 5 * GiB do not overflow int; that size also lies
// beyond a 32-bit offset.
constexpr int64_t GiB = int64_t{1} << 30;

// Holds the whole plan in memory and returns only once Next gives an empty optional, so it suits
// the small files of the table.
std::vector<TChunk> AllChunks(int64_t FileSize, int64_t TextLen) {
  TChunkPlan plan(FileSize, TextLen);
  std::vector<TChunk> chunks;
  while (const auto chunk = plan.Next()) chunks.push_back(*chunk);
  return chunks;
}

struct TPlanCase {
  const char* What;
  int64_t FileSize;
  int64_t TextLen;
  std::vector<TChunk> Expected;
};

// The rows fit a chunk length of 32767 or twice the text, whichever is larger, and a step of that
// length less the text. With 100000 bytes and a text of 7 the step is 32760: chunks start at 0,
// 32760, 65520 and 98280, and the last holds the remaining 1720. A text of 16383 doubles to 32766
// and keeps the fixed length; one of 32766 doubles to 65532.
TEST(ChunkPlan, ReadsTheChunksOfTheTable) {
  const TPlanCase cases[] = {
      {"a file as long as the text", 7, 7, {{0, 7}}},
      {"a file of one byte", 1, 1, {{0, 1}}},
      {"a short file", 1000, 7, {{0, 1000}}},
      {"the largest single chunk", 32767, 7, {{0, 32767}}},
      {"one byte more than a chunk", 32768, 7, {{0, 32767}, {32760, 8}}},
      {"the 100000-byte example",
       100000,
       7,
       {{0, 32767}, {32760, 32767}, {65520, 32767}, {98280, 1720}}},
      {"the longest text of the fixed chunk",
       70000,
       16383,
       {{0, 32767}, {16384, 32767}, {32768, 32767}, {49152, 20848}}},
      {"a text of half a chunk and more",
       100000,
       32766,
       {{0, 65532}, {32766, 65532}, {65532, 34468}}},
      {"a text longer than a chunk", 100000, 40000, {{0, 80000}, {40000, 60000}}},
      {"an empty file", 0, 7, {}},
  };
  for (const TPlanCase& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(AllChunks(c.FileSize, c.TextLen), c.Expected);
  }
}

// Whatever the sizes, the plan starts at 0, ends at the end of the file, never reads past it, and
// overlaps consecutive chunks by exactly the text, so that every occurrence lies whole in a chunk.
TEST(ChunkPlan, CoversEveryOccurrenceAndEnds) {
  const int64_t textLens[] = {1, 2, 7, 16383, 16384, 32766, 32767, 32768, 100000};
  const int64_t fileSizes[] = {1, 7, 32767, 32768, 65535, 100000, 1000003, 3 * GiB, 5 * GiB + 11};
  for (const int64_t textLen : textLens) {
    for (const int64_t fileSize : fileSizes) {
      // Such a file cannot hold the text, and the minimum chunk length asserted below could not be
      // met.
      if (fileSize < textLen) continue;
      SCOPED_TRACE(testing::Message() << "file " << fileSize << ", text " << textLen);
      TChunkPlan plan(fileSize, textLen);
      std::optional<TChunk> previous;
      while (const auto chunk = plan.Next()) {
        // Holds for the last chunk too: it repeats textLen bytes and adds at least one new one, as
        // in the 8 bytes left of 32768 for a text of 7.
        ASSERT_GE(chunk->Length, textLen);
        ASSERT_LE(chunk->Length, plan.BufferLength());
        ASSERT_LE(chunk->Offset + chunk->Length, fileSize);
        if (previous) {
          ASSERT_EQ(chunk->Offset, previous->Offset + previous->Length - textLen);
        } else {
          ASSERT_EQ(chunk->Offset, 0);
        }
        previous = chunk;
      }
      // Without this a plan that gives no chunk would pass the loop unchecked, and the next line
      // would read an empty optional.
      ASSERT_TRUE(previous.has_value());
      EXPECT_EQ(previous->Offset + previous->Length, fileSize);
    }
  }
}

// Scans a copy of Data in a buffer of exactly its size, so that a read past its end is a fault that
// the address sanitizer reports, not a look at a string's terminator.
std::size_t FindIn(const TTextScanner& Scanner, const std::string& Data) {
  const std::vector<char> exact(Data.begin(), Data.end());
  // For empty data the pointer may be null, which is a valid view as long as the length is 0.
  return Scanner.Find(std::string_view(exact.data(), exact.size()));
}

struct TFindCase {
  const char* What;
  std::string Data;
  std::string Text;
  bool MatchCase;
  std::size_t Expected;
};

// The false friends differ by 0x20, just as 'A' and 'a' do: '@' is 0x40 and '`' is 0x60, so
// folding by that bit alone would fail here. In the rare-byte rows a start worked out from 'q'
// falls outside the data: "eq" in "qe" would start at -1, and "qe" in "eeq" would need a byte at
// 3. Data with a NUL is built with an explicit length, since a plain literal would end there.
TEST(TextScanner, FindsTheFirstOccurrence) {
  const TFindCase cases[] = {
      {"exact, in the middle", "hello world", "world", true, 6},
      {"exact, at the start", "world, hello", "world", true, 0},
      {"exact, at the very end", "hello world", "d", true, 10},
      {"data equal to the text", "abc", "abc", true, 0},
      {"data shorter than the text", "ab", "abc", true, npos},
      {"empty data", "", "a", false, npos},
      {"the first of several", "xabcabcabc", "abc", true, 1},
      {"exact ignores other case", "Hello WORLD", "world", true, npos},
      {"exact capitals in the text", "xxABCxx", "ABC", true, 2},
      {"capitals found case-blind", "Hello WORLD", "world", false, 6},
      {"mixed case found case-blind", "Hello wOrLd", "world", false, 6},
      {"a text given in capitals folds too", "xx abc", "ABC", false, 3},
      {"an accented capital stays itself", "CAF\xC9", "caf\xE9", false, npos},
      {"an accented small letter matches itself", "CAF\xE9", "caf\xE9", false, 0},
      {"only A-Z fold: '@' is not '`'", "@", "`", false, npos},
      {"only A-Z fold: '`' is not '@'", "`", "@", false, npos},
      {"only A-Z fold: '[' is not '{'", "x[y", "x{y", false, npos},
      {"only A-Z fold: '^' is not '~'", "^~", "~", false, 1},
      {"NUL and high bytes", std::string("a\0\xFFz", 4), std::string("\0\xFF", 2), true, 1},
      {"a partial occurrence at the end", "xxxwor", "world", false, npos},
      {"the rare byte too near the start", "qe", "eq", true, npos},
      {"the rare byte too near the end", "eeq", "qe", true, npos},
  };
  for (const TFindCase& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(FindIn(TTextScanner(c.Text, c.MatchCase), c.Data), c.Expected);
  }
}

TEST(TextScanner, FindsAnOccurrenceBeyondManyNearMisses) {
  // Long enough for the block-wise scan, with a candidate at every other byte.
  std::string data;
  // Makes 20000 bytes, so the final "QZx" starts at 20000. Case-blind, each "Qz" matches two bytes
  // of "qzx" and fails on the third.
  for (int i = 0; i < 10000; ++i) data += "Qz";
  data += "QZx";
  EXPECT_EQ(TTextScanner("qzx", true).Find(data), npos);
  EXPECT_EQ(TTextScanner("QZx", true).Find(data), 20000u);
  EXPECT_EQ(TTextScanner("qzx", false).Find(data), 20000u);
  EXPECT_EQ(TTextScanner("zqz", false).Find(data), 1u);
}

// The folding that a naive search by the rule of the system makes: A-Z to a-z, nothing else.
std::string FoldNaive(std::string s) {
  // Bytes from 0x80 up fall outside the range whether char is signed or not. The length stays the
  // same, so a position in the folded string is also one in the original.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return s;
}

struct TRandomCase {
  const char* What;
  std::string Alphabet;
  std::size_t MaxText;
  std::size_t MaxData;
};

TEST(TextScanner, AgreesWithANaiveSearch) {
  // The binary alphabet is split into two literals because "\xC9E" would be read as one hex
  // escape; its length of 6 keeps the NUL.
  const TRandomCase cases[] = {
      {"letters in both cases", "aAbB", 4, 80},
      {"letters and their false friends", "aA@`zZ[{", 3, 200},
      {"accented and binary bytes",
       std::string("e\xE9\xC9"
                   "E\0\xFF",
                   6),
       5, 120},
      {"a long text over a two-letter alphabet", "xX", 40, 300},
      {"ordinary text", "etaoin shrdlu ETAOIN", 8, 2000},
  };
  for (const TBlockLoop& loop : RunnableBlockLoops()) {
    SCOPED_TRACE(std::string("block loop ") + loop.Name);
    // Seeded anew for each loop, so all block loops get the same texts and data.
    std::mt19937 random(20240607);
    for (const TRandomCase& c : cases) {
      SCOPED_TRACE(c.What);
      std::uniform_int_distribution<std::size_t> pick(0, c.Alphabet.size() - 1);
      auto make = [&](std::size_t length) {
        std::string s(length, ' ');
        for (char& ch : s) ch = c.Alphabet[pick(random)];
        return s;
      };
      for (int round = 0; round < 2000; ++round) {
        // The text has at least one byte, while the data may be empty or shorter than the text,
        // which covers the npos results as well.
        const std::string text =
            make(std::uniform_int_distribution<std::size_t>(1, c.MaxText)(random));
        const std::string data =
            make(std::uniform_int_distribution<std::size_t>(0, c.MaxData)(random));
        for (const bool matchCase : {true, false}) {
          const std::size_t expected =
              matchCase ? data.find(text) : FoldNaive(data).find(FoldNaive(text));
          ASSERT_EQ(FindIn(TTextScanner(text, matchCase, loop.Skip), data), expected)
              << "text '" << text << "' in '" << data << "', match case " << matchCase;
        }
      }
    }
  }
}

}  // namespace
}  // namespace search
