// Random sequences of everything a program may do to a search component: Start, Stop, Pause,
// Resume, property writes, serving some of the worker's calls, the same operations from inside a
// handler, and destroying the component mid-search. After each sequence the test lets the last
// search end and checks that no event arrived after its search was stopped or completed, that a
// paused search delivered at most the one event it had already requested, that no search
// completed twice, that every completed search reported exactly what its settings name and every
// search that nobody stopped completed, and that no thread or descriptor was left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "FixtureTree.h"
#include "rtl/MainThread.h"
#include "rtl/internal/TextCompare.h"
#include "search/KvnFind.h"

namespace {

using namespace std::chrono_literals;
using search::TKvnFind;
using testing_support::TFixtureTree;
using Lines = std::vector<std::string>;

constexpr int Cycles = 10000;
constexpr uint32_t Seed = 20261222;

// The tree: T is mapped onto its root and U onto d2. A missing content marks a directory.
struct TNode {
  const char* Path;
  std::optional<std::string> Content;
};
const TNode Tree[] = {
    {"top.txt", "the needle"},
    {"b.txt", ""},
    {"d1", std::nullopt},
    {"d1/a.txt", "an upper NEEDLE"},
    {"d1/b.log", "needle"},
    {"d1/s", std::nullopt},
    {"d1/s/c.txt", "nothing"},
    {"d2", std::nullopt},
    {"d2/d.txt", "needle and NEEDLE"},
    {"d2/bb", std::nullopt},
    {"d2/bb/e.txt", "NeEdLe"},
};
const char* const Masks[] = {"*", "*.txt", "b*"};
const char* const Texts[] = {"", "needle", "NEEDLE"};
const char* const DriveTexts[] = {"T", "TU", "u"};
const Lines DirectoryLists[] = {{}, {"d1"}, {"\\d1\\s", "T:\\d2"}};

struct TSettings {
  std::string Mask = Masks[0];
  std::string Text;
  bool MatchCase = false;
  std::string Drives = "T";
  Lines Directories;
};

Lines Sorted(Lines lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// What a search with Settings reports over the tree, computed from the tree's table: every
// directory it enters and every entry it finds, each as a sorted list.
class TOracle {
 public:
  std::pair<Lines, Lines> Expected(const TSettings& Settings) const {
    Lines entered, found;
    for (const char drive : rtl::UpperCaseAscii(Settings.Drives)) {
      const std::string root = drive == 'T' ? "" : "d2";
      std::vector<std::pair<std::string, std::string>> starts;  // Windows form, tree path
      if (Settings.Directories.empty()) starts.push_back({std::string{drive, ':'}, root});
      for (const std::string& entry : Settings.Directories) {
        if (entry.size() > 1 && entry[1] == ':' && rtl::UpperAscii(entry[0]) != drive) continue;
        const std::string below = entry.size() > 1 && entry[1] == ':' ? entry.substr(2) : entry;
        const std::string windows =
            std::string{drive, ':'} + (below.front() == '\\' ? below : "\\" + below);
        std::string path = below.substr(below.front() == '\\' ? 1 : 0);
        std::replace(path.begin(), path.end(), '\\', '/');
        starts.push_back({windows, root.empty() ? path : root + "/" + path});
      }
      for (const auto& [windows, path] : starts) Walk(Settings, windows, path, entered, found);
    }
    return {Sorted(entered), Sorted(found)};
  }

 private:
  static bool IsDirectory(const std::string& Path) {
    if (Path.empty()) return true;
    for (const TNode& node : Tree)
      if (Path == node.Path) return !node.Content;
    return false;
  }

  static bool MaskMatches(const std::string& Mask, const std::string& Name) {
    if (Mask == "*") return true;
    if (Mask == "*.txt") return Name.size() > 4 && Name.substr(Name.size() - 4) == ".txt";
    return Name.front() == 'b';
  }

  static bool Holds(const TSettings& Settings, const std::string& Content) {
    if (Settings.MatchCase) return Content.find(Settings.Text) != std::string::npos;
    return rtl::LowerCaseAscii(Content).find(rtl::LowerCaseAscii(Settings.Text)) !=
           std::string::npos;
  }

  void Walk(const TSettings& Settings, const std::string& Windows, const std::string& Path,
            Lines& Entered, Lines& Found) const {
    Entered.push_back(Windows);
    if (!IsDirectory(Path)) return;
    const std::string prefix = Path.empty() ? "" : Path + "/";
    for (const TNode& node : Tree) {
      const std::string path = node.Path;
      if (path.rfind(prefix, 0) != 0 || path.find('/', prefix.size()) != std::string::npos)
        continue;
      const std::string name = path.substr(prefix.size());
      if (!MaskMatches(Settings.Mask, name)) continue;
      if (Settings.Text.empty() || (node.Content && Holds(Settings, *node.Content)))
        Found.push_back(Windows + "\\" + name);
    }
    for (const TNode& node : Tree) {
      const std::string path = node.Path;
      if (!node.Content && path.rfind(prefix, 0) == 0 &&
          path.find('/', prefix.size()) == std::string::npos)
        Walk(Settings, Windows + "\\" + path.substr(prefix.size()), path, Entered, Found);
    }
  }
};

std::size_t CountEntries(const char* Directory) {
#ifdef _WIN32
  // Windows has no /proc (under Wine it would count Wine's own): no threads or descriptors there.
  static_cast<void>(Directory);
  return 0;
#else
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(Directory),
                                                std::filesystem::directory_iterator()));
#endif
}

