// Links to directories as Windows lists them: directories that are also reparse points. The walk
// matches such an entry by its name like any other, but never enters it, so a link that leads
// back up the tree cannot keep a search going for ever. Wine makes no junction and no symbolic
// link of its own (it refuses the one and reports success for the other without making it); it
// lists the host's links to directories as reparse points, and those are what the tests make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "FixtureTree.h"
#include "SearchRecorder.h"
#include "rtl/SearchRec.h"
#include "rtl/StringList.h"
#include "rtl/internal/Listing.h"
#include "rtl/win32/Windows.h"
#include "search/KvnFind.h"

namespace {

using testing_support::TFixtureTree;
using testing_support::TSearchRecorder;
using Lines = std::vector<std::string>;

// The host's own path of a Windows path, as Wine gives it.
std::string UnixPath(const std::string& WindowsPath) {
  using TUnixFileName = char*(CDECL*)(const wchar_t*);
  // Through a plain function type: GetProcAddress's own type has another signature.
  const auto unixFileName = reinterpret_cast<TUnixFileName>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name")));
  if (unixFileName == nullptr) return {};
  const std::wstring wide(WindowsPath.begin(), WindowsPath.end());
  char* path = unixFileName(wide.c_str());
  if (path == nullptr) return {};
  std::string result(path);
  HeapFree(GetProcessHeap(), 0, path);
  return result;
}

// Wine starts a host program as it would a Windows one, but neither waits for it nor gives its
// exit code: the caller looks at what the system lists instead.
void StartHostProgram(std::string Command) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessA(nullptr, Command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process))
      << Command;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

DWORD AttributesOnceSettled(const std::string& Path, bool Exists) {
  DWORD attributes = GetFileAttributesA(Path.c_str());
  for (int tries = 0; (attributes != INVALID_FILE_ATTRIBUTES) != Exists && tries < 1000; ++tries) {
    Sleep(10);
    attributes = GetFileAttributesA(Path.c_str());
  }
  return attributes;
}

// A host link at Link (a Windows path) to Target, which the host resolves relative to the link's
// directory; once it shows, its attributes.
DWORD MakeHostLink(const std::string& Target, const std::string& Link) {
  StartHostProgram("/bin/ln -s \"" + Target + "\" \"" + UnixPath(Link) + "\"");
  return AttributesOnceSettled(Link, true);
}

// Removes the host link itself, never what it leads to; false when it is still there.
bool RemoveHostLink(const std::string& Link) {
  StartHostProgram("/bin/rm -f \"" + UnixPath(Link) + "\"");
  return AttributesOnceSettled(Link, false) == INVALID_FILE_ATTRIBUTES;
}

// Host links in a tree, removed before the tree is: the tree's removal, and Wine's own
// RemoveDirectory, would follow them into what they lead to.
class THostLinks {
 public:
  explicit THostLinks(const TFixtureTree& Tree) : FTree(Tree) {}
  ~THostLinks() {
    for (const std::string& link : FLinks)
      if (!RemoveHostLink(link)) std::abort();
  }
  THostLinks(const THostLinks&) = delete;
  THostLinks& operator=(const THostLinks&) = delete;

  // A link at Relative to Target, which the host resolves relative to the link's directory.
  // Only to somewhere within the tree, so that nothing outside it could ever be removed.
  void Make(const std::string& Target, const std::string& Relative) {
    const std::string link = FTree.HostPath(Relative);
    ASSERT_FALSE(UnixPath(link).empty()) << "not under Wine: no host path for " << link;
    const DWORD attributes = MakeHostLink(Target, link);
    FLinks.push_back(link);
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << link << " -> " << Target;
    ASSERT_NE(attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << link << " -> " << Target;
  }

 private:
  const TFixtureTree& FTree;
  std::vector<std::string> FLinks;
};

class LinkWalk : public ::testing::Test {
 protected:
  // real holds a file and links up to the tree's root, once by a relative and once by the host's
  // full path; alias, beside it, links to real.
  LinkWalk() : recorder(find) {
    tree.WriteFile("real/file.txt");
    links.Make("..", "real/up");
    links.Make(UnixPath(tree.Root()), "real/top");
    links.Make("real", "alias");
    tree.MapDrive('T');
    find.SetFileMask("*");
    find.SetDrives("T");
  }

