// A content search's files searched ahead, beside a walk that lists as the engine's worker does:
// the walk takes what the listers found in a file only while the file is still as they read it.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AwaitCount.h"
#include "FixtureTree.h"
#include "Subdirectories.h"
#include "WalkOptions.h"
#include "rtl/internal/Listing.h"
#include "rtl/internal/Tuning.h"
#include "rtl/internal/WalkContext.h"

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using TOnEnter = std::function<void(const std::string& Directory)>;

const std::string Needle = "Quaylt_needle";
// Longer than the files that the listers read whole.
const std::string Big = std::string(rtl::tuning::MostBytesOfAFileAhead, 'x') + Needle;

std::atomic<int> FilesScanned{0};
std::atomic<int> PauseAsked{0};

rtl::TFileScan ScanForNeedle() {
  return {"*.txt", static_cast<int64_t>(Needle.size()), [](std::string_view Bytes) {
            ++FilesScanned;
            return Bytes.find(Needle) != std::string_view::npos;
          }};
}

// As the engine's worker walks a content search: each directory's files by the mask, then its
// subdirectories. Each file is told as what the read-ahead found in it, with the size that the
// record then carries, or as read by the walk.
void Walk(rtl::TWalkContext& Context, const std::string& Directory, const TOnEnter& OnEnter,
          Lines& Seen) {
  OnEnter(Directory);
  rtl::TSearchRec entry;
  if (Context.FindFirst(Directory + "\\*.txt", rtl::faAnyFile, entry,
                        rtl::TFindDetail::WhenOpened) == 0) {
    do {
      const bool scanned = Context.WasScannedAhead(entry);
      const std::optional<bool> holds = Context.TakeScannedAhead(entry);
      EXPECT_TRUE(scanned || !holds) << entry.Name;
      Seen.push_back(Directory + "\\" + entry.Name +
                     (holds ? (*holds ? " holds " : " lacks ") + std::to_string(entry.Size)
                            : std::string(" read")));
    } while (rtl::FindNext(entry) == 0);
    rtl::FindClose(entry);
  }
  testing_support::ForEachSubdirectory(Context, Directory, [&](const std::string& Subdirectory) {
    Walk(Context, Subdirectory, OnEnter, Seen);
  });
}

bool Has(const Lines& Seen, const std::string& Line) {
  return std::find(Seen.begin(), Seen.end(), Line) != Seen.end();
}

// Files are searched ahead only once their change time has settled, which no program can set
// back: each test makes its tree and waits that long, a moment for these walks.
class ScannedAhead : public ::testing::Test {
 protected:
  static constexpr int Directories = 12;
  // What the listers read of the tree: a hit and a miss in each of a's directories, and the
  // settled files of "changing".
  static constexpr int ScannableFiles = 2 * Directories + 5;

  ScannedAhead() {
    std::vector<std::string> directories = {"", "a", "changing"};
    for (int i = 0; i < Directories; ++i) {
      const std::string dir = "a/m" + std::to_string(i);
      tree.WriteFile(dir + "/hit.txt", Hit);
      tree.WriteFile(dir + "/miss.txt", Miss);
      tree.WriteFile(dir + "/short.txt", "x");
      tree.WriteFile(dir + "/big.txt", Big);
      tree.WriteFile(dir + "/other.h", Needle);
      directories.push_back(dir);
    }
    for (const char* dir : {"rewritten", "shortened", "untouched", "fresh"}) {
      tree.WriteFile("changing/" + std::string(dir) + "/f.txt", Hit);
      tree.SetOldTime("changing/" + std::string(dir) + "/f.txt");
      directories.push_back("changing/" + std::string(dir));
    }
    tree.WriteFile("changing/fresh/old.txt", Hit);
    for (const std::string& dir : directories) tree.SetOldTime(dir);
    tree.MapDrive('T');
    testing_support::AwaitSettled();
  }

  // In place, with its modification time set back, as a copying tool leaves a file: only its
  // change time tells.
  void Rewrite(const std::string& Relative, const std::string& Content) {
    tree.WriteFile(Relative, Content);
    tree.SetOldTime(Relative);
  }

  Lines WalkWith(
      std::size_t Listers, const TOnEnter& OnEnter = [](const std::string&) {},
      bool Paused = false) {
    FilesScanned = 0;
    PauseAsked = 0;
    Lines seen;
    std::thread walker([&] {
      rtl::TWalkOptions options = testing_support::AllMechanisms();
      options.Listers = Listers;
      rtl::TWalkContext walk(options,
                             {[] { return false; },
                              [Paused] {
                                ++PauseAsked;
                                return Paused;
                              }},
                             ScanForNeedle());
      Walk(walk, "T:", OnEnter, seen);
    });
    walker.join();
    return seen;
  }

