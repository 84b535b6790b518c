// Directory listing by pattern: what is listed, with which attributes, and how a listing fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FixtureTree.h"
#include "rtl/Drives.h"
#include "rtl/internal/Listing.h"

namespace {

using rtl::TFindDetail;
using rtl::TSearchRec;
using testing_support::TFixtureTree;
using Names = std::vector<std::string>;

// Gathers a whole listing into a vector. A listing that fails and one that matches nothing both
// come back empty, so tests that care about the error call FindFirst themselves.
std::vector<TSearchRec> List(const std::string& Pattern, int Attr,
                             TFindDetail Detail = TFindDetail::Full) {
  std::vector<TSearchRec> listed;
  TSearchRec entry;
  if (rtl::FindFirst(Pattern, Attr, entry, Detail) != 0) return listed;
  // FindFirst has already filled in the first match, so it is stored before FindNext is asked for
  // another.
  do listed.push_back(entry);
  while (rtl::FindNext(entry) == 0);
  rtl::FindClose(entry);
  return listed;
}

Names NamesOf(const std::vector<TSearchRec>& Listed) {
  Names names;
  for (const TSearchRec& entry : Listed) names.push_back(entry.Name);
  return names;
}

Names Sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Keyed by name, so the listing's order is lost. Tests that read it with at() get an exception,
// and so a failure, when a name was not listed.
std::map<std::string, int> AttributesOf(const std::vector<TSearchRec>& Listed) {
  std::map<std::string, int> attributes;
  for (const TSearchRec& entry : Listed) attributes[entry.Name] = entry.Attr;
  return attributes;
}

// Runs Check in a child process as the unprivileged user; its result is the child's exit code.
int AsNobody(const std::function<int()>& Check) {
  // The child inherits the drive mappings made before the fork, so Check can use the drive that
  // the test mapped. It reports through its exit code because a failed expectation in the child
  // would not reach the parent's test result.
  const pid_t child = fork();
  if (child == 0) {
    // The group goes first: once the user is no longer root, the process may not change its group.
    // Exit code 100 means that the switch was refused, as it is when the tests do not run as root.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    // _exit skips the exit handlers and static destructors copied from the parent, which must run
    // in the parent alone.
    _exit(Check());
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal has no exit code and yields 101, which keeps a crash apart from the
  // small codes that the checks return.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

class Find : public ::testing::Test {
 protected:
  TFixtureTree tree;
};

TEST_F(Find, DotsComeFirstBelowTheRootAndNotInTheRoot) {
  tree.WriteFile("sub/a.txt");
  tree.WriteFile("sub/b");
  tree.MkDirs("sub/c");
  tree.MapDrive('T');
  const Names below = NamesOf(List("T:\\sub\\*", rtl::faAnyFile));
  ASSERT_EQ(below.size(), 5u);
  // The dots have fixed places; what follows comes in the host's order, which is not alphabetical,
  // so the rest is sorted before it is compared.
  EXPECT_EQ(Names(below.begin(), below.begin() + 2), (Names{".", ".."}));
  EXPECT_EQ(Sorted(Names(below.begin() + 2, below.end())), (Names{"a.txt", "b", "c"}));
  // *.* must also match names without a dot, such as b and c. The comparison is unsorted, so both
  // patterns must yield the same order too.
  EXPECT_EQ(NamesOf(List("T:\\sub\\*.*", rtl::faAnyFile)), below);
  EXPECT_EQ(Sorted(NamesOf(List("T:\\*", rtl::faAnyFile))), (Names{"sub"}));
  EXPECT_EQ(Sorted(NamesOf(List("T:*", rtl::faAnyFile))), (Names{"sub"}));
  // The dots are directories, and are not hidden although their names begin with a dot.
  const std::map<std::string, int> attributes = AttributesOf(List("T:\\sub\\*", rtl::faDirectory));
  EXPECT_EQ(attributes.at("."), rtl::faDirectory);
  EXPECT_EQ(attributes.at(".."), rtl::faDirectory);
}

TEST_F(Find, MaskSelectsAndDirectoryNamesStayAsTheHostSpellsThem) {
  for (const char* name : {"sub/a.TXT", "sub/b.txt", "sub/c.txt.bak", "sub/d", "sub/e.h"})
    tree.WriteFile(name);
  tree.MapDrive('T');
  EXPECT_EQ(Sorted(NamesOf(List("T:\\sub\\*.txt", rtl::faAnyFile))), (Names{"a.TXT", "b.txt"}));
  // A mask ending in a dot selects names without an extension: d and the two dots, but not e.h.
  // The pattern also shows that a small drive letter and forward slashes are accepted.
  EXPECT_EQ(Sorted(NamesOf(List("t:/sub/*.", rtl::faAnyFile))), (Names{".", "..", "d"}));
  EXPECT_EQ(NamesOf(List("T:\\sub\\E.H", rtl::faAnyFile)), (Names{"e.h"}));
  // Going up from the root stays at the root, and "." and the doubled backslash drop out, so this
  // lists sub with the mask ?.h.
  EXPECT_EQ(NamesOf(List("T:\\..\\sub\\.\\\\?.h", rtl::faAnyFile)), (Names{"e.h"}));
  EXPECT_TRUE(List("T:\\SUB\\*", rtl::faAnyFile).empty());  // Host names keep their case.
}

// One directory with an entry of each kind that the attributes tell apart. The drive is mapped
// once the entries are made.
class Attributes : public Find {
 protected:
  void SetUp() override {
    tree.WriteFile("d/plain", "x");
    tree.WriteFile("d/.hidden");
    tree.MkDirs("d/.hiddendir");
    tree.MkDirs("d/dir");
    tree.Fifo("d/fifo");
    tree.Socket("d/socket");
    // The target is relative to the link's own directory, so this link leads to d/dir and the next
    // one to d/plain.
    tree.Symlink("dir", "d/linktodir");
    tree.Symlink("plain", "d/linktofile");
    tree.WriteFile("d/readonly");
    chmod(tree.HostPath("d/readonly").c_str(), 0444);
    tree.MapDrive('T');
  }
};

TEST_F(Attributes, FollowFromKindNameAndModeWithoutFollowingLinks) {
  // The links carry no attribute at all, neither faDirectory nor faArchive, whatever they point
  // to. The dots lack faHidden although their names begin like .hidden.
  const std::map<std::string, int> expected = {{".", rtl::faDirectory},
                                               {"..", rtl::faDirectory},
                                               {"plain", rtl::faArchive},
                                               {".hidden", rtl::faHidden | rtl::faArchive},
                                               {".hiddendir", rtl::faHidden | rtl::faDirectory},
                                               {"dir", rtl::faDirectory},
                                               {"fifo", rtl::faSysFile},
                                               {"socket", rtl::faSysFile},
                                               {"linktodir", 0},
                                               {"linktofile", 0},
                                               {"readonly", rtl::faArchive | rtl::faReadOnly}};
  EXPECT_EQ(AttributesOf(List("T:\\d\\*", rtl::faAnyFile)), expected);

  // By name and kind only, the same without the read-only mark, which needs the mode.
  std::map<std::string, int> kindOnly = expected;
  kindOnly["readonly"] = rtl::faArchive;
  EXPECT_EQ(AttributesOf(List("T:\\d\\*", rtl::faAnyFile, TFindDetail::NameAndKind)), kindOnly);
}

TEST_F(Attributes, RequestedAttributesLetThroughWhatTheyName) {
  // These entries have none of the hidden, system or directory bits, so they are listed whatever
  // is requested, even with 0. Read-only and archive do not keep an entry out.
  const Names always = {"linktodir", "linktofile", "plain", "readonly"};
  const auto with = [&](Names more) {
    more.insert(more.end(), always.begin(), always.end());
    return Sorted(more);
  };
  // An entry is listed when each of its hidden, system and directory bits was requested.
  // .hiddendir has two of them, so it is missing when faHidden or faDirectory is requested alone
  // and appears when both are.
  const struct {
    int Attr;
    Names Expected;
  } cases[] = {
      {0, with({})},
      {rtl::faReadOnly | rtl::faArchive, with({})},
      {rtl::faDirectory, with({".", "..", "dir"})},
      {rtl::faHidden, with({".hidden"})},
      {rtl::faSysFile, with({"fifo", "socket"})},
      {rtl::faHidden | rtl::faDirectory, with({".", "..", ".hidden", ".hiddendir", "dir"})},
      {rtl::faAnyFile, with({".", "..", ".hidden", ".hiddendir", "dir", "fifo", "socket"})},
  };
  for (const auto& c : cases) {
    for (TFindDetail detail : {TFindDetail::Full, TFindDetail::NameAndKind}) {
      std::vector<TSearchRec> listed = List("T:\\d\\*", c.Attr, detail);
      EXPECT_EQ(Sorted(NamesOf(listed)), c.Expected) << "attributes " << c.Attr;
      // The record carries the special bits that were not requested. A request for faHidden alone
      // leaves system, volume and directory in ExcludeAttr; read-only and archive do not enter it.
      for (const TSearchRec& entry : listed)
        EXPECT_EQ(entry.ExcludeAttr,
                  ~c.Attr & (rtl::faHidden | rtl::faSysFile | rtl::faVolumeID | rtl::faDirectory));
    }
  }
}

TEST_F(Find, DeviceNodesAreSystemEntries) {
  rtl::MapDrive('Z', "/dev");
  const std::vector<TSearchRec> null = List("Z:\\null", rtl::faAnyFile);
  ASSERT_EQ(null.size(), 1u);
  EXPECT_EQ(null[0].Attr, rtl::faSysFile);
  // Requesting directories does not let system entries through, so the listing finds nothing
  // although the node exists.
  EXPECT_TRUE(List("Z:\\null", rtl::faDirectory).empty());
  rtl::UnmapDrive('Z');
}

TEST_F(Find, VirtualFileSystemMountPointsAreSystemEntriesHoweverTheRootIsReached) {
  // The drive's root is itself a link to the host's root, so mount points must be recognised on
  // the directory reached, not from the text of the path.
  tree.Symlink("/", "root");
  tree.MapDrive('R', "root");
  std::map<std::string, int> top = AttributesOf(List("R:\\*", rtl::faAnyFile));
  // The modes of the host's own directories are not under the test's control, and /proc is
  // commonly not writable, so the read-only bit is left out of the comparison.
  for (auto& [name, attributes] : top) attributes &= ~rtl::faReadOnly;
  EXPECT_EQ(top.at("proc"), rtl::faDirectory | rtl::faSysFile);
  // A minimal root (a container, a chroot) may leave /sys unmounted; it is then a plain directory.
  struct statfs sys {};
  constexpr long sysfsMagic = 0x62656572;
  // statfs also succeeds on an unmounted /sys and then describes the file system holding that
  // directory, so the type has to be compared as well.
  if (statfs("/sys", &sys) == 0 && sys.f_type == sysfsMagic) {
    EXPECT_EQ(top.at("sys"), rtl::faDirectory | rtl::faSysFile);
  }
  EXPECT_EQ(top.at("etc"), rtl::faDirectory);
  // Requested as a walk for subdirectories would: proc has the system bit too and drops out, while
  // etc remains. The mount point must be recognised even when only names and kinds are read.
  const Names walked = NamesOf(List("R:\\*", rtl::faDirectory, TFindDetail::NameAndKind));
  EXPECT_EQ(std::count(walked.begin(), walked.end(), "proc"), 0);
  EXPECT_EQ(std::count(walked.begin(), walked.end(), "etc"), 1);
}

TEST_F(Find, TimeIsLocalInThePackedFormAndSizeKeepsItsLow32Bits) {
  // The second size is 5 GiB + 7, whose low 32 bits are 1 GiB + 7. The third is 3 GiB, which sets
  // the top bit, so the 32-bit Size is negative while FullSize still gives the true size.
  const struct {
    int Year, Month, Day, Hour, Minute, Second;
    int PackedYear, PackedSecond;  // As stored: years since 1980, seconds halved.
    int64_t Size;
    int32_t LowSize;
  } cases[] = {
      {2021, 6, 15, 13, 45, 31, 41, 15, 5, 5},
      {1999, 12, 31, 23, 59, 59, 19, 29, (int64_t{5} << 30) + 7, (1 << 30) + 7},
      {2030, 1, 2, 3, 4, 6, 50, 3, int64_t{3} << 30, static_cast<int32_t>(0xC0000000u)},
  };
  tree.MapDrive('T');
  for (const auto& c : cases) {
    tree.WriteFile("f");
    // The size is set before the time, because truncate itself updates the modification time. It
    // extends the file without writing gigabytes of data.
    ASSERT_EQ(truncate(tree.HostPath("f").c_str(), c.Size), 0);
    std::tm local{};
    local.tm_year = c.Year - 1900;
    local.tm_mon = c.Month - 1;
    local.tm_mday = c.Day;
    local.tm_hour = c.Hour;
    local.tm_min = c.Minute;
    local.tm_sec = c.Second;
    // -1 lets mktime work out whether summer time holds on that date, so the hour stays as written
    // in any time zone.
    local.tm_isdst = -1;
    const timespec times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, tree.HostPath("f").c_str(), times, 0), 0);

    const std::vector<TSearchRec> listed = List("T:\\f", rtl::faAnyFile);
    ASSERT_EQ(listed.size(), 1u);
    // The date is in the upper half and the time in the lower. For 2021-06-15 13:45:31 the date is
    // 41 << 9 | 6 << 5 | 15 = 21199, and the time is 13 << 11 | 45 << 5 | 15 = 28079.
    const uint32_t date = static_cast<uint32_t>(listed[0].Time) >> 16;
    const uint32_t time = static_cast<uint32_t>(listed[0].Time) & 0xFFFF;
    EXPECT_EQ(date, static_cast<uint32_t>(c.PackedYear << 9 | c.Month << 5 | c.Day)) << c.Year;
    EXPECT_EQ(time, static_cast<uint32_t>(c.Hour << 11 | c.Minute << 5 | c.PackedSecond)) << c.Year;
    EXPECT_EQ(listed[0].Size, c.LowSize);
    EXPECT_EQ(listed[0].FullSize(), c.Size);

    const std::vector<TSearchRec> kindOnly =
        List("T:\\f", rtl::faAnyFile, TFindDetail::NameAndKind);
    ASSERT_EQ(kindOnly.size(), 1u);
    // Time and size need a lookup of the entry, which this level of detail does without, so both
    // stay 0 even for the files of several gigabytes.
    EXPECT_EQ(kindOnly[0].Time, 0);
    EXPECT_EQ(kindOnly[0].FullSize(), 0);
  }
}

TEST_F(Find, TimesBeforeThePackedFormsFirstYearAreClampedToIt) {
  tree.WriteFile("old");
  const timespec times[2] = {{86400 * 365, 0}, {86400 * 365, 0}};  // 1971
  ASSERT_EQ(utimensat(AT_FDCWD, tree.HostPath("old").c_str(), times, 0), 0);
  tree.MapDrive('T');
  const std::vector<TSearchRec> listed = List("T:\\old", rtl::faAnyFile);
  ASSERT_EQ(listed.size(), 1u);
  // Year 0, month 1, day 1 and a zero time: midnight on 1 January 1980. Month and day count from
  // 1, so the smallest valid value is 33 << 16, not 0.
  EXPECT_EQ(listed[0].Time, static_cast<int32_t>((1u << 5 | 1u) << 16));
}

TEST_F(Find, NamesWithABackslashArePassedOverAndNeverLeadElsewhere) {
  // The host allows a backslash within a name. This directory and the real path a/b look the same
  // in Windows form, and their different files show which one was listed.
  tree.MkDirs("a\\b");
  tree.WriteFile("a\\b/inside");
  tree.WriteFile("x\\y");
  tree.WriteFile("a/b/real");
  tree.MapDrive('T');
  EXPECT_EQ(Sorted(NamesOf(List("T:\\*", rtl::faAnyFile))), (Names{"a"}));
  // The mask would match a\b by its characters, yet the name is still passed over.
  EXPECT_EQ(Sorted(NamesOf(List("T:\\*b*", rtl::faAnyFile))), (Names{}));
  // The Windows form a\b can only ever mean the directory b inside a.
  EXPECT_EQ(NamesOf(List("T:\\a\\b\\*", rtl::faAnyFile)), (Names{".", "..", "real"}));
}

TEST_F(Find, MissingUnreadableOrMalformedListingsFailWithNothingOpen) {
  tree.WriteFile("file");
  tree.MkDirs("empty");
  tree.MapDrive('T');
  // In turn: a missing directory, a file used as one, an unmapped drive, two patterns without a
  // drive, two with an empty mask, and two that match nothing. *.txt matches neither of the dots,
  // so the empty directory yields no entry at all.
  for (const char* pattern : {"T:\\missing\\*", "T:\\file\\*", "Q:\\*", "*", "\\*", "T:\\",
                              "T:\\empty\\", "T:\\empty\\*.txt", "T:nothing"}) {
    TSearchRec entry;
    EXPECT_NE(rtl::FindFirst(pattern, rtl::faAnyFile, entry), 0) << pattern;
    EXPECT_EQ(entry.FindHandle, nullptr) << pattern;
    // After a failed FindFirst the record must still be fit for FindNext, which reports failure
    // instead of using a listing.
    EXPECT_NE(rtl::FindNext(entry), 0) << pattern;
  }
  TSearchRec missing;
  EXPECT_EQ(rtl::FindFirst("T:\\missing\\*", rtl::faAnyFile, missing), ENOENT);

  // Other users must be able to enter the tree's root, so that the refusal below comes from the
  // mode of "closed" alone.
  chmod(tree.Root().c_str(), 0755);
  tree.MkDirs("closed");
  chmod(tree.HostPath("closed").c_str(), 0700);
  EXPECT_EQ(AsNobody([] {
              TSearchRec entry;
              const int closed = rtl::FindFirst("T:\\closed\\*", rtl::faAnyFile, entry);
              if (closed != EACCES || entry.FindHandle != nullptr) return 1;
              // Listing the root must succeed for the same user. Otherwise EACCES could come from
              // the way to the tree rather than from the closed directory.
              return rtl::FindFirst("T:\\*", rtl::faAnyFile, entry) == 0 ? 0 : 2;
            }),
            0);
}

TEST_F(Find, EntriesThatCannotBeLookedUpKeepTheirKind) {
  // Names readable, entries not searchable: only the kernel's listing tells the kinds.
  chmod(tree.Root().c_str(), 0755);
  tree.MkDirs("names/sub");
  tree.WriteFile("names/file", "12345");
  // Others may read this directory but not search it: they can list its names, while looking up an
  // entry fails.
  chmod(tree.HostPath("names").c_str(), 0744);
  tree.MapDrive('T');
  EXPECT_EQ(AsNobody([] {
              std::map<std::string, int> attributes =
                  AttributesOf(List("T:\\names\\*", rtl::faAnyFile, TFindDetail::NameAndKind));
              if (attributes["sub"] != rtl::faDirectory || attributes["file"] != rtl::faArchive)
                return 1;
              // A full listing cannot look the file up either, but must still list it.
              const std::vector<TSearchRec> full = List("T:\\names\\*", rtl::faAnyFile);
              const auto file = std::find_if(full.begin(), full.end(),
                                             [](const TSearchRec& e) { return e.Name == "file"; });
              if (file == full.end()) return 2;
              // The file holds five bytes, so a size of 0 shows that the lookup failed and that
              // the entry was listed from its name and kind.
              return file->Attr == rtl::faArchive && file->FullSize() == 0 ? 0 : 3;
            }),
            0);
}

// What counts is the host path of the directory listed, and of each entry it yields (see the
// fault-tree suite), with its terminator, never the pattern that the mask makes.
TEST_F(Find, TheLimitIsTheHostPathOfTheDirectoryNotThePatterns) {
  tree.WriteFile("only");
  tree.MapDrive('T');
  // Empty components collapse and keep the host path short, however long the pattern grows.
  const auto pattern = [](std::size_t length) {
    // "T:" and "*" take three characters, and backslashes fill up the rest, so the pattern has
    // exactly the requested length and still means the root.
    return "T:" + std::string(length - 3, '\\') + "*";
  };
  for (const std::size_t length : {rtl::MaxPathLength - 1, rtl::MaxPathLength + 100})
    EXPECT_EQ(NamesOf(List(pattern(length), rtl::faAnyFile)), (Names{"only"})) << length;
  TSearchRec entry;

  // A pattern that fits in the Windows form but not on the host, whose root is longer than "T:".
  std::string deep = "T:";
  while (deep.size() + 200 < rtl::MaxPathLength - 3) deep += "\\" + std::string(199, 'd');
  // Whatever length the loop reached, this ends at MaxPathLength - 3: a separator, the e's, and
  // two characters for the mask. Each component stays below 200 characters, so the length of the
  // whole path is what fails, not that of a name.
  deep += "\\" + std::string(rtl::MaxPathLength - 6 - deep.size(), 'e') + "\\*";
  ASSERT_LT(deep.size(), rtl::MaxPathLength);
  ASSERT_GT(tree.Root().size() + deep.size() - 2, rtl::MaxPathLength);
  // None of these directories exists, so the length has to be found out before the lookup could
  // report ENOENT.
  EXPECT_EQ(rtl::FindFirst(deep, rtl::faAnyFile, entry), ENAMETOOLONG);
  EXPECT_EQ(entry.FindHandle, nullptr);
}

TEST_F(Find, EndOfListingStaysTheEndAndClosingTwiceIsHarmless) {
  tree.WriteFile("one");
  tree.MapDrive('T');
  TSearchRec entry;
  ASSERT_EQ(rtl::FindFirst("T:\\*", rtl::faAnyFile, entry), 0);
  EXPECT_EQ(entry.Name, "one");
  EXPECT_NE(rtl::FindNext(entry), 0);
  EXPECT_NE(rtl::FindNext(entry), 0);
  // Reaching the end leaves the last entry's fields as they were.
  EXPECT_EQ(entry.Name, "one");
  rtl::FindClose(entry);
  rtl::FindClose(entry);
  // A closed record acts like one at its end, so a late FindNext fails without touching the
  // released listing.
  EXPECT_NE(rtl::FindNext(entry), 0);
}

TEST_F(Find, AListingKeepsTheMappingItStartedWith) {
  TFixtureTree other;
  for (const char* name : {"a1", "a2", "a3"}) tree.WriteFile(name);
  other.WriteFile("b1");
  tree.MapDrive('T');
  TSearchRec entry;
  ASSERT_EQ(rtl::FindFirst("T:\\*", rtl::faAnyFile, entry), 0);
  Names names{entry.Name};
  // The letter is moved to another tree after one of three entries was read. The other two must
  // still come from the first tree, while the new listing at the end sees b1.
  rtl::MapDrive('T', other.Root());
  while (rtl::FindNext(entry) == 0) names.push_back(entry.Name);
  rtl::FindClose(entry);
  EXPECT_EQ(Sorted(names), (Names{"a1", "a2", "a3"}));
  EXPECT_EQ(NamesOf(List("T:\\*", rtl::faAnyFile)), (Names{"b1"}));
}

}  // namespace
