// The plan and the walk: which directories are visited, in which order, and what is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FixtureTree.h"
#include "SearchRecorder.h"
#include "WalkOptions.h"
#include "search/KvnFind.h"

namespace {

using search::TKvnFind;
using testing_support::TFixtureTree;
using testing_support::TSearchRecorder;
using Lines = std::vector<std::string>;

// Runs a real search over throw-away directory trees mapped to drive letters and compares the
// recorded events, as text lines, with the order or set expected. Each test builds its tree, maps
// it, then calls Run, which hands the starting directories to the search and returns the events.
// The fixture takes its walk options from the test parameter, so the same expectations must hold
// for every kind of walk. Members are destroyed in reverse order: the recorder and the search go
// before the tree unmaps its drive and deletes its files.
class Walk : public ::testing::TestWithParam<testing_support::TWalkKind> {
 protected:
  Walk() : recorder(find) {
    find.SetFileMask("*");
    find.SetDrives("T");
    find.SetWalkOptions(GetParam().Options);
  }

  // An empty list leaves the plan without directories, which walks each whole drive. Clearing the
  // events first lets one test call this repeatedly. The check on RunToEnd is an EXPECT because a
  // fatal ASSERT cannot be used in a function that returns a value.
  Lines Run(const Lines& directories = {}) {
    rtl::TStringList list;
    for (const std::string& line : directories) list.Add(line);
    find.SetDirectories(list);
    recorder.Events.clear();
    testing_support::AwaitSettled();
    find.Start();
    EXPECT_TRUE(recorder.RunToEnd());
    return recorder.Events;
  }

  TFixtureTree tree;
  TKvnFind find{nullptr};
  TSearchRecorder recorder;
};

TEST_P(Walk, DirectoryIsAnnouncedAndMatchedBeforeItsSubdirectories) {
  tree.WriteFile("A/a.txt");
  tree.WriteFile("A/B/b.txt");
  tree.MapDrive('T');
  find.SetFileMask("*.txt");
  EXPECT_EQ(Run({"A"}), (Lines{"enter T:\\A", "found T:\\A\\a.txt", "enter T:\\A\\B",
                               "found T:\\A\\B\\b.txt", "completed"}));
}

// B is created inside the handler for a.txt, after A was entered, and must still be walked.
// Setting A's old time again gives it the same modification time as before, so that time alone
// cannot reveal the change.
TEST_P(Walk, SubdirectoriesAreListedAfterTheHitsHandlersHaveRun) {
  tree.WriteFile("A/a.txt");
  tree.SetOldTime("A");
  tree.MapDrive('T');
  find.SetFileMask("*.txt");
  recorder.OnEvent = [&](const std::string& event) {
    if (event != "found T:\\A\\a.txt") return;
    tree.WriteFile("A/B/b.txt");
    // As a copying or unpacking tool leaves it.
    tree.SetOldTime("A");
  };
  EXPECT_EQ(Run({"A"}), (Lines{"enter T:\\A", "found T:\\A\\a.txt", "enter T:\\A\\B",
                               "found T:\\A\\B\\b.txt", "completed"}));
}

// The root is announced as "T:" without a backslash, yet its children are joined with exactly one.
TEST_P(Walk, WholeDriveStartsFromTheLetterAndColon) {
  tree.WriteFile("r.txt");
  tree.WriteFile("sub/s.txt");
  tree.MapDrive('T');
  find.SetFileMask("*.txt");
  EXPECT_EQ(Run(), (Lines{"enter T:", "found T:\\r.txt", "enter T:\\sub", "found T:\\sub\\s.txt",
                          "completed"}));
}

TEST_P(Walk, EachSubtreeIsDoneBeforeItsNextSibling) {
  for (const char* dir : {"p/q/r", "p/s", "t/u"}) tree.MkDirs(dir);
  tree.MapDrive('T');
  find.SetFileMask("none");
  const Lines entered = (Run(), recorder.Entered());
  // Seven is the root plus p, p/q, p/q/r, p/s, t and t/u. It is fatal because entered[0] is read
  // next.
  ASSERT_EQ(entered.size(), 7u);
  EXPECT_EQ(entered[0], "T:");
  auto position = [&](const std::string& dir) {
    return std::find(entered.begin(), entered.end(), dir) - entered.begin();
  };
  EXPECT_LT(position("T:\\p"), position("T:\\p\\q"));
  EXPECT_LT(position("T:\\p\\q"), position("T:\\p\\q\\r"));
  // p's whole subtree lies between p and t, or after t's subtree.
  const auto p = position("T:\\p"), t = position("T:\\t");
  for (const char* inside : {"T:\\p\\q", "T:\\p\\q\\r", "T:\\p\\s"})
    EXPECT_TRUE(p < t ? position(inside) < t : position(inside) > position("T:\\t\\u")) << inside;
}

TEST_P(Walk, PlanFollowsTheDriveAndDirectoryRules) {
  TFixtureTree second;
  for (TFixtureTree* root : {&tree, &second}) {
    root->MkDirs("Data/Sub");
    root->MkDirs("Windows");
  }
  tree.MapDrive('T');
  second.MapDrive('U');
  find.SetFileMask("none");
  find.SetDrives("TU");

  // An entry without a drive is tried on each drive, and one with a drive only on that one. Drives
  // form the outer loop, so T:\Windows precedes U:\Data although U:\Data is listed first. Entries
  // keep their spelling, hence the doubled backslash before Sub.
  const struct {
    Lines directories;
    Lines entered;
  } cases[] = {
      {{"Windows"}, {"T:\\Windows", "U:\\Windows"}},
      {{"\\Windows"}, {"T:\\Windows", "U:\\Windows"}},
      {{"U:\\Windows"}, {"U:\\Windows"}},
      {{"u:\\windows"}, {"u:\\windows"}},
      {{"V:\\Windows"}, {}},
      {{":Windows", "ab:c", "\\x:y"}, {}},
      {{"T:\\Data\\"}, {"T:\\Data\\", "T:\\Data\\\\Sub"}},
      {{"U:\\Data", "Windows"}, {"T:\\Windows", "U:\\Data", "U:\\Data\\Sub", "U:\\Windows"}},
      {{"Missing"}, {"T:\\Missing", "U:\\Missing"}},
  };
  for (const auto& c : cases) {
    Run(c.directories);
    // The failure message reads front(), so each case needs at least one directory.
    EXPECT_EQ(recorder.Entered(), c.entered) << c.directories.front();
    EXPECT_EQ(recorder.Completions(), 1);
  }
}

TEST_P(Walk, EmptyDirectoryEntryWalksTheWholeDrive) {
  tree.MkDirs("Data");
  tree.MapDrive('T');
  find.SetFileMask("none");
  find.Directories().Add("");
  find.Directories().Add("Data");
  recorder.Events.clear();
  find.Start();
  ASSERT_TRUE(recorder.RunToEnd());
  // Data appears twice, once below the whole drive and once for its own entry: overlapping entries
  // are not merged.
  EXPECT_EQ(recorder.Entered(), (Lines{"T:", "T:\\Data", "T:\\Data"}));
}

TEST_P(Walk, DrivesWithoutLettersOrRepeatedLetters) {
  tree.MapDrive('T');
  find.SetFileMask("none");
  find.SetDrives("");
  EXPECT_EQ(Run(), (Lines{"completed"}));
  find.SetDrives("TT");
  EXPECT_EQ(Run(), (Lines{"enter T:", "enter T:", "completed"}));
}

TEST_P(Walk, UnmappedDriveIsAnnouncedAndYieldsNothing) {
  find.SetDrives("V");
  EXPECT_EQ(Run(), (Lines{"enter V:", "completed"}));
}

TEST_P(Walk, HiddenAndSystemSubdirectoriesAreNotEnteredUnlessStartedFrom) {
  tree.WriteFile(".hidden/h.txt");
  tree.WriteFile(".hidden/.deeper/d.txt");
  tree.WriteFile("plain/.cache/c.txt");
  tree.Fifo("plain/pipe");
  tree.Socket("plain/sock");
  tree.MapDrive('T');
  find.SetFileMask("*.txt");
  Run();
  EXPECT_EQ(recorder.Entered(), (Lines{"T:", "T:\\plain"}));
  EXPECT_TRUE(recorder.Found().empty());

  // Starting from a hidden directory enters it, but .deeper below it is still passed over.
  Run({".hidden"});
  EXPECT_EQ(recorder.Entered(), (Lines{"T:\\.hidden"}));
  EXPECT_EQ(recorder.Found(), (Lines{"T:\\.hidden\\h.txt"}));
}

TEST_P(Walk, LinksAreNeverEnteredSoLoopsEnd) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX links; on Windows the walk takes what the system lists";
#endif
  tree.WriteFile("real/file.txt");
  // Relative to real, ".." is the fixture's root, so following it would loop.
  tree.Symlink("..", "real/up");
  tree.Symlink("/", "real/root");
  tree.Symlink(tree.HostPath("real"), "alias");
  tree.MapDrive('T');
  find.SetFileMask("*.txt");
  Run();
  EXPECT_EQ(recorder.Entered(), (Lines{"T:", "T:\\real"}));
  EXPECT_EQ(recorder.Found(), (Lines{"T:\\real\\file.txt"}));
}

