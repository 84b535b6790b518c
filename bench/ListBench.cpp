// List look-ups. The file list limits a search: every listed entry costs up to three look-ups (the
// bare name, the full path, the path below the root), which a plain TStringList answers by scanning
// and the worker by one probe of a hash set of case keys each. The directory list is sorted and
// takes no duplicate, so filling it costs a binary search per entry. Sizes run from a hand-made
// list to the results of a large search narrowed into the file list.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "rtl/StringList.h"
#include "rtl/internal/TextCompare.h"

namespace {

std::string ListedPath(int Index) {
  return "K:\\src\\module" + std::to_string(Index % 97) + "\\Part_" + std::to_string(Index) + ".c";
}

// The three forms that a listed entry is looked up in, for a name that the list lacks.
struct TCandidate {
  std::string Name = "unlisted_file.c";
  std::string Directory = "K:\\src\\module42";
  std::string FullPath() const { return Directory + "\\" + Name; }
  std::string BelowRoot() const { return Directory.substr(3, 255) + "\\" + Name; }
};

void FileListScan(benchmark::State& State) {
  rtl::TStringList list;
  for (int i = 0; i < State.range(0); ++i) list.Add(ListedPath(i));
  const TCandidate candidate;
  for (auto _ : State) {
    bool listed = list.IndexOf(candidate.Name) >= 0 || list.IndexOf(candidate.FullPath()) >= 0 ||
                  list.IndexOf(candidate.BelowRoot()) >= 0;
    benchmark::DoNotOptimize(listed);
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(FileListScan)->RangeMultiplier(16)->Range(1, 1 << 16);

void FileListKeys(benchmark::State& State) {
  std::unordered_set<std::string> keys;
  for (int i = 0; i < State.range(0); ++i) keys.insert(rtl::CaseKey(ListedPath(i)));
  const TCandidate candidate;
  for (auto _ : State) {
    bool listed = keys.count(rtl::CaseKey(candidate.Name)) != 0 ||
                  keys.count(rtl::CaseKey(candidate.FullPath())) != 0 ||
                  keys.count(rtl::CaseKey(candidate.BelowRoot())) != 0;
    benchmark::DoNotOptimize(listed);
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(FileListKeys)->RangeMultiplier(16)->Range(1, 1 << 16);

// A hit in the last entry, spelt in capitals: every comparison of the scan folds case.
void FileListScanFoundLast(benchmark::State& State) {
  rtl::TStringList list;
  for (int i = 0; i < State.range(0); ++i) list.Add(ListedPath(i));
  const std::string last = rtl::UpperCaseAscii(ListedPath(static_cast<int>(State.range(0)) - 1));
  for (auto _ : State) benchmark::DoNotOptimize(list.IndexOf(last));
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(FileListScanFoundLast)->RangeMultiplier(16)->Range(1, 1 << 16);

void DirListFind(benchmark::State& State) {
  rtl::TStringList list;
  list.SetSorted(true);
  list.SetDuplicates(rtl::TDuplicates::dupIgnore);
  for (int i = 0; i < State.range(0); ++i) list.Add(ListedPath(i));
  const std::string probe = rtl::UpperCaseAscii(ListedPath(static_cast<int>(State.range(0)) / 2));
  for (auto _ : State) {
    int index = 0;
    benchmark::DoNotOptimize(list.Find(probe, index));
    benchmark::DoNotOptimize(index);
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(DirListFind)->RangeMultiplier(16)->Range(1, 1 << 16);

// Filling the sorted directory list, as writing Directories does; half the entries are repeats
// in another case and are dropped.
void DirListFill(benchmark::State& State) {
  std::vector<std::string> given;
  for (int i = 0; i < State.range(0); ++i)
    given.push_back(i % 2 == 0 ? ListedPath(i / 2) : rtl::UpperCaseAscii(ListedPath(i / 2)));
  for (auto _ : State) {
    rtl::TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(rtl::TDuplicates::dupIgnore);
    for (const std::string& entry : given) list.Add(entry);
    benchmark::DoNotOptimize(list.Count());
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(DirListFill)->RangeMultiplier(16)->Range(16, 1 << 14);

}  // namespace

BENCHMARK_MAIN();
