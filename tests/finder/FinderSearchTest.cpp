// Searches run through the finder window over a fixture tree mapped as drive T, with a real event
// loop serving the worker: what the window shows, and that pausing, continuing, stopping,
// narrowing and starting again lose no line, repeat none and let none arrive late.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QTimer>

#include "Drive.h"
#include "EventLoop.h"
#include "FindFormDriver.h"
#include "FixtureTree.h"

namespace {

using namespace std::chrono_literals;
using finder::TFindForm;
using finder_testing::Lines;
using finder_testing::ShownFindForm;
using finder_testing::Sorted;
using finder_testing::StateOf;
using testing_support::TFixtureTree;
using window_testing::Click;
using window_testing::RunFor;
using window_testing::RunUntil;

// Long enough for the loop to deliver an event that is already on its way.
constexpr auto kSettle = 100ms;

class FindFormSearch : public ::testing::Test {
 protected:
  FindFormSearch() {
    tree.MapDrive('T');
    form = ShownFindForm();
    form->EditDrives->SetText("T");
    form->EditText->SetText("");
  }

  void Search(const std::string& Mask) {
    form->EditMask->SetText(Mask);
    Click(*form->ButtonStart);
  }

  bool RunToIdle() {
    return RunUntil([&] { return StateOf(*form) == "idle"; });
  }

  // Presses happen between two deliveries; a search over a small tree can run to its end within
  // one round of the loop, so presses meant for the middle of a search are made, once, right
  // after the window has shown its Count-th line.
  void AfterLine(int Count, std::function<void()> Presses) {
    search::TMatchEvent shown = form->KvnFind1->OnFileFound();
    form->KvnFind1->SetOnFileFound(
        // Each worker holds its own copy of the handler, so the mark is shared.
        [this, Count, shown, Presses, done = std::make_shared<bool>(false)](
            rtl::TObject* Sender, std::string Directory, rtl::TSearchRec FileInfo) {
          shown(Sender, std::move(Directory), std::move(FileInfo));
          if (!*done && form->ListBoxResults->Count() == Count) {
            *done = true;
            Presses();
          }
        });
  }

  const Lines& Results() const { return form->ListBoxResults->Items(); }

  // Dirs directories of Files files each, in both kinds given, and the lines a search for one
  // kind finds.
  Lines MakeWideTree(int Dirs, int Files, const std::vector<std::string>& Kinds) {
    Lines lines;
    for (int d = 0; d < Dirs; ++d)
      for (int f = 0; f < Files; ++f)
        for (const std::string& kind : Kinds) {
          const std::string dir = "d" + std::to_string(d);
          const std::string name = "f" + std::to_string(f) + kind;
          tree.WriteFile(dir + "/" + name);
          if (kind == Kinds.front()) lines.push_back("T:\\" + dir + "\\" + name);
        }
    return Sorted(lines);
  }