class TStressDriver {
 public:
  explicit TStressDriver(uint32_t Seed) : FRandom(Seed) { MakeComponent(); }

  // Runs one random sequence, lets it end and checks it; the failures found, empty if none.
  Lines RunCycle() {
    FFailures.clear();
    FSteps.str("");
    const int length = Pick(1, 6);
    for (int step = 0; step < length; ++step) Act(false);
    Settle();
    Check();
    return FFailures;
  }

  // Lets every search end and the host reclaim its threads; false when that takes too long. An
  // action still armed may fire meanwhile; a search that it pauses is resumed.
  bool Settle() {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    const auto ended = [this] {
      const search::TFindThread* worker = FFind->Thread();
      return worker == nullptr || worker->Finished();
    };
    for (;;) {
      if (FCurrent >= 0 && FSearches[FCurrent].Paused) Resume();
      if (ended() && CountEntries("/proc/self/task") <= FThreadsAtRest) break;
      if (std::chrono::steady_clock::now() >= deadline) {
        Fail("the searches did not end, or their threads were not reclaimed");
        return false;
      }
      rtl::ServeSynchronized(1ms);
    }
    FArmed = nullptr;
    return true;
  }

  // Takes the counts that every cycle must come back to, after one search has run and ended, so
  // that whatever the first thread sets up for good (a sanitizer's own thread) is counted.
  void TakeRestingCounts() {
    const std::size_t before = CountEntries("/proc/self/task");
    Start();
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while ((!FFind->Thread()->Finished() || CountEntries("/proc/self/task") > before) &&
           std::chrono::steady_clock::now() < deadline)
      rtl::ServeSynchronized(1ms);
    FThreadsAtRest = CountEntries("/proc/self/task");
    FDescriptorsAtRest = CountEntries("/proc/self/fd");
    Check();
    FTally = {};
  }

  // How much of each kind the cycles did, to show that every path was taken.
  struct TTally {
    int Searches = 0, Completed = 0, Stopped = 0, InHandler = 0, Destroyed = 0, Paused = 0;
  };
  const TTally& Tally() const { return FTally; }

  std::string Steps() const { return FSteps.str(); }

 private:
  struct TSearch {
    TSettings Settings;
    bool Stopped = false;
    bool Paused = false;
    int EventsWhilePaused = 0;
    int Completions = 0;
    Lines Entered, Found;
  };

  int Pick(int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(FRandom); }

  void Fail(const std::string& What) { FFailures.push_back(What); }

  void MakeComponent() {
    FFind = std::make_unique<TKvnFind>(nullptr);
    FFind->SetOnChangeDirectory(
        [this](rtl::TObject* Sender, std::string directory) { Event(Sender, 'e', directory); });
    FFind->SetOnFileFound(
        [this](rtl::TObject* Sender, std::string directory, rtl::TSearchRec info) {
          Event(Sender, 'f', directory + "\\" + info.Name);
        });
    FFind->SetOnCompleted([this](rtl::TObject* Sender) { Event(Sender, 'c', ""); });
    FFind->SetFileMask(FSettings.Mask);
    FFind->SetContainingText(FSettings.Text);
    FFind->SetCaseSensitive(FSettings.MatchCase);
    FFind->SetDrives(FSettings.Drives);
    WriteDirectories();
  }

