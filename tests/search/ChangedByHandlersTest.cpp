// Handlers may change the tree while a search goes on: each runs before the walk takes another
// step, so whatever the walk's helpers read ahead, a search must report exactly what the plain
// walk reports under the same changes. Random trees are searched both ways (by masks, with and
// without a text, starting directories and a list of files) while the handlers make the same
// random changes at the same events (files written, rewritten, removed and renamed; directories
// made, removed, renamed or replaced by a link, near the walk and far ahead of it); the events,
// with each hit's size and attributes, must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "FixtureTree.h"
#include "WalkOptions.h"
#include "rtl/MainThread.h"
#include "rtl/StringList.h"
#include "search/KvnFind.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TFixtureTree;
using Events = std::vector<std::string>;

const char* const Contents[] = {"", "needle", "one NEEDLE", "nothing here", "no need"};

std::string Numbered(const char* Prefix, std::size_t Number) {
  std::string name(Prefix);
  name += std::to_string(Number);
  return name;
}

// The tree and its changes, drawn from one seed, so that both searches meet the same ones.
class TChangingTree {
 public:
  TChangingTree(TFixtureTree& Tree, uint32_t Seed) : FTree(Tree), FRandom(Seed) {}

  void Build() { BuildDirectory("", 0); }

  // Called from the handler of each event, with the directory that it names (as "T:\\a\\b").
  void MaybeChange(const std::string& EventDirectory) {
    if (Draw(3) != 0) return;
    const std::vector<std::string> directories = Entries(true);
    const std::vector<std::string> files = Entries(false);
    const std::string directory = directories[Draw(directories.size())];
    const std::string name = Numbered("n", ++FMade);
    std::error_code ignored;
    switch (Draw(9)) {
      case 0:
        FTree.WriteFile(Below(directory, name + ".txt"), Contents[Draw(std::size(Contents))]);
        break;
      case 1:
        FTree.WriteFile(Below(directory, name + "/inner.txt"), "needle");
        break;
      case 2:
        if (!files.empty())
          FTree.WriteFile(files[Draw(files.size())], Contents[Draw(std::size(Contents))]);
        break;
      case 3:
        if (!files.empty()) fs::remove(FTree.HostPath(files[Draw(files.size())]), ignored);
        break;
      case 4:
        if (!files.empty()) Rename(files[Draw(files.size())], name + ".txt");
        break;
      case 5:
        if (!directory.empty()) fs::remove_all(FTree.HostPath(directory), ignored);
        break;
      case 6:
        if (!directory.empty()) Rename(directory, name);
        break;
      case 7:
        // One that the walk is in: what it has read of the directories below may now be
        // elsewhere.
        if (const std::vector<std::string> above = Above(EventDirectory); !above.empty())
          Rename(above[Draw(above.size())], name);
        break;
      case 8:
        // Moved away, with a link to it in its place: the walk's listings follow such a link,
        // within the drive, though the walk does not enter one that it lists.
        if (!directory.empty()) {
          const fs::path from = FTree.HostPath(directory);
          fs::rename(from, from.parent_path() / name, ignored);
          fs::create_directory_symlink(name, from, ignored);
        }
        break;
    }
  }

 private:
  void BuildDirectory(const std::string& Directory, int Depth) {
    if (!Directory.empty()) FTree.MkDirs(Directory);
    const std::size_t files = Draw(6);
    for (std::size_t i = 0; i < files; ++i)
      FTree.WriteFile(Below(Directory, Numbered("f", i) + (Draw(3) == 0 ? ".log" : ".txt")),
                      Contents[Draw(std::size(Contents))]);
    // Two to four below the root, one to three below those, up to two below those.
    const std::size_t subdirectories = Depth < 3 ? Draw(3) + (Depth < 2 ? 2 - Depth : 0) : 0;
    for (std::size_t i = 0; i < subdirectories; ++i)
      BuildDirectory(Below(Directory, Numbered("d", i)), Depth + 1);
  }

  // The directories from the drive's root down to Directory, as relative paths, the root left
  // out.
  static std::vector<std::string> Above(const std::string& Directory) {
    std::vector<std::string> above;
    for (std::size_t separator = Directory.find('\\'); separator != std::string::npos;) {
      const std::size_t next = Directory.find('\\', separator + 1);
      std::string relative = Directory.substr(3, next == std::string::npos ? next : next - 3);
      std::replace(relative.begin(), relative.end(), '\\', '/');
      above.push_back(relative);
      separator = next;
    }
    return above;
  }

