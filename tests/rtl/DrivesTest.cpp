// Drive letters onto host directories: the path mapping, the drive types, mapping while in use.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "FixtureTree.h"
#include "rtl/Drives.h"
#include "rtl/internal/Listing.h"

namespace {

using testing_support::TFixtureTree;

// One row of the table: Windows is resolved with K mapped onto a fresh tree, and the result must
// equal that tree's path for Relative. An empty Relative means the drive's root itself, so it must
// not be confused with nullptr.
struct THostPathCase {
  const char* Windows;
  const char* Relative;  // To the drive's root; nullptr: no host path.
};

// GoogleTest finds this operator through the type's namespace and prints the Windows path for a
// parameter; without it, it would fall back to dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const THostPathCase& c) {
  return out << '"' << c.Windows << '"';
}

class HostPathTable : public ::testing::TestWithParam<THostPathCase> {};

TEST_P(HostPathTable, MapsOntoTheDrivesDirectory) {
  TFixtureTree tree;
  tree.MapDrive('K');
  const THostPathCase& c = GetParam();
#ifdef _WIN32
  if (c.Relative == nullptr)
    GTEST_SKIP() << "On Windows a path on no mapped letter goes to the system as it is";
#endif
  const std::optional<std::string> host = rtl::HostPath(c.Windows);
  if (c.Relative == nullptr) {
    // The streamed *host is evaluated only when the expectation fails, which is when there is a
    // value, so an empty optional is not dereferenced.
    EXPECT_FALSE(host.has_value()) << *host;
  } else {
    // Must be an ASSERT: it leaves the test before the next line dereferences an empty optional.
    ASSERT_TRUE(host.has_value());
    EXPECT_EQ(*host, tree.HostPath(c.Relative));
  }
}

// Both separators count, and runs of them collapse. Only whole "." and ".." components are
// special: "a..b", "..." and " a " stay ordinary names. "K:a", with no separator, is taken from
// the drive's root.
INSTANTIATE_TEST_SUITE_P(
    Components, HostPathTable,
    ::testing::Values(THostPathCase{"K:", ""}, THostPathCase{"K:\\", ""},
                      THostPathCase{"K:\\a", "a"}, THostPathCase{"k:\\a", "a"},
                      THostPathCase{"K:\\a\\b", "a/b"}, THostPathCase{"K:\\a\\\\b", "a/b"},
                      THostPathCase{"K:\\a\\", "a"}, THostPathCase{"K:a", "a"},
                      THostPathCase{"K:\\a/b", "a/b"}, THostPathCase{"K:/a//b/", "a/b"},
                      THostPathCase{"K:\\.\\a\\.", "a"}, THostPathCase{"K:\\a..b", "a..b"},
                      THostPathCase{"K:\\...", "..."}, THostPathCase{"K:\\ a ", " a "},
                      THostPathCase{"K:\\a\\..\\b", "b"}, THostPathCase{"K:\\a\\b\\..", "a"}));

// A ".." with nothing left to remove stays at the root. In K:\a\b\..\..\..\c the first two remove
// b and a, the third has no effect, and c remains.
INSTANTIATE_TEST_SUITE_P(ClampedAtTheRoot, HostPathTable,
                         ::testing::Values(THostPathCase{"K:\\..", ""},
                                           THostPathCase{"K:\\..\\..\\a", "a"},
                                           THostPathCase{"K:\\a\\b\\..\\..\\..\\c", "c"},
                                           THostPathCase{"K:..\\a", "a"},
                                           THostPathCase{"K:\\a\\..\\..\\b\\..\\c", "c"}));

// Q is a well-formed letter that must stay unmapped for its row to hold; the other rows do not
// begin with exactly one letter and a colon.
INSTANTIATE_TEST_SUITE_P(
    NoHostPath, HostPathTable,
    ::testing::Values(THostPathCase{"Q:\\a", nullptr}, THostPathCase{"a\\b", nullptr},
                      THostPathCase{"\\\\server\\share", nullptr}, THostPathCase{":\\a", nullptr},
                      THostPathCase{"1:\\a", nullptr}, THostPathCase{"", nullptr},
                      THostPathCase{"K", nullptr}, THostPathCase{"KK:\\a", nullptr},
                      THostPathCase{"\\K:\\a", nullptr}));

TEST(HostPath, DefaultDriveIsTheHostsRoot) {
#ifdef _WIN32
  GTEST_SKIP() << "On Windows a letter that is not mapped is the system's own drive";
#endif
  EXPECT_EQ(rtl::HostPath("C:"), "/");
  EXPECT_EQ(rtl::HostPath("C:\\"), "/");
  // The first ".." removes etc, the second stays at the root, and usr gives "/usr".
  EXPECT_EQ(rtl::HostPath("c:\\etc\\..\\..\\usr"), "/usr");
  EXPECT_EQ(rtl::HostPath("D:\\"), std::nullopt);
}