  // Holds the walk in the first directory that it enters below the root, before it lists it,
  // until the listers have counted more than Times: all that they may scan are then ahead of it.
  // True once they have.
  bool Counted(const std::string& Directory, const std::atomic<int>& Count, int Times) {
    if (Directory != "T:" && !FWaited) {
      FWaited = true;
      FScanned = testing_support::AwaitCountAbove(Count, Times);
    }
    return FScanned;
  }
  bool Scanned(const std::string& Directory, int Files) {
    return Counted(Directory, FilesScanned, Files);
  }

  bool FWaited = false;
  bool FScanned = false;

  const std::string Hit = "<" + Needle + ">";
  const std::string Miss = std::string(Hit.size(), '-');
  testing_support::TFixtureTree tree;
};

TEST_F(ScannedAhead, TheWalkTakesWhatTheListersFoundInTheSmallFilesThatTheMaskMatches) {
  const Lines alone = WalkWith(0);
  for (const std::string& line : alone)
    EXPECT_TRUE(line.ends_with(" read")) << line << ": nothing is scanned without listers";
  bool scannedAhead = false;
  const Lines ahead = WalkWith(2, [&](const std::string& directory) {
    scannedAhead = Scanned(directory, ScannableFiles - 1);
  });
  ASSERT_TRUE(scannedAhead);
  ASSERT_EQ(ahead.size(), alone.size());
  const struct {
    const char* file;
    std::string found;
  } cases[] = {
      {"hit.txt", " holds " + std::to_string(Hit.size())},
      {"miss.txt", " lacks " + std::to_string(Miss.size())},
      {"short.txt", " lacks 1"},
      {"big.txt", " read"},
  };
  for (const auto& file : cases) {
    for (int i = 0; i < Directories; ++i) {
      const std::string path = "T:\\a\\m" + std::to_string(i) + "\\" + file.file;
      EXPECT_TRUE(Has(alone, path + " read")) << path;
      EXPECT_TRUE(Has(ahead, path + file.found)) << path;
    }
  }
}

TEST_F(ScannedAhead, AFileChangedSinceTheListersReadItIsLeftToTheWalk) {
  const struct {
    const char* directory;
    std::function<void(const std::string& Relative)> change;
    std::string seen;
  } cases[] = {
      {"rewritten", [&](const std::string& Relative) { Rewrite(Relative, Miss); }, " read"},
      {"shortened", [&](const std::string& Relative) { Rewrite(Relative, "<"); }, " read"},
      {"untouched", [](const std::string&) {}, " holds " + std::to_string(Hit.size())},
  };
  bool scannedAhead = false;
  const Lines seen = WalkWith(2, [&](const std::string& directory) {
    scannedAhead = Scanned(directory, ScannableFiles - 1);
    if (directory != "T:\\changing") return;
    for (const auto& file : cases)
      file.change(std::string("changing/") + file.directory + "/f.txt");
  });
  ASSERT_TRUE(scannedAhead);
  for (const auto& file : cases) {
    const std::string path = std::string("T:\\changing\\") + file.directory + "\\f.txt";
    EXPECT_TRUE(Has(seen, path + file.seen)) << path;
  }
}

// Within the steps in which the host keeps times, a file may change again without moving them.
TEST_F(ScannedAhead, AFileChangedJustBeforeTheListersReadItIsLeftToTheWalk) {
  Rewrite("changing/fresh/f.txt", Hit);
  bool scannedAhead = false;
  const Lines seen = WalkWith(2, [&](const std::string& directory) {
    // One file fewer to scan: the fresh one is only looked at.
    scannedAhead = Scanned(directory, ScannableFiles - 2);
  });
  ASSERT_TRUE(scannedAhead);
  EXPECT_TRUE(Has(seen, "T:\\changing\\fresh\\old.txt holds " + std::to_string(Hit.size())));
  EXPECT_TRUE(Has(seen, "T:\\changing\\fresh\\f.txt read"));
}

TEST_F(ScannedAhead, APausedSearchHasNoFileReadAhead) {
  bool askedEverywhere = false;
  const Lines seen = WalkWith(
      2,
      [&](const std::string& directory) {
        // Asked once in each directory with files to scan.
        askedEverywhere = Counted(directory, PauseAsked, Directories + 4 - 1);
      },
      true);
  ASSERT_TRUE(askedEverywhere);
  EXPECT_EQ(FilesScanned, 0);
  for (const std::string& line : seen) EXPECT_TRUE(line.ends_with(" read")) << line;
}

}  // namespace