  static std::string Below(const std::string& Directory, const std::string& Name) {
    return Directory.empty() ? Name : Directory + "/" + Name;
  }

  // Relative paths, sorted, so that a draw picks the same entry in both searches; the root is
  // the first directory.
  std::vector<std::string> Entries(bool Directories) const {
    std::vector<std::string> entries;
    if (Directories) entries.emplace_back();
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(FTree.Root()))
      if (entry.is_directory() == Directories)
        entries.push_back(fs::relative(entry.path(), FTree.Root()).generic_string());
    std::sort(entries.begin(), entries.end());
    return entries;
  }

  void Rename(const std::string& From, const std::string& NewName) {
    const fs::path from = FTree.HostPath(From);
    std::error_code ignored;
    fs::rename(from, from.parent_path() / NewName, ignored);
  }

  std::size_t Draw(std::size_t Below) {
    return std::uniform_int_distribution<std::size_t>(0, Below - 1)(FRandom);
  }

  TFixtureTree& FTree;
  std::mt19937 FRandom;
  int FMade = 0;
};

struct TScenario {
  uint32_t Seed;
  const char* Mask;
  const char* Text;
  // Starting directories and a list of files, or none.
  std::vector<std::string> Directories;
  std::vector<std::string> Files;
};

Events Search(const TScenario& Scenario, const rtl::TWalkOptions& Options) {
  TFixtureTree tree;
  TChangingTree changing(tree, Scenario.Seed);
  changing.Build();
  tree.MapDrive('T');
  search::TKvnFind find(nullptr);
  find.SetDrives("T");
  find.SetFileMask(Scenario.Mask);
  find.SetContainingText(Scenario.Text);
  rtl::TStringList directories, files;
  for (const std::string& directory : Scenario.Directories) directories.Add(directory);
  for (const std::string& file : Scenario.Files) files.Add(file);
  find.SetDirectories(directories);
  find.SetFiles(files);
  find.SetWalkOptions(Options);
  Events events;
  bool completed = false;
  find.SetOnChangeDirectory([&](rtl::TObject*, std::string directory) {
    events.push_back("enter " + directory);
    changing.MaybeChange(directory);
  });
  find.SetOnFileFound([&](rtl::TObject*, std::string directory, rtl::TSearchRec info) {
    events.push_back("found " + directory + "\\" + info.Name + " size " +
                     std::to_string(info.FullSize()) + " attributes " + std::to_string(info.Attr));
    changing.MaybeChange(directory);
  });
  find.SetOnCompleted([&](rtl::TObject*) { completed = true; });
  // So that what the helpers read ahead of the walk is taken, rather than read again.
  testing_support::AwaitSettled();
  find.Start();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!completed && std::chrono::steady_clock::now() < deadline)
    rtl::ServeSynchronized(std::chrono::milliseconds(10));
  EXPECT_TRUE(completed) << "seed " << Scenario.Seed;
  return events;
}

TEST(ChangedByHandlers, EverySearchReportsWhatThePlainWalkReportsUnderTheSameChanges) {
  // Every mechanism on, and as on two processors, where the walk lists by itself and opens a
  // directory below the one above it, which it holds open.
  rtl::TWalkOptions listingAlone = testing_support::AllMechanisms();
  listingAlone.Listers = 0;
  const rtl::TWalkOptions ways[] = {testing_support::AllMechanisms(), listingAlone};
  const char* const masks[] = {"*", "*.txt"};
  const char* const texts[] = {"", "needle"};
  const std::vector<std::string> directories = {"d0", "d1\\d0", "d2", "d0\\d1"};
  const std::vector<std::string> files = {"f0.txt", "f2.txt", "f1.log", "n3.txt", "inner.txt"};
  std::size_t compared = 0;
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    const TScenario scenario{seed, masks[seed % 2], texts[seed / 2 % 2],
                             seed % 3 == 0 ? directories : std::vector<std::string>(),
                             seed % 4 == 3 ? files : std::vector<std::string>()};
    const Events plain = Search(scenario, rtl::TWalkOptions::Simple());
    compared += plain.size();
    for (const rtl::TWalkOptions& options : ways)
      EXPECT_EQ(Search(scenario, options), plain)
          << "seed " << seed << ", mask " << scenario.Mask << ", text \"" << scenario.Text
          << "\", listers " << options.Listers;
  }
  EXPECT_GT(compared, 24u * 20) << "too small trees to tell anything";
}

}  // namespace