  TFixtureTree tree;
  std::unique_ptr<TFindForm> form;
};

TEST_F(FindFormSearch, ListsEveryHitAsAFullPathRootFirstAndShowsTheLastDirectory) {
  tree.WriteFile("r.txt");
  tree.WriteFile("skip.dat");
  tree.WriteFile("sub/s.txt");
  tree.WriteFile("sub/deeper/d.txt");
  Search("*.txt");
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(Results(), (Lines{"T:\\r.txt", "T:\\sub\\s.txt", "T:\\sub\\deeper\\d.txt"}));
  EXPECT_EQ(form->LabelDirectory->Caption(), "Searching in: T:\\sub\\deeper");
  EXPECT_EQ(StateOf(*form), "idle");
}

TEST_F(FindFormSearch, APathWithATrailingBackslashIsUsedAsTyped) {
  tree.WriteFile("sub/s.txt");
  tree.WriteFile("sub/deeper/d.txt");
  form->EditPaths->SetText("\\sub\\");
  Click(*form->ButtonAddPaths);
  Search("*.txt");
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(Results(), (Lines{"T:\\sub\\\\s.txt", "T:\\sub\\\\deeper\\d.txt"}));
  EXPECT_EQ(form->LabelDirectory->Caption(), "Searching in: T:\\sub\\\\deeper");
}

TEST_F(FindFormSearch, AnEmptyPathLineSearchesTheWholeDriveBesidesTheOtherPaths) {
  tree.WriteFile("r.txt");
  tree.WriteFile("sub/s.txt");
  for (const char* path : {"sub", ""}) {
    form->EditPaths->SetText(path);
    Click(*form->ButtonAddPaths);
  }
  Search("*.txt");
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(Sorted(Results()), (Lines{"T:\\r.txt", "T:\\sub\\s.txt", "T:\\sub\\s.txt"}));
}

TEST_F(FindFormSearch, PathsEqualButForCaseAreSearchedOnce) {
  tree.WriteFile("sub/s.txt");
  for (const char* path : {"sub", "SUB", "sub"}) {
    form->EditPaths->SetText(path);
    Click(*form->ButtonAddPaths);
  }
  Search("*.txt");
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(Results(), Lines{"T:\\sub\\s.txt"});
}

TEST_F(FindFormSearch, AnEmptyDrivesFieldFindsNothingAndEndsIdle) {
  tree.WriteFile("r.txt");
  form->KvnFind1ChangeDirectory(nullptr, "T:\\before");
  for (const char* drives : {"", "1; 2"}) {
    form->EditDrives->SetText(drives);
    Search("*.txt");
    ASSERT_TRUE(RunToIdle()) << drives;
    EXPECT_TRUE(Results().empty()) << drives;
    EXPECT_EQ(form->LabelDirectory->Caption(), "Searching in: T:\\before") << drives;
  }
}

TEST_F(FindFormSearch, TheTextAndTheCaseBoxLimitTheHits) {
  tree.WriteFile("upper.txt", "one PELLORN two");
  tree.WriteFile("lower.txt", "pellorn");
  tree.WriteFile("none.txt", "pell orn");
  form->EditText->SetText("pellorn");
  Search("*.txt");
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(Sorted(Results()), (Lines{"T:\\lower.txt", "T:\\upper.txt"}));
  Click(*form->CheckBoxCase);
  Click(*form->ButtonStart);
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(Results(), Lines{"T:\\lower.txt"});
}

TEST_F(FindFormSearch, TheLabelKeepsTheLastDirectoryUntilTheNextSearchAnnouncesOne) {
  tree.WriteFile("sub/s.txt");
  Search("*.txt");
  ASSERT_TRUE(RunToIdle());
  ASSERT_EQ(form->LabelDirectory->Caption(), "Searching in: T:\\sub");
  Click(*form->ButtonStart);
  EXPECT_EQ(form->LabelDirectory->Caption(), "Searching in: T:\\sub");
  EXPECT_TRUE(Results().empty());
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(Results(), Lines{"T:\\sub\\s.txt"});
}

TEST_F(FindFormSearch, PauseHoldsTheSearchAndContinueLosesAndRepeatsNothing) {
  const Lines all = MakeWideTree(30, 10, {".txt"});
  AfterLine(20, [&] { Click(*form->ButtonPause); });
  Search("*.txt");
  ASSERT_TRUE(RunUntil([&] { return StateOf(*form) == "paused"; }));
  // At most the one delivery already on its way arrives after the pause.
  RunFor(kSettle);
  const int held = form->ListBoxResults->Count();
  EXPECT_LE(held, 21);
  RunFor(kSettle);
  EXPECT_EQ(form->ListBoxResults->Count(), held);
  EXPECT_EQ(StateOf(*form), "paused");

  Click(*form->ButtonContinue);
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(Sorted(Results()), all);
}

TEST_F(FindFormSearch, AfterStopNothingMoreArrives) {
  MakeWideTree(30, 10, {".txt"});
  Lines atStop;
  std::string label;
  AfterLine(20, [&] {
    Click(*form->ButtonStop);
    atStop = Results();
    label = form->LabelDirectory->Caption();
  });
  Search("*.txt");
  ASSERT_TRUE(RunUntil([&] { return !atStop.empty(); }));
  EXPECT_EQ(StateOf(*form), "idle");
  RunFor(kSettle);
  EXPECT_EQ(Results(), atStop);
  EXPECT_EQ(form->LabelDirectory->Caption(), label);
  EXPECT_EQ(StateOf(*form), "idle");
}

TEST_F(FindFormSearch, StartRightAfterStopShowsOnlyTheNewSearch) {
  const Lines twos = MakeWideTree(30, 10, {".two", ".one"});
  bool restarted = false;
  // The new search starts in the loop's next round, while the stopped worker may still run.
  AfterLine(20, [&] {
    Click(*form->ButtonStop);
    QTimer::singleShot(0, [&] {
      Search("*.two");
      restarted = true;
    });
  });
  Search("*.one");
  ASSERT_TRUE(RunUntil([&] { return restarted && StateOf(*form) == "idle"; }));
  EXPECT_EQ(Sorted(Results()), twos);
}

TEST_F(FindFormSearch, StopWhilePausedThenStartRunsAFreshSearch) {
  const Lines all = MakeWideTree(30, 10, {".txt"});
  AfterLine(20, [&] { Click(*form->ButtonPause); });
  Search("*.txt");
  ASSERT_TRUE(RunUntil([&] { return StateOf(*form) == "paused"; }));
  // Long enough for the worker to wait in its pause, where only the stop can wake it.
  RunFor(kSettle);
  Click(*form->ButtonStop);
  ASSERT_TRUE(RunUntil([&] { return form->KvnFind1->Thread()->Finished(); }, 5s));
  ASSERT_EQ(form->ListBoxResults->Count(), 20);
  EXPECT_EQ(StateOf(*form), "idle");
  Click(*form->ButtonStart);
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(Sorted(Results()), all);
}

TEST_F(FindFormSearch, NarrowDuringASearchOrAPauseKeepsWhatWasFoundSoFar) {
  MakeWideTree(30, 10, {".txt"});
  for (const bool pause : {false, true}) {
    Click(*form->ButtonClearFiles);
    Lines atNarrow;
    AfterLine(20, [&] {
      if (pause) Click(*form->ButtonPause);
      atNarrow = Results();
      Click(*form->ButtonNarrow);
    });
    Search("*.txt");
    ASSERT_TRUE(RunUntil([&] { return !atNarrow.empty(); })) << pause;
    EXPECT_EQ(StateOf(*form), "idle") << pause;
    RunFor(kSettle);
    EXPECT_TRUE(Results().empty()) << pause;
    EXPECT_EQ(form->ListBoxFiles->Items(), atNarrow) << pause;
  }
}

TEST_F(FindFormSearch, NarrowAfterASearchLimitsTheNextToTheFilesFound) {
  tree.WriteFile("a1.txt");
  tree.WriteFile("b1.txt");
  tree.WriteFile("sub/a2.txt");
  tree.WriteFile("sub/b2.txt");
  // A name that is not valid UTF-8 still names its file after the round trip through the lists.
  tree.WriteFile("sub/a\xE9.txt");
  Search("a*.txt");
  ASSERT_TRUE(RunToIdle());
  const Lines found = Results();
  ASSERT_EQ(Sorted(found), (Lines{"T:\\a1.txt", "T:\\sub\\a2.txt", "T:\\sub\\a\xE9.txt"}));

  Click(*form->ButtonNarrow);
  EXPECT_EQ(form->ListBoxFiles->Items(), found);
  EXPECT_TRUE(Results().empty());
  EXPECT_EQ(StateOf(*form), "idle");

  Search("*.txt");
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(Sorted(Results()), Sorted(found));
}

TEST_F(FindFormSearch, OnlyStartAndNarrowEmptyTheResults) {
  MakeWideTree(30, 10, {".txt"});
  AfterLine(20, [&] { Click(*form->ButtonPause); });
  Search("*.txt");
  ASSERT_TRUE(RunUntil([&] { return StateOf(*form) == "paused"; }));
  RunFor(kSettle);
  const Lines paused = Results();
  Click(*form->ButtonContinue);
  EXPECT_EQ(Results(), paused);
  Click(*form->ButtonStop);
  EXPECT_EQ(Results(), paused);
  Search("*.txt");
  EXPECT_TRUE(Results().empty());
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(Results().size(), 300u);
}

TEST_F(FindFormSearch, ExitDuringASearchClosesAndNothingArrivesAfterwards) {
  MakeWideTree(30, 10, {".txt"});
  AfterLine(5, [&] { Click(*form->ButtonExit); });
  Search("*.txt");
  ASSERT_TRUE(RunUntil([&] { return !form->Visible(); }));
  form.reset();
  RunFor(kSettle);
}

}  // namespace
