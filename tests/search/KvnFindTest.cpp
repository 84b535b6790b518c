// The component's settings: initial values, the normalising writers and what Start hands over.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FixtureTree.h"
#include "SearchRecorder.h"
#include "search/KvnFind.h"

namespace {

using search::TKvnFind;
using testing_support::TFixtureTree;
using testing_support::TSearchRecorder;

std::vector<std::string> Lines(const rtl::TStringList& list) {
  return {list.begin(), list.end()};
}

// Lists are objects, not values: a test fills one in place.
struct TListOf : rtl::TStringList {
  // Empty and repeated lines go in as given, so whatever is missing later was dropped by the
  // component and not by this helper.
  explicit TListOf(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) Add(line);
  }
};

TEST(KvnFind, NewComponentHasItsInitialSettings) {
  TKvnFind find(nullptr);
  EXPECT_EQ(find.Drives(), "C");
  EXPECT_EQ(find.FileMask(), "*.exe");
  EXPECT_EQ(find.ThreadPriority(), rtl::TThreadPriority::tpNormal);
  EXPECT_FALSE(find.CaseSensitive());
  EXPECT_EQ(find.ContainingText(), "");
  EXPECT_EQ(find.Directories().Count(), 0);
  EXPECT_EQ(find.Files().Count(), 0);
  EXPECT_FALSE(find.OnFileFound());
  EXPECT_FALSE(find.OnCompleted());
  EXPECT_FALSE(find.OnChangeDirectory());
  EXPECT_EQ(find.Thread(), nullptr);
  EXPECT_TRUE(find.Directories().Sorted());
}

TEST(KvnFind, OwnerDestroysTheComponent) {
  // Tells its destruction, which LeakSanitizer alone would otherwise have to notice.
  struct TCountedFind : TKvnFind {
    // The count lives outside the object because it is read after the object is gone; the variable
    // must outlive the owner.
    TCountedFind(rtl::TComponent* Owner, int& Destroyed) : TKvnFind(Owner), FDestroyed(Destroyed) {}
    ~TCountedFind() override { ++FDestroyed; }
    int& FDestroyed;
  };
  int destroyed = 0;
  auto* owner = new rtl::TComponent(nullptr);
  // Allocated on the heap because the owner deletes it; after the owner's deletion this pointer
  // dangles.
  auto* find = new TCountedFind(owner, destroyed);
  EXPECT_EQ(owner->ComponentCount(), 1);
  EXPECT_EQ(owner->Components(0), find);
  delete owner;
  EXPECT_EQ(destroyed, 1);
}

TEST(KvnFind, DrivesWriterKeepsOnlyTheLettersAtoZ) {
  const struct {
    std::string given, stored;
  } cases[] = {
      {"c, d;c", "CDC"},
      {"", ""},
      {"1;2", ""},
      {"\xE9"
       "c",
       "C"},
      {"cD", "CD"},
      {"z", "Z"},
      {"[`{@", ""},
      {"a\xC4"
       "b\xFF",
       "AB"},
  };
  TKvnFind find(nullptr);
  for (const auto& c : cases) {
    find.SetDrives(c.given);
    EXPECT_EQ(find.Drives(), c.stored) << "given '" << c.given << "'";
  }
}

TEST(KvnFind, DirectoriesWriterSortsDropsRepeatsAndEmptyEntries) {
  TKvnFind find(nullptr);
  // Entries that differ only in case count as repeats and the first spelling stays: "A" is kept
  // and "a" dropped.
  find.SetDirectories(TListOf({"b", "", "A", "a"}));
  EXPECT_EQ(Lines(find.Directories()), (std::vector<std::string>{"A", "b"}));

  find.SetDirectories(find.Directories());  // Writing the list onto itself keeps it.
  EXPECT_EQ(Lines(find.Directories()), (std::vector<std::string>{"A", "b"}));
}

TEST(KvnFind, DirectoriesEditedInPlaceKeepAnEmptyLineButStaySorted) {
  TKvnFind find(nullptr);
  // Adding to the live list bypasses the writer, so the empty line stays and sorts first, while
  // "X" is still dropped as a repeat of "x".
  for (const char* line : {"x", "", "X", "1a"}) find.Directories().Add(line);
  EXPECT_EQ(Lines(find.Directories()), (std::vector<std::string>{"", "1a", "x"}));
}