TEST_P(Walk, StartingDirectoryThroughALinkResolvesWithinTheDrive) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX links; on Windows the walk takes what the system lists";
#endif
  TFixtureTree outside;
  outside.WriteFile("escaped.txt");
  tree.WriteFile("real/file.txt");
  tree.Symlink("real", "alias");
  tree.Symlink("/real", "rooted");
  tree.Symlink(outside.Root(), "away");
  tree.MapDrive('T');
  find.SetFileMask("*.txt");
  Run({"alias", "rooted", "away"});
  // The target "/real" is resolved from the mapped root, not the host's. Hits carry the link's
  // name, and nothing is found through away.
  EXPECT_EQ(recorder.Found(), (Lines{"T:\\alias\\file.txt", "T:\\rooted\\file.txt"}));
}

TEST_P(Walk, NameWithABackslashNeverLeadsIntoAnotherPath) {
#ifdef _WIN32
  GTEST_SKIP() << "A Windows name cannot hold a backslash";
#endif
  tree.WriteFile("a\\b/trap.txt");
  tree.WriteFile("a/b/real.txt");
  tree.MapDrive('T');
  find.SetFileMask("*.txt");
  Run();
  EXPECT_EQ(recorder.Found(), (Lines{"T:\\a\\b\\real.txt"}));
  const Lines entered = recorder.Entered();
  // Joined to its parent, the single name a\b would spell the same path as b inside a, so a second
  // entry would show the mix-up.
  EXPECT_EQ(std::count(entered.begin(), entered.end(), "T:\\a\\b"), 1);
}

INSTANTIATE_TEST_SUITE_P(Walks, Walk, testing_support::BothWalks(), testing_support::WalkName);

}  // namespace
