// Mask matching per strategy. A listing tests every entry of a directory against its mask, so the
// test per name is on the engine's main path; the mask is compiled once per listing. Names are a
// mix of the kinds a source tree holds: extensions, several dots, none, hidden names.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "rtl/internal/Mask.h"

namespace {

std::vector<std::string> Names() {
  const char* stems[] = {"main",       "KvnFind",  "readme",      "a", "FindThread",
                         ".gitignore", "Makefile", "archive.tar", "x"};
  const char* endings[] = {".cpp", ".h", ".TXT", "", ".gz", ".hh", ".o", ".h.in", "."};
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i)
    names.push_back(std::string(stems[i % 9]) + std::to_string(i % 37) + endings[(i / 9) % 9]);
  return names;
}

void Match(benchmark::State& State, const char* Mask) {
  const std::vector<std::string> names = Names();
  const rtl::TMask mask(Mask);
  for (auto _ : State) {
    int matched = 0;
    for (const std::string& name : names) matched += mask.Matches(name);
    benchmark::DoNotOptimize(matched);
  }
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(names.size()));
}

void Compile(benchmark::State& State, const char* Mask) {
  for (auto _ : State) {
    rtl::TMask mask(Mask);
    benchmark::DoNotOptimize(mask);
  }
}

BENCHMARK_CAPTURE(Match, All, "*.*");
BENCHMARK_CAPTURE(Match, Literal, "ReadMe3.txt");
BENCHMARK_CAPTURE(Match, Suffix, "*.h");
BENCHMARK_CAPTURE(Match, GeneralPrefix, "main*");
BENCHMARK_CAPTURE(Match, GeneralQuestionMarks, "a?.h");
BENCHMARK_CAPTURE(Match, GeneralStars, "*in*.*");
BENCHMARK_CAPTURE(Compile, Suffix, "*.h");
BENCHMARK_CAPTURE(Compile, General, "*in*.*");

}  // namespace

BENCHMARK_MAIN();
