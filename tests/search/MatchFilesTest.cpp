// Matching one directory: which entries the mask and the file list let through.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FixtureTree.h"
#include "SearchFixture.h"
#include "SearchRecorder.h"
#include "search/KvnFind.h"

namespace {

using search::TKvnFind;
using testing_support::TFixtureTree;
using testing_support::TSearchRecorder;
using Lines = std::vector<std::string>;

// Sorting a copy makes comparisons independent of the order hits arrive in. Duplicates stay, so a
// file reported twice still fails a test.
Lines Sorted(Lines lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

class MatchFiles : public testing_support::TWalkedSearchFixture {
 protected:
  // The three readme.txt files sit at different depths to tell a bare name from a path, and
  // dir.txt is a directory whose own name fits the mask.
  MatchFiles() : TWalkedSearchFixture("*.txt") {
    tree.WriteFile("Report.TXT");
    tree.WriteFile("notes.txt");
    tree.WriteFile(".hidden.txt");
    tree.WriteFile("Docs/readme.txt");
    tree.WriteFile("Docs/Old/readme.txt");
    tree.WriteFile("Other/readme.txt");
    tree.MkDirs("dir.txt");
  }

  // Replaces the file list on each call, so one test can run several searches in turn; the mask
  // and directories stay as last set. An empty list means no filtering by file.
  Lines Found(const Lines& files = {}) {
    rtl::TStringList list;
    for (const std::string& line : files) list.Add(line);
    find.SetFiles(list);
    found.clear();
    StartSearch();
    EXPECT_TRUE(recorder.RunToEnd());
    EXPECT_EQ(recorder.Completions(), 1);
    return Sorted(recorder.Found());
  }

  std::vector<rtl::TSearchRec> found;
};

TEST_P(MatchFiles, WithoutAFileListEveryMaskedEntryIsReportedHiddenAndDirectoriesToo) {
  find.SetOnFileFound(
      [&](rtl::TObject*, std::string, rtl::TSearchRec info) { found.push_back(info); });
  Found();
  Lines names;
  for (const rtl::TSearchRec& info : found) names.push_back(info.Name);
  EXPECT_EQ(Sorted(names), Sorted({"Report.TXT", "notes.txt", ".hidden.txt", "dir.txt",
                                   "readme.txt", "readme.txt", "readme.txt"}));
  // Checks both directions: dir.txt must carry the directory attribute and no other entry may.
  for (const rtl::TSearchRec& info : found)
    EXPECT_EQ((info.Attr & rtl::faDirectory) != 0, info.Name == "dir.txt") << info.Name;
}

TEST_P(MatchFiles, DotEntriesAreNeverReported) {
  find.SetFileMask("*");
  const Lines all = Found();
  for (const std::string& hit : all) {
    // Takes the name after the last backslash; without one, npos + 1 wraps to 0 and the whole
    // string is compared.
    EXPECT_NE(hit.substr(hit.rfind('\\') + 1), ".");
    EXPECT_NE(hit.substr(hit.rfind('\\') + 1), "..");
  }
  // Proves that directories do come through this mask, so the loop above had entries to check.
  EXPECT_NE(std::find(all.begin(), all.end(), "T:\\Docs\\Old"), all.end());
}

TEST_P(MatchFiles, FileListFormsSelectTheirFiles) {
  // A bare name matches in every directory, while a path counts from the drive's root, with or
  // without drive or leading backslash: Old\readme.txt finds nothing, Docs\readme.txt one file.
  // Case is ignored, repeated lines give one hit, and a list holding blank lines still filters.
  const struct {
    Lines files;
    Lines hits;
  } cases[] = {
      {{"readme.txt"},
       {"T:\\Docs\\Old\\readme.txt", "T:\\Docs\\readme.txt", "T:\\Other\\readme.txt"}},
      {{"README.TXT"},
       {"T:\\Docs\\Old\\readme.txt", "T:\\Docs\\readme.txt", "T:\\Other\\readme.txt"}},
      {{"report.txt"}, {"T:\\Report.TXT"}},
      {{"T:\\Docs\\readme.txt"}, {"T:\\Docs\\readme.txt"}},
      {{"t:\\DOCS\\README.TXT"}, {"T:\\Docs\\readme.txt"}},
      {{"U:\\Docs\\readme.txt"}, {}},
      {{"Docs\\readme.txt"}, {"T:\\Docs\\readme.txt"}},
      {{"\\Docs\\Old\\readme.txt"}, {"T:\\Docs\\Old\\readme.txt"}},
      {{"Old\\readme.txt"}, {}},
      {{"\\notes.txt"}, {"T:\\notes.txt"}},
      {{"", "\\", "nothing.txt"}, {}},
      {{"notes.txt", "notes.txt", "NOTES.TXT"}, {"T:\\notes.txt"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Found(c.files), Sorted(c.hits)) << "files: " << c.files.front();
}

TEST_P(MatchFiles, MaskIsAppliedToEachDirectory) {
  find.SetFileMask("readme.*");
  EXPECT_EQ(Found(),
            Sorted({"T:\\Docs\\Old\\readme.txt", "T:\\Docs\\readme.txt", "T:\\Other\\readme.txt"}));
  find.SetFileMask("*.none");
  EXPECT_EQ(Found(), Lines{});
}

TEST_P(MatchFiles, FileFoundHandsOverTheDirectoryAsWalked) {
  rtl::TStringList directories;
  // The trailing backslash is kept and the walk adds its own, hence the doubled one in both
  // expected paths.
  directories.Add("T:\\Docs\\");
  find.SetDirectories(directories);
  EXPECT_EQ(Found(), Sorted({"T:\\Docs\\\\readme.txt", "T:\\Docs\\\\Old\\readme.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Walks, MatchFiles, testing_support::BothWalks(),
                         testing_support::WalkName);

}  // namespace
