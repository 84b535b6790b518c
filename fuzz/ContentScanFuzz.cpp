// The content matcher against a naive search, with each block loop that the processor runs. The
// chunk plan walked over a whole file must find the first occurrence of the text exactly where a
// plain search of the whole file finds it, and the scanner on any slice must agree with a plain
// search of that slice. The plan alone is also checked for files of up to 8 GiB and texts of up
// to 1 MiB.
//
// Input: flags (case, plant, long text, long file), text length, file size, the planted copy's
// place and case mix, four slices, the size and text length of a plan, then a seed of the text up
// to a 0 byte and a seed of the file's bytes; both seeds are repeated to the lengths asked for, so
// that short inputs make long files.
//
// The scan is quadratic in the worst case (a first-byte test, then a whole comparison at every
// candidate), so long texts go with short files only; otherwise a single input could take minutes
// under the fuzzer's instrumentation.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "search/ContentScan.h"

namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::size_t ShortText = 64;
constexpr std::size_t LongText = 1024;
constexpr std::size_t ShortExtra = 2048;
constexpr std::size_t LongExtra = 200000;
constexpr int64_t LargestPlannedFile = int64_t{8} << 30;
constexpr int64_t LongestPlannedText = int64_t{1} << 20;

char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
char FlipAscii(char c) {
  const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return letter ? static_cast<char>(c ^ 0x20) : c;
}

std::string Folded(std::string_view Text, bool MatchCase) {
  std::string result(Text);
  if (!MatchCase)
    for (char& c : result) c = FoldAscii(c);
  return result;
}

// Every start position in turn, the whole text compared at each.
std::size_t NaiveFind(std::string_view Data, std::string_view Text, bool MatchCase) {
  const std::string data = Folded(Data, MatchCase), text = Folded(Text, MatchCase);
  if (text.size() > data.size()) return npos;
  for (std::size_t start = 0; start + text.size() <= data.size(); ++start)
    if (data[start] == text[0] && std::memcmp(data.data() + start, text.data(), text.size()) == 0)
      return start;
  return npos;
}

std::string Repeated(std::string_view Seed, std::size_t Length, char Filler) {
  std::string result(Length, Filler);
  if (!Seed.empty())
    for (std::size_t i = 0; i < Length; ++i) result[i] = Seed[i % Seed.size()];
  return result;
}

// Every chunk of the plan for a file of Size bytes and a text of TextLen (at most Size), checked
// against the plan's rules as it goes: the first starts at 0, each overlaps the one before by the
// text, none is shorter than the text or longer than the buffer, and the last ends at Size.
template <class TVisit>
void WalkPlan(int64_t Size, int64_t TextLen, TVisit Visit) {
  search::TChunkPlan plan(Size, TextLen);
  int64_t end = 0;
  std::optional<search::TChunk> previous;
  while (const std::optional<search::TChunk> chunk = plan.Next()) {
    fuzz::Check(chunk->Length >= TextLen, "a chunk is shorter than the text");
    fuzz::Check(chunk->Length <= plan.BufferLength(), "a chunk is larger than the buffer");
    fuzz::Check(chunk->Offset + chunk->Length <= Size, "a chunk reaches past the end of the file");
    fuzz::Check(previous ? chunk->Offset == previous->Offset + previous->Length - TextLen
                         : chunk->Offset == 0,
                "consecutive chunks do not overlap by the text");
    fuzz::Check(!previous || previous->Length == search::TChunkPlan::ChunkLength(TextLen),
                "a chunk before the last is not of the full length");
    Visit(*chunk);
    end = chunk->Offset + chunk->Length;
    previous = chunk;
  }
  fuzz::Check(end == Size, "the plan does not end at the end of the file");
}

// The first occurrence as the content search finds it: chunk by chunk, in plan order.
std::size_t FindByPlan(std::string_view File, const search::TTextScanner& Scanner) {
  std::size_t first = npos;
  WalkPlan(static_cast<int64_t>(File.size()), static_cast<int64_t>(Scanner.Length()),
           [&](const search::TChunk& chunk) {
             if (first != npos) return;
             const std::size_t at = Scanner.Find(File.substr(
                 static_cast<std::size_t>(chunk.Offset), static_cast<std::size_t>(chunk.Length)));
             if (at != npos) first = static_cast<std::size_t>(chunk.Offset) + at;
           });
  return first;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  fuzz::TFuzzInput input(Data, Size);
  const uint8_t flags = input.Byte();
  const bool matchCase = (flags & 1) != 0;
  const bool plant = (flags & 2) != 0;
  const bool longText = (flags & 4) != 0, longFile = (flags & 8) != 0 && !longText;
  const std::size_t textLen = 1 + input.Number(2) % (longText ? LongText : ShortText);
  const std::size_t fileSize =
      textLen + input.Number(3) % ((longFile ? LongExtra : ShortExtra) + 1);
  const uint32_t plantAt = input.Number(3);
  const uint8_t caseMix = input.Byte();
  uint32_t slices[4][2];
  for (auto& slice : slices) slice[0] = input.Number(3), slice[1] = input.Number(2);
  const int64_t plannedText = 1 + input.Number(3) % LongestPlannedText;
  const int64_t plannedFile =
      plannedText + static_cast<int64_t>(input.Number(4) | uint64_t(input.Byte() & 1) << 32) %
                        (LargestPlannedFile - plannedText + 1);
  const std::string_view textSeed = input.Upto('\0').substr(0, 64);
  const std::string text = Repeated(textSeed, textLen, 'x');
  std::string file = Repeated(input.Rest(), fileSize, 'y');

  if (plant) {
    std::string copy = text;
    if (!matchCase)
      for (std::size_t i = 0; i < copy.size(); ++i)
        if ((caseMix >> (i % 8)) & 1) copy[i] = FlipAscii(copy[i]);
    file.replace(plantAt % (fileSize - textLen + 1), textLen, copy);
  }

  const std::size_t expected = NaiveFind(file, text, matchCase);
  fuzz::Check(!plant || expected != npos, "a planted occurrence is not found");
  // Every block loop that this processor runs must give the same answers.
  for (const search::TBlockLoop& loop : search::RunnableBlockLoops()) {
    const search::TTextScanner scanner(text, matchCase, loop.Skip);
    fuzz::Check(FindByPlan(file, scanner) == expected,
                "the chunk plan finds a different first occurrence than a plain search");
    for (const auto& slice : slices) {
      const std::size_t from = slice[0] % (file.size() + 1);
      const std::string_view part = std::string_view(file).substr(from, slice[1]);
      fuzz::Check(scanner.Find(part) == NaiveFind(part, text, matchCase),
                  "the scanner and a plain search disagree on a slice");
    }
  }
  WalkPlan(plannedFile, plannedText, [](const search::TChunk&) {});
  return 0;
}
