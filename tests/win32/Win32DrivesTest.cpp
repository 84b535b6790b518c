// Drives on Windows: a mapped letter stands for its directory inside the program; every other
// path is the system's.
#include <gtest/gtest.h>

#include <string>

#include "FixtureTree.h"
#include "rtl/Drives.h"
#include "rtl/win32/Windows.h"

namespace {

using testing_support::TFixtureTree;

TEST(Win32Drives, APathOnNoMappedLetterGoesToTheSystemAsItIs) {
  for (const char* path : {"C:\\a\\..\\b", "c:", "\\\\server\\share\\x", "a\\b", ""})
    EXPECT_EQ(rtl::HostPath(path), path);
  EXPECT_EQ(rtl::HostPath(std::string("C:\\a\0b", 6)), std::nullopt);
}

TEST(Win32Drives, UnmappingGivesTheLetterBackToTheSystem) {
  TFixtureTree tree;
  tree.MapDrive('C');
  EXPECT_EQ(rtl::HostPath("C:\\x"), tree.HostPath("x"));
  rtl::UnmapDrive('C');
  EXPECT_EQ(rtl::HostPath("C:\\x"), "C:\\x");
}

TEST(Win32Drives, TypesOfTheSystemsOwnDrivesAndOfMappedLetters) {
  TFixtureTree tree;
  tree.MkDirs("dir");
  tree.WriteFile("file");
  tree.MapDrive('K', "dir");
  tree.MapDrive('L', "file");
  EXPECT_EQ(rtl::GetDriveType("K:\\"), rtl::DRIVE_FIXED);
  EXPECT_EQ(rtl::GetDriveType("L:\\"), rtl::DRIVE_NO_ROOT_DIR);
  // The system's answer for its own drive: the one that holds the fixture tree.
  const std::string root{tree.Root()[0], ':', '\\'};
  EXPECT_EQ(rtl::GetDriveType(root), GetDriveTypeA(root.c_str()));
  EXPECT_EQ(rtl::GetDriveType(root.substr(0, 2)), GetDriveTypeA(root.c_str()));
  // And for a letter that the system does not have.
  std::string absent = "Z:\\";
  while (absent[0] > 'L' && GetDriveTypeA(absent.c_str()) != rtl::DRIVE_NO_ROOT_DIR) --absent[0];
  ASSERT_GT(absent[0], 'L') << "the system has every letter from M to Z";
  EXPECT_EQ(rtl::GetDriveType(absent), rtl::DRIVE_NO_ROOT_DIR) << absent;
  // Only a root names a drive: the system would take "" for the current drive.
  for (const char* notARoot : {"", "C", "C:\\Windows", "CC:\\", "?:\\"})
    EXPECT_EQ(rtl::GetDriveType(notARoot), rtl::DRIVE_NO_ROOT_DIR) << notARoot;
}

}  // namespace
