// The Win32 listing: the attribute filter over the system's own attribute bits, the drive roots
// that a mapped letter stands for, and the full size of a large file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FixtureTree.h"
#include "rtl/internal/Listing.h"
#include "rtl/win32/Windows.h"

#include <winioctl.h>

namespace {

using testing_support::TFixtureTree;
using Names = std::vector<std::string>;

// Checks rtl::FindFirst, FindNext and FindClose against plain, hidden and system files and
// directories, which the fixture's constructor makes before it maps their tree as T. List runs one
// whole search and returns the names, going on for as long as the calls return 0. Tests that look
// at attributes, handles or sizes hold the TSearchRec themselves and close it after a successful
// FindFirst.
Names List(const std::string& Pattern, int Attr) {
  Names names;
  rtl::TSearchRec entry;
  for (int result = rtl::FindFirst(Pattern, Attr, entry); result == 0;
       result = rtl::FindNext(entry))
    names.push_back(entry.Name);
  // Reached also when FindFirst failed and the loop body never ran, so FindClose must accept a
  // record with nothing open.
  rtl::FindClose(entry);
  return names;
}

void AddAttributes(const std::string& Path, DWORD Attributes) {
  // The new bits are ORed onto the present ones, since SetFileAttributesA replaces the whole set.
  ASSERT_TRUE(SetFileAttributesA(Path.c_str(), GetFileAttributesA(Path.c_str()) | Attributes));
}

class Listing : public ::testing::Test {
 protected:
  Listing() {
    for (const char* file : {"dir/plain.txt", "dir/hidden.txt", "dir/system.txt"})
      tree.WriteFile(file);
    for (const char* dir : {"dir/sub", "dir/hiddensub", "dir/systemsub"}) tree.MkDirs(dir);
    AddAttributes(tree.HostPath("dir/hidden.txt"), FILE_ATTRIBUTE_HIDDEN);
    AddAttributes(tree.HostPath("dir/system.txt"), FILE_ATTRIBUTE_SYSTEM);
    AddAttributes(tree.HostPath("dir/hiddensub"), FILE_ATTRIBUTE_HIDDEN);
    AddAttributes(tree.HostPath("dir/systemsub"), FILE_ATTRIBUTE_SYSTEM);
    tree.MapDrive('T');
  }
  TFixtureTree tree;
};

TEST_F(Listing, PassesOverTheMarksThatTheRequestLacks) {
  // Attr widens the result rather than selecting by it: plain.txt appears in every row. An entry
  // needs all of its marks requested, so hiddensub, both hidden and a directory, is missing from
  // the faDirectory and the faHidden rows and shows only under faAnyFile.
  const struct {
    int Attr;
    Names Expected;
  } cases[] = {
      {0, {"plain.txt"}},
      {rtl::faDirectory, {".", "..", "plain.txt", "sub"}},
      {rtl::faHidden, {"hidden.txt", "plain.txt"}},
      {rtl::faDirectory | rtl::faSysFile,
       {".", "..", "plain.txt", "sub", "system.txt", "systemsub"}},
      {rtl::faAnyFile,
       {".", "..", "hidden.txt", "hiddensub", "plain.txt", "sub", "system.txt", "systemsub"}},
  };
  for (const auto& c : cases) {
    Names names = List("T:\\dir\\*", c.Attr);
    // The order of a listing is the file system's, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.Expected) << "attributes " << c.Attr;
  }
}

TEST_F(Listing, TheSystemMatchesTheMaskAndTheRecordKeepsItsBits) {
  EXPECT_EQ(List("T:\\dir\\*.TXT", 0), Names{"plain.txt"});
  rtl::TSearchRec entry;
  ASSERT_EQ(rtl::FindFirst("T:\\dir\\hidden.txt", rtl::faAnyFile, entry), 0);
  EXPECT_EQ(entry.Attr & (rtl::faHidden | rtl::faDirectory), rtl::faHidden);
  rtl::FindClose(entry);
  ASSERT_EQ(rtl::FindFirst("T:\\dir\\sub", rtl::faDirectory, entry), 0);
  EXPECT_NE(entry.Attr & rtl::faDirectory, 0);
  rtl::FindClose(entry);
}

TEST_F(Listing, AMappedRootListsNoDotsAsADrivesRootDoes) {
  EXPECT_EQ(List("T:\\*", rtl::faDirectory), Names{"dir"});
  // With no backslash after the colon the pattern still lists the mapped root; the next two reach
  // it through "..", which stops at the root however often it is repeated.
  EXPECT_EQ(List("T:*", rtl::faDirectory), Names{"dir"});
  EXPECT_EQ(List("T:\\dir\\..\\*", rtl::faDirectory), Names{"dir"});
  EXPECT_EQ(List("T:\\..\\..\\*", rtl::faDirectory), Names{"dir"});
}

TEST_F(Listing, AFailedListingLeavesNothingOpen) {
  rtl::TSearchRec entry;
  EXPECT_NE(rtl::FindFirst("T:\\missing\\*", rtl::faAnyFile, entry), 0);
  EXPECT_EQ(entry.FindHandle, nullptr);
  EXPECT_NE(rtl::FindFirst("T:\\dir\\none*", rtl::faAnyFile, entry), 0);
  EXPECT_EQ(entry.FindHandle, nullptr);
  // A record left by a failed FindFirst may still be passed to FindNext, which reports failure.
  EXPECT_NE(rtl::FindNext(entry), 0);
}

TEST_F(Listing, SizeHoldsTheLow32BitsAndFullSizeTheWhole) {
  const std::string path = tree.HostPath("dir/large.bin");
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD ignored = 0;
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  const int64_t size = (int64_t{5} << 30) + 123;  // 5 GiB and a little
  LARGE_INTEGER end;
  end.QuadPart = size;
  const bool sized = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  CloseHandle(file);
  if (!sized) GTEST_SKIP() << "the file system takes no file of 5 GiB";
  rtl::TSearchRec entry;
  ASSERT_EQ(rtl::FindFirst("T:\\dir\\large.bin", rtl::faAnyFile, entry), 0);
  EXPECT_EQ(entry.FullSize(), size);
  // 5 GiB is 4 GiB + 1 GiB, so the low 32 bits keep 1 GiB + 123 = 1073741947, still positive as an
  // int32_t.
  EXPECT_EQ(entry.Size, static_cast<int32_t>((int64_t{1} << 30) + 123));
  rtl::FindClose(entry);
  DeleteFileA(path.c_str());
}

}  // namespace