  void WriteDirectories() {
    rtl::TStringList list;
    for (const std::string& entry : FSettings.Directories) list.Add(entry);
    FFind->SetDirectories(list);
  }

  // One operation, chosen at random; a handler may do all but serve calls and arm another action.
  void Act(bool InHandler) {
    const int roll = Pick(0, InHandler ? 71 : 99);
    if (roll < 28) {
      Start();
    } else if (roll < 38) {
      Stop();
    } else if (roll < 48) {
      Pause();
    } else if (roll < 58) {
      Resume();
    } else if (roll < 68) {
      Write();
    } else if (roll < 72) {
      Destroy();
    } else if (roll < 88) {
      Serve(Pick(0, 6));
    } else {
      FArmedAfter = Pick(1, 8);
      FSteps << "arm(" << FArmedAfter << ") ";
      FArmed = [this] { Act(true); };
    }
  }

  void Start() {
    FSteps << "start ";
    if (FCurrent >= 0) FSearches[FCurrent].Stopped = true;
    FFind->Start();
    ++FTally.Searches;
    FSearches.emplace_back().Settings = FSettings;
    FCurrent = static_cast<int>(FSearches.size()) - 1;
    FWorkers[FFind->Thread()] = FCurrent;
  }

  void Stop() {
    FSteps << "stop ";
    FFind->Stop();
    if (FCurrent >= 0) FSearches[FCurrent].Stopped = true;
  }

  void Pause() {
    FSteps << "pause ";
    FFind->Pause();
    if (FCurrent >= 0 && !FSearches[FCurrent].Paused) {
      FSearches[FCurrent].Paused = true;
      ++FTally.Paused;
      FSearches[FCurrent].EventsWhilePaused = 0;
    }
  }

  void Resume() {
    FSteps << "resume ";
    FFind->Resume();
    if (FCurrent >= 0) FSearches[FCurrent].Paused = false;
  }

  void Write() {
    switch (Pick(0, 4)) {
      case 0:
        FSettings.Mask = Masks[Pick(0, 2)];
        FFind->SetFileMask(FSettings.Mask);
        break;
      case 1:
        FSettings.Text = Texts[Pick(0, 2)];
        FFind->SetContainingText(FSettings.Text);
        break;
      case 2:
        FSettings.MatchCase = Pick(0, 1) == 1;
        FFind->SetCaseSensitive(FSettings.MatchCase);
        break;
      case 3:
        FSettings.Drives = DriveTexts[Pick(0, 2)];
        FFind->SetDrives(FSettings.Drives);
        break;
      default:
        FSettings.Directories = DirectoryLists[Pick(0, 2)];
        WriteDirectories();
        break;
    }
    FSteps << "write(" << FSettings.Mask << "|" << FSettings.Text << "|" << FSettings.MatchCase
           << "|" << FSettings.Drives << "|" << FSettings.Directories.size() << ") ";
  }

  void Serve(int Calls) {
    FSteps << "serve(" << Calls << ") ";
    for (int call = 0; call < Calls; ++call) rtl::ServeSynchronized(200us);
  }

  void Destroy() {
    FSteps << "destroy ";
    ++FTally.Destroyed;
    if (FCurrent >= 0) FSearches[FCurrent].Stopped = true;
    FCurrent = -1;
    FFind.reset();
    MakeComponent();
  }