TEST(HostPath, ZeroByteNamesNoHostPath) {
  TFixtureTree tree;
  tree.MapDrive('K');
  // The explicit length of 6 keeps the zero byte and the b after it; built from the literal alone,
  // the string would end at K:\a, which does resolve.
  EXPECT_EQ(rtl::HostPath(std::string("K:\\a\0b", 6)), std::nullopt);
}

TEST(HostPath, TrailingSlashOfTheMappedDirectoryIsNotDoubled) {
  TFixtureTree tree;
  // Mapped without the fixture's help to get the slashes in, so the test unmaps K itself; the
  // checks are EXPECTs, so a failure still reaches that line.
  rtl::MapDrive('K', tree.Root() + "//");
  EXPECT_EQ(rtl::HostPath("K:\\a"), tree.HostPath("a"));
  EXPECT_EQ(rtl::HostPath("K:\\a\\.."), tree.Root());
  rtl::UnmapDrive('K');
}

TEST(HostPath, LongestHostPathFitsTheLimitWithItsTerminator) {
#ifdef _WIN32
  GTEST_SKIP() << "On Windows the system applies its own path limit";
#endif
  const std::string fits(rtl::MaxPathLength - 2, 'x');  // "/" and the terminator besides
  EXPECT_EQ(rtl::HostPath("C:\\" + fits), "/" + fits);
  // One more character makes MaxPathLength characters with the leading slash, leaving no room for
  // the terminator.
  EXPECT_EQ(rtl::HostPath("C:\\" + fits + "y"), std::nullopt);
  // Only the resulting path counts: what collapses does not.
  EXPECT_EQ(rtl::HostPath("C:\\" + fits + "\\.\\.\\..\\" + fits), "/" + fits);
}

TEST(HostPath, UnmappingTakesTheLetterAway) {
#ifdef _WIN32
  GTEST_SKIP() << "On Windows a letter that is not mapped is the system's own drive";
#endif
  TFixtureTree tree;
  tree.MapDrive('K');
  rtl::UnmapDrive('k');
  EXPECT_EQ(rtl::HostPath("K:\\a"), std::nullopt);
}

TEST(GetDriveType, FixedOnlyForAMappedExistingDirectory) {
  TFixtureTree tree;
  tree.MkDirs("dir");
  tree.WriteFile("file");
  tree.MapDrive('K', "dir");
  tree.MapDrive('L', "file");
  tree.MapDrive('M', "missing");
  EXPECT_EQ(rtl::GetDriveType("K:\\"), rtl::DRIVE_FIXED);
  EXPECT_EQ(rtl::GetDriveType("k:\\"), rtl::DRIVE_FIXED);
  EXPECT_EQ(rtl::GetDriveType("K:"), rtl::DRIVE_FIXED);
  EXPECT_EQ(rtl::GetDriveType("C:\\"), rtl::DRIVE_FIXED);
  EXPECT_EQ(rtl::GetDriveType("L:\\"), rtl::DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(rtl::GetDriveType("M:\\"), rtl::DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(rtl::GetDriveType("Q:\\"), rtl::DRIVE_NO_ROOT_DIR);
  // Only a letter and a colon, with or without one backslash, name a root here; "K:\dir" fails
  // although K is mapped.
  for (const char* malformed : {"", "K", "K:\\dir", "KK:\\", "\\K:\\", "?:\\"})
    EXPECT_EQ(rtl::GetDriveType(malformed), rtl::DRIVE_NO_ROOT_DIR) << malformed;
  // The directory still exists, so only the lost mapping can change the answer.
  rtl::UnmapDrive('K');
  EXPECT_EQ(rtl::GetDriveType("K:\\"), rtl::DRIVE_NO_ROOT_DIR);
}

TEST(MapDrive, ResolvingWhileTheMainThreadRemapsSeesOneWholeMappingOrNone) {
  TFixtureTree first, second;
  const std::string a = first.HostPath("x/y"), b = second.HostPath("x/y");
  // What the host gives for the letter while it is not mapped: nothing, or the system's own path.
  const std::optional<std::string> unmapped = rtl::HostPath("K:\\x\\y");
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (!stop.load()) {
      const std::optional<std::string> host = rtl::HostPath("K:\\x\\y");
      // A path mixing parts of both roots, or cut short, equals none of the three allowed results
      // and counts as torn.
      if (host != unmapped && host != a && host != b) torn.fetch_add(1);
      reads.fetch_add(1);
    }
  });
  // Remaps for as long as the reader takes to resolve many times, however fast either thread is.
  for (int i = 0; reads.load() < 20000; ++i) {
    // Steps 0, 1, 2, 3 map first, second, second, first. As 3 and 7 share no factor, the unmapping
    // below follows either root: first at step 0, second at step 7.
    rtl::MapDrive('K', i % 3 == 0 ? first.Root() : second.Root());
    if (i % 7 == 0) rtl::UnmapDrive('K');
  }
  // Has to come before the join, since the reader loops until it sees this flag.
  stop = true;
  reader.join();
  rtl::UnmapDrive('K');
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
