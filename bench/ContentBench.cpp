// Throughput of the content search, exact and case-blind: the scanner over one chunk in memory, and
// a whole search by TKvnFind over a tree of text files (from the page cache) that do not hold the
// text, so that every byte is read and scanned.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "rtl/Drives.h"
#include "rtl/MainThread.h"
#include "search/ContentScan.h"
#include "search/KvnFind.h"

namespace {

namespace fs = std::filesystem;

// MakeText cannot produce this text: its word list holds "Sher" and "lock" apart, and a space or
// line break follows each word. "Holmes," and "Sher" still give the scanner partial matches to
// reject.
constexpr const char* Needle = "Sherlock Holmes";
constexpr int TreeFiles = 256;
constexpr std::size_t TreeFileSize = 256 * 1024;

// Prose-like text of ordinary words, without the needle.
std::string MakeText(std::size_t length, unsigned seed) {
  static const char* const words[] = {
      "the",     "of",    "and",     "to",     "in",      "that",   "was",    "his",    "he",
      "it",      "with",  "is",      "for",    "as",      "had",    "you",    "not",    "be",
      "her",     "on",    "at",      "by",     "which",   "have",   "or",     "from",   "this",
      "him",     "but",   "all",     "she",    "they",    "were",   "my",     "are",    "me",
      "one",     "their", "so",      "an",     "said",    "them",   "we",     "who",    "would",
      "been",    "will",  "no",      "when",   "there",   "if",     "more",   "out",    "up",
      "into",    "do",    "any",     "your",   "what",    "has",    "man",    "could",  "other",
      "than",    "our",   "some",    "very",   "time",    "upon",   "about",  "may",    "its",
      "only",    "now",   "like",    "little", "then",    "can",    "should", "made",   "did",
      "us",      "such",  "great",   "before", "must",    "two",    "these",  "see",    "know",
      "over",    "much",  "down",    "after",  "first",   "Mr.",    "good",   "men",    "own",
      "never",   "most",  "old",     "shall",  "day",     "where",  "those",  "came",   "come",
      "himself", "way",   "work",    "life",   "without", "go",     "make",   "well",   "through",
      "being",   "long",  "say",     "might",  "how",     "am",     "too",    "even",   "def",
      "young",   "many",  "Holmes,", "lock",   "Sher",    "street", "Baker",  "Watson", "London"};
  // The generator depends on the seed alone, so a build scans the same text in every run and its
  // timings can be compared.
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(words) - 1);
  std::string text;
  // The loop may overshoot by 7 bytes: at length - 1 it can still add a seven-letter word and its
  // separator. The spare 16 bytes cover that without a reallocation.
  text.reserve(length + 16);
  int column = 0;
  while (text.size() < length) {
    const std::string word = words[pick(random)];
    text += word;
    column += static_cast<int>(word.size()) + 1;
    // The column counts the separator too: at 70, "was" makes it 74, so the line breaks after that
    // word.
    if (column > 72) {
      text += '\n';
      column = 0;
    } else {
      text += ' ';
    }
  }
  // Cuts the overshoot, perhaps inside a word, because the byte rates rely on the exact length.
  text.resize(length);
  return text;
}

void ScanChunk(benchmark::State& state, bool matchCase, search::TSkipBlocks loop) {
  const std::string chunk = MakeText(static_cast<std::size_t>(search::LargestChunk), 1);
  // Built outside the timed loop, so that only the scan is measured and not the scanner's set-up.
  const search::TTextScanner scanner(Needle, matchCase, loop);
  for (auto _ : state) benchmark::DoNotOptimize(scanner.Contains(chunk));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(chunk.size()));
}

// A tree of text files under the temporary directory, mapped as drive B while it lives.
class TBenchTree {
 public:
  TBenchTree() {
    // mkdtemp writes the final name over the six X's, so it needs a writable string and not a
    // temporary.
    std::string pattern = (fs::temp_directory_path() / "kvnfind-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category());
    FRoot = pattern;
    for (int i = 0; i < TreeFiles; ++i) {
      // Spreads the files over 16 directories of 16 each; file 17, for example, becomes
      // d1/f17.txt.
      const fs::path dir = FRoot / ("d" + std::to_string(i % 16));
      fs::create_directories(dir);
      // The file number is the seed, so the texts differ. The stream is a temporary and closes at
      // the end of the statement, before the search can open the file.
      std::ofstream(dir / ("f" + std::to_string(i) + ".txt"), std::ios::binary)
          << MakeText(TreeFileSize, static_cast<unsigned>(i));
    }
    rtl::MapDrive('B', FRoot.string());
  }
  ~TBenchTree() {
    // The drive goes before the directory behind it. remove_all gets an error code because a
    // destructor must not throw when a file can't be deleted.
    rtl::UnmapDrive('B');
    std::error_code ignored;
    fs::remove_all(FRoot, ignored);
  }
  // A copy would unmap the drive and delete the tree a second time.
  TBenchTree(const TBenchTree&) = delete;
  TBenchTree& operator=(const TBenchTree&) = delete;

 private:
  fs::path FRoot;
};

void SearchTree(benchmark::State& state, bool matchCase) {
  // Declared before the search component, so it is destroyed after it and the files outlast the
  // search.
  const TBenchTree tree;
  search::TKvnFind find(nullptr);
  find.SetDrives("B");
  find.SetFileMask("*");
  find.SetContainingText(Needle);
  find.SetCaseSensitive(matchCase);
  int found = 0;
  find.SetOnFileFound([&](rtl::TObject*, std::string, rtl::TSearchRec) { ++found; });
  for (auto _ : state) {
    // Each iteration is one whole search. The main thread must keep serving until the worker ends,
    // since the worker waits for its synchronised calls.
    find.Start();
    while (!find.Thread()->Finished()) rtl::ServeSynchronized(std::chrono::milliseconds(1));
  }
  // A hit would mean that the files were not read to their ends, which would make the byte rate
  // below wrong.
  if (found != 0) state.SkipWithError("the needle was found in text that does not hold it");
  // 256 files of 256 KiB make 64 MiB for each iteration.
  state.SetBytesProcessed(state.iterations() * TreeFiles * static_cast<int64_t>(TreeFileSize));
}

}  // namespace

// Real time is needed because the work is done on the worker's thread, which the main thread's CPU
// time leaves out.
BENCHMARK_CAPTURE(SearchTree, exact, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(SearchTree, case_blind, false)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scan over one chunk with each block loop that this processor runs.
int main(int argc, char** argv) {
  // Registered at run time, because the set of loops depends on the processor. This has to precede
  // RunSpecifiedBenchmarks, which runs only what is registered by then.
  for (const search::TBlockLoop& loop : search::RunnableBlockLoops()) {
    for (const bool matchCase : {true, false}) {
      const std::string name =
          std::string("ScanChunk/") + loop.Name + (matchCase ? "/exact" : "/case_blind");
      benchmark::RegisterBenchmark(name.c_str(), ScanChunk, matchCase, loop.Skip);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