  void Event(rtl::TObject* Sender, char Kind, const std::string& Text) {
    const auto worker = FWorkers.find(Sender);
    if (worker == FWorkers.end()) {
      Fail("an event from a worker that no Start of this cycle made: " + Text);
      return;
    }
    TSearch& search = FSearches[worker->second];
    const std::string what =
        std::string(1, Kind) + " " + Text + " of search " + std::to_string(worker->second);
    if (search.Stopped) Fail("event after its search was stopped: " + what);
    if (search.Completions > 0) Fail("event after its search completed: " + what);
    if (search.Paused && ++search.EventsWhilePaused > 1) Fail("second event while paused: " + what);
    if (Kind == 'e') {
      search.Entered.push_back(Text);
    } else if (Kind == 'f') {
      const std::string directory = Text.substr(0, Text.rfind('\\'));
      if (search.Entered.empty() || search.Entered.back() != directory)
        Fail("a hit outside the directory last entered: " + what);
      search.Found.push_back(Text);
    } else {
      ++search.Completions;
    }
    if (FArmed && --FArmedAfter <= 0) {
      FSteps << "[in handler] ";
      ++FTally.InHandler;
      const std::function<void()> action = std::move(FArmed);
      FArmed = nullptr;
      action();
    }
  }

  void Check() {
    for (std::size_t i = 0; i < FSearches.size(); ++i) {
      const TSearch& search = FSearches[i];
      const std::string which = "search " + std::to_string(i) + ": ";
      if (search.Completions > 1) Fail(which + "completed more than once");
      if (search.Completions == 0 && !search.Stopped) Fail(which + "neither stopped nor completed");
      const auto [entered, found] = FOracle.Expected(search.Settings);
      const Lines searchEntered = Sorted(search.Entered), searchFound = Sorted(search.Found);
      if (search.Completions == 0) {
        // A stopped search delivered a part of what it would have, and nothing twice.
        ++FTally.Stopped;
        if (!std::includes(entered.begin(), entered.end(), searchEntered.begin(),
                           searchEntered.end()))
          Fail(which + "entered what its settings do not name, or entered it twice");
        if (!std::includes(found.begin(), found.end(), searchFound.begin(), searchFound.end()))
          Fail(which + "found what its settings do not name, or found it twice");
        continue;
      }
      ++FTally.Completed;
      if (searchEntered != entered) Fail(which + "did not enter what its settings name");
      if (searchFound != found) Fail(which + "did not find what its settings name");
    }
    const std::size_t descriptors = CountEntries("/proc/self/fd");
    if (descriptors != FDescriptorsAtRest)
      Fail(std::to_string(descriptors) + " descriptors open instead of " +
           std::to_string(FDescriptorsAtRest));
    // Only what this cycle made is checked next time; the last worker stays with its component.
    FSearches.clear();
    FWorkers.clear();
    FCurrent = -1;
  }

  std::mt19937 FRandom;
  TOracle FOracle;
  TSettings FSettings;
  std::unique_ptr<TKvnFind> FFind;
  std::vector<TSearch> FSearches;
  std::map<const rtl::TObject*, int> FWorkers;
  int FCurrent = -1;
  std::function<void()> FArmed;
  int FArmedAfter = 0;
  std::size_t FThreadsAtRest = 0;
  std::size_t FDescriptorsAtRest = 0;
  Lines FFailures;
  std::ostringstream FSteps;
  TTally FTally;
};

TEST(Stress, RandomSequencesLoseNothingRepeatNothingAndLeaveNothingBehind) {
  TFixtureTree tree;
  for (const TNode& node : Tree) {
    if (node.Content) {
      tree.WriteFile(node.Path, *node.Content);
    } else {
      tree.MkDirs(node.Path);
    }
  }
  tree.MapDrive('T');
  tree.MapDrive('U', "d2");

  TStressDriver driver(Seed);
  driver.TakeRestingCounts();
  for (int cycle = 0; cycle < Cycles; ++cycle) {
    const Lines failures = driver.RunCycle();
    if (failures.empty()) continue;
    std::string report;
    for (const std::string& failure : failures) report += "\n  " + failure;
    FAIL() << "cycle " << cycle << " (seed " << Seed << "): " << driver.Steps() << report;
  }
  const auto& tally = driver.Tally();
  std::cout << Cycles << " cycles: " << tally.Searches << " searches, " << tally.Completed
            << " completed, " << tally.Stopped << " stopped, " << tally.Paused << " pauses, "
            << tally.InHandler << " actions from handlers, " << tally.Destroyed
            << " components destroyed\n";
  EXPECT_GT(tally.Completed, Cycles / 10);
  EXPECT_GT(tally.Stopped, Cycles / 10);
  EXPECT_GT(tally.InHandler, Cycles / 20);
}

}  // namespace