  void Run(const Lines& Directories = {}) {
    rtl::TStringList list;
    for (const std::string& line : Directories) list.Add(line);
    find.SetDirectories(list);
    recorder.Events.clear();
    find.Start();
    ASSERT_TRUE(recorder.RunToEnd()) << "the search did not end";
  }

  static Lines Sorted(Lines Values) {
    std::sort(Values.begin(), Values.end());
    return Values;
  }

  TFixtureTree tree;
  THostLinks links{tree};
  search::TKvnFind find{nullptr};
  TSearchRecorder recorder;
};

TEST_F(LinkWalk, TheListingMarksALinkAsADirectoryThatIsAReparsePoint) {
  for (const char* path : {"T:\\real\\up", "T:\\real\\top", "T:\\alias"}) {
    rtl::TSearchRec entry;
    ASSERT_EQ(rtl::FindFirst(path, rtl::faDirectory, entry), 0) << path;
    EXPECT_EQ(entry.Attr & (rtl::faDirectory | rtl::faReparsePoint),
              rtl::faDirectory | rtl::faReparsePoint)
        << path;
    rtl::FindClose(entry);
  }
}

TEST_F(LinkWalk, LinksAreMatchedByNameButNeverEnteredSoLoopsEnd) {
  Run();
  EXPECT_EQ(recorder.Entered(), (Lines{"T:", "T:\\real"}));
  EXPECT_EQ(Sorted(recorder.Found()), (Lines{"T:\\alias", "T:\\real", "T:\\real\\file.txt",
                                             "T:\\real\\top", "T:\\real\\up"}));
  EXPECT_EQ(recorder.Completions(), 1);
}

TEST_F(LinkWalk, ALinkNamedAsAStartingDirectoryIsWalkedButNotTheLinksBelowIt) {
  Run({"alias", "real\\up"});
  EXPECT_EQ(recorder.Entered(), (Lines{"T:\\alias", "T:\\real\\up", "T:\\real\\up\\real"}));
  EXPECT_EQ(Sorted(recorder.Found()),
            (Lines{"T:\\alias\\file.txt", "T:\\alias\\top", "T:\\alias\\up", "T:\\real\\up\\alias",
                   "T:\\real\\up\\real", "T:\\real\\up\\real\\file.txt", "T:\\real\\up\\real\\top",
                   "T:\\real\\up\\real\\up"}));
}

TEST_F(LinkWalk, AContentSearchThroughTheLoopEnds) {
  tree.WriteFile("real/other.txt", "no needle");
  tree.WriteFile("real/needle.txt", "a needle in it");
  find.SetContainingText("needle in");
  Run();
  EXPECT_EQ(recorder.Found(), (Lines{"T:\\real\\needle.txt"}));
  EXPECT_EQ(recorder.Completions(), 1);
}

// A tree's removal never follows a link that a test left in it: it would remove what the link
// leads to, which may be anywhere on the host. The link here leads to another tree of the test's.
TEST(FixtureTreeRemoval, ALinkLeftInATreeIsLeftAndWhatItLeadsToIsKept) {
  TFixtureTree outside;
  outside.WriteFile("kept/file.txt");
  std::string root;
  std::string link;
  {
    TFixtureTree tree;
    tree.WriteFile("own/file.txt");
    root = tree.Root();
    link = tree.HostPath("own/away");
    ASSERT_FALSE(UnixPath(link).empty()) << "not under Wine: no host path for " << link;
    ASSERT_NE(MakeHostLink(UnixPath(outside.HostPath("kept")), link), INVALID_FILE_ATTRIBUTES);
  }
  EXPECT_NE(GetFileAttributesA(outside.HostPath("kept/file.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA((root + "\\own\\file.txt").c_str()), INVALID_FILE_ATTRIBUTES)
      << "the rest of the tree is removed";
  ASSERT_TRUE(RemoveHostLink(link));
  RemoveDirectoryA((root + "\\own").c_str());
  RemoveDirectoryA(root.c_str());
}

}  // namespace