TEST(KvnFind, FilesWriterKeepsEverythingAndStartFiltersTheWorkersCopy) {
  TFixtureTree tree;
  tree.MapDrive('T');
  TKvnFind find(nullptr);
  TSearchRecorder recorder(find);
  const std::vector<std::string> given{"\\\\x.txt", "", "\\", "y.txt", "y.txt"};
  find.SetFiles(TListOf(given));
  EXPECT_EQ(Lines(find.Files()), given);

  find.SetDrives("T");
  find.SetDirectories(TListOf({"\\b", "a"}));
  find.SetFileMask("*.txt");
  find.Start();
  ASSERT_NE(find.Thread(), nullptr);
  EXPECT_EQ(Lines(find.Thread()->FileList()),
            (std::vector<std::string>{"x.txt", "y.txt", "y.txt"}));
  EXPECT_EQ(Lines(find.Thread()->DirList()), (std::vector<std::string>{"\\b", "a"}));
  EXPECT_EQ(find.Thread()->DriveLetters(), "T");
  EXPECT_EQ(find.Thread()->Mask(), "*.txt");
  EXPECT_EQ(Lines(find.Files()), given);
  EXPECT_TRUE(recorder.RunToEnd());
}

TEST(KvnFind, OperationsBeforeTheFirstStartDoNothing) {
  TKvnFind find(nullptr);
  find.Stop();
  find.Pause();
  find.Resume();
  EXPECT_EQ(find.Thread(), nullptr);
}

TEST(KvnFind, GetFixedDrivesAppendsMappedLettersInOrder) {
  TFixtureTree tree;
  tree.MkDirs("d");
  tree.MapDrive('Q', "d");
  tree.MapDrive('P');
  tree.MapDrive('R', "missing");
  TKvnFind find(nullptr);
  // A letter already in the string shows that the call appends instead of replacing.
  std::string drives = "X";
  find.GetFixedDrives(drives);
#ifdef _WIN32
  // The machine's own fixed drives come too (under Wine C and Z), each in its alphabetical place.
  EXPECT_EQ(drives.substr(0, 2), "XC");
  // The check starts behind the "X", which was there before and would break the order.
  EXPECT_TRUE(std::is_sorted(drives.begin() + 1, drives.end())) << drives;
  EXPECT_NE(drives.find("PQ"), std::string::npos) << drives;
  EXPECT_EQ(drives.find('R'), std::string::npos) << drives;
#else
  // C: is the host's root; P and Q are mapped onto directories, R onto nothing.
  EXPECT_EQ(drives, "XCPQ");
#endif
  EXPECT_EQ(find.Drives(), "C");
}

TEST(KvnFind, PropertyWritesDuringASearchTakeEffectOnlyAtTheNextStart) {
  TFixtureTree tree;
  tree.WriteFile("a.txt");
  tree.WriteFile("b.dat");
  tree.MapDrive('T');
  TKvnFind find(nullptr);
  TSearchRecorder recorder(find);
  find.SetDrives("T");
  find.SetFileMask("*.txt");
  // The handler changes both settings while the first search is under way. That search must still
  // report a.txt under the old mask.
  recorder.OnEvent = [&](const std::string& event) {
    if (event == "enter T:") {
      find.SetFileMask("*.dat");
      find.SetDrives("");
    }
  };
  find.Start();
  ASSERT_TRUE(recorder.RunToEnd());
  EXPECT_EQ(recorder.Found(), (std::vector<std::string>{"T:\\a.txt"}));

  recorder.Events.clear();
  // Left in place, the handler would empty the drives again on the next "enter T:". The mask it
  // wrote stays, which is why the second search finds b.dat.
  recorder.OnEvent = nullptr;
  find.SetDrives("T");
  find.Start();
  ASSERT_TRUE(recorder.RunToEnd());
  EXPECT_EQ(recorder.Found(), (std::vector<std::string>{"T:\\b.dat"}));
}

}  // namespace
