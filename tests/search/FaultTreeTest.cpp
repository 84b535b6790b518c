// What a search does when the file system misbehaves: directories that cannot be read, entries
// that vanish or change their kind while they are walked, special files and links, paths beyond
// the host's limit, files that change size while they are read, files past 4 GiB, names that the
// Windows form does not expect, and a stop in the middle of a huge listing. Each case has one
// defined outcome: the search ends (no hang, no crash), reports no false hit and no wrong path, and
// goes on past the failure; and it leaves no descriptor open.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FixtureTree.h"
#include "OpenWatch.h"
#include "SearchFixture.h"
#include "SearchRecorder.h"
#include "rtl/MainThread.h"
#include "rtl/internal/Listing.h"
#include "search/ContentScan.h"
#include "search/KvnFind.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using search::TKvnFind;
using testing_support::MemoryTree;
using testing_support::TFixtureTree;
using testing_support::TSearchRecorder;
using Lines = std::vector<std::string>;

constexpr int64_t GiB = int64_t{1} << 30;
constexpr uid_t Nobody = 65534;

Lines Sorted(Lines lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::size_t CountEntries(const char* Directory) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(Directory), fs::directory_iterator()));
}

// What each open descriptor names, so that a descriptor left open shows what it was for.
Lines OpenDescriptors() {
  Lines names;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const fs::path target = fs::read_symlink(entry.path(), error);
    // The iterator's own descriptor is gone once it has been read.
    if (!error) names.push_back(target.string());
  }
  return Sorted(names);
}

bool StartsWith(const std::string& Text, const std::string& Start) {
  return Text.rfind(Start, 0) == 0;
}

// Removes everything below the open directory Directory, by descriptor, so that paths longer than
// the host's limit go too.
void RemoveBelow(int Directory) {
  DIR* listing = ::fdopendir(::dup(Directory));
  if (listing == nullptr) return;
  std::vector<std::pair<std::string, bool>> entries;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") entries.emplace_back(name, entry->d_type == DT_DIR);
  }
  ::closedir(listing);
  for (const auto& [name, directory] : entries) {
    if (directory) {
      const int below = ::openat(Directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (below >= 0) {
        RemoveBelow(below);
        ::close(below);
      }
    }
    ::unlinkat(Directory, name.c_str(), directory ? AT_REMOVEDIR : 0);
  }
}

// Empties a directory by descriptor when it goes, for trees deeper than the host lets a path name.
struct TRemovedBelow {
  std::string Top;
  ~TRemovedBelow() {
    const int top = ::open(Top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) return;
    RemoveBelow(top);
    ::close(top);
  }
};

// Waits until no thread but this one is left, so that a forked child inherits none (the ended
// workers of an earlier search are reclaimed while serving).
void SettleThreads() {
  while (CountEntries("/proc/self/task") > 1) rtl::ServeSynchronized(1ms);
  rtl::ServeSynchronized(1ms);
}

// Runs Body in a child process as the unprivileged user and returns what it printed, or nothing
// when the child failed. Root reads every file, so only another user meets a permission fault.
std::optional<std::string> AsNobody(const std::function<std::string()>& Body) {
  int channel[2];
  if (::pipe(channel) != 0) return std::nullopt;
  SettleThreads();
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::close(channel[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) ::_exit(2);
    rtl::SetMainThread();
    const std::string output = Body();
    // Reclaims the workers that Body released once they had ended, so that none is left unjoined.
    rtl::ServeSynchronized(0ms);
    const bool written =
        ::write(channel[1], output.data(), output.size()) == static_cast<ssize_t>(output.size());
    ::_exit(written ? 0 : 3);
  }
  ::close(channel[1]);
  std::string output;
  char block[4096];
  for (ssize_t n; (n = ::read(channel[0], block, sizeof block)) > 0;) output.append(block, n);
  ::close(channel[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return output;
}

std::string Joined(const Lines& Lines) {
  std::string text;
  for (const std::string& line : Lines) text += line + "\n";
  return text;
}

class FaultTree : public testing_support::TWalkedSearchFixture {
 protected:
  FaultTree() : TWalkedSearchFixture("*") {}

  // The first listing of the process opens what the host layer keeps for good (its watch on the
  // mount table), so one listing comes before the count.
  void SetUp() override {
    rtl::TSearchRec entry;
    if (rtl::FindFirst("T:\\*", rtl::faAnyFile, entry) == 0) rtl::FindClose(entry);
    descriptors = OpenDescriptors();
  }

  void TearDown() override {
    recorder.OnEvent = nullptr;
    EXPECT_TRUE(recorder.RunToEnd());
    // Until the worker thread has gone, what it keeps for its next listing may still be open.
    recorder.RunUntil([&] { return OpenDescriptors() == descriptors; }, std::chrono::seconds(2));
    EXPECT_EQ(OpenDescriptors(), descriptors) << "a descriptor was left open";
  }

  // One search to its end, which must be its completion.
  void Run(const std::string& Text = "", bool MatchCase = false) {
    find.SetContainingText(Text);
    find.SetCaseSensitive(MatchCase);
    StartSearch();
    ASSERT_TRUE(recorder.RunToEnd());
    ASSERT_EQ(recorder.Completions(), 1);
    ASSERT_EQ(recorder.Events.back(), "completed");
  }

  Lines descriptors;
};

TEST_P(FaultTree, UnreadableDirectoriesAreAnnouncedAndPassedOverByAnUnprivilegedUser) {
  tree.WriteFile("open/a.txt", "needle");
  tree.WriteFile("open/secret.txt", "needle");
  tree.WriteFile("locked/b.txt", "needle");
  tree.WriteFile("listonly/c.txt", "needle");
  tree.MkDirs("listonly/sub");
  tree.WriteFile("searchonly/d.txt", "needle");
  tree.WriteFile("after/z.txt", "needle");
  ASSERT_EQ(::chmod(tree.Root().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(tree.HostPath("open/secret.txt").c_str(), 0), 0);
  ASSERT_EQ(::chmod(tree.HostPath("locked").c_str(), 0), 0);
  ASSERT_EQ(::chmod(tree.HostPath("listonly").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(tree.HostPath("searchonly").c_str(), 0111), 0);

  const std::optional<std::string> output = AsNobody([] {
    // The child's own component. Its last worker has ended when the component goes.
    std::string printed;
    TKvnFind child(nullptr);
    TSearchRecorder events(child);
    child.SetDrives("T");
    child.SetFileMask("*");
    for (const char* text : {"", "needle"}) {
      child.SetContainingText(text);
      child.Start();
      if (!events.RunToEnd() || events.Completions() != 1) return std::string("no end\n");
      printed += Joined(Sorted(events.Entered())) + "found:\n" + Joined(Sorted(events.Found()));
      events.Events.clear();
    }
    while (!child.Thread()->Finished()) rtl::ServeSynchronized(1ms);
    return printed;
  });
  ASSERT_TRUE(output) << "the unprivileged search failed";
  // A directory that can be read but not searched lists its names; the size of its entries is
  // unknown, so none of them is searched for the text.
  const std::string entered = Joined({"T:", "T:\\after", "T:\\listonly", "T:\\listonly\\sub",
                                      "T:\\locked", "T:\\open", "T:\\searchonly"});
  const std::string everything = Joined(
      {"T:\\after", "T:\\after\\z.txt", "T:\\listonly", "T:\\listonly\\c.txt", "T:\\listonly\\sub",
       "T:\\locked", "T:\\open", "T:\\open\\a.txt", "T:\\open\\secret.txt", "T:\\searchonly"});
  const std::string readable = Joined({"T:\\after\\z.txt", "T:\\open\\a.txt"});
  EXPECT_EQ(*output, entered + "found:\n" + everything + entered + "found:\n" + readable);
}

TEST_P(FaultTree, EntriesThatVanishOrChangeKindMidWalkYieldNothingAndTheWalkGoesOn) {
  for (const char* text : {"", "needle"}) {
    SCOPED_TRACE(std::string("text '") + text + "'");
    const std::string run = text[0] == '\0' ? "names/" : "texts/";
    for (const char* child : {"c1", "c2", "c3", "c4"}) {
      tree.WriteFile(run + "mid/" + child + "/x.txt", "needle");
      tree.MkDirs(run + "mid/" + child + "/sub");
    }
    for (int i = 0; i < 20; ++i) tree.WriteFile(run + "files/f" + std::to_string(i), "needle");
    tree.WriteFile(run + "after/z.txt", "needle");
    tree.MapDrive('T', run);

    // The first child of mid entered is kept; of the others, still in the listing of mid, one is
    // removed, one becomes a file and one a FIFO. The first hit in files removes all the others.
    std::string kept, firstFile;
    recorder.OnEvent = [&](const std::string& event) {
      if (kept.empty() && StartsWith(event, "enter T:\\mid\\")) {
        kept = event.substr(std::string("enter T:\\mid\\").size());
        std::vector<std::string> others;
        for (const char* child : {"c1", "c2", "c3", "c4"})
          if (child != kept) others.push_back(run + "mid/" + child);
        for (const std::string& other : others) fs::remove_all(tree.HostPath(other));
        tree.WriteFile(others[1], "needle");
        tree.Fifo(others[2]);
      }
      if (firstFile.empty() && StartsWith(event, "found T:\\files\\")) {
        firstFile = event.substr(std::string("found T:\\files\\").size());
        for (int i = 0; i < 20; ++i)
          if ("f" + std::to_string(i) != firstFile)
            fs::remove(tree.HostPath(run + "files/f" + std::to_string(i)));
      }
    };
    Run(text);
    ASSERT_FALSE(kept.empty());
    ASSERT_FALSE(firstFile.empty());
    EXPECT_EQ(Sorted(recorder.Entered()),
              Sorted({"T:", "T:\\after", "T:\\files", "T:\\mid", "T:\\mid\\c1", "T:\\mid\\c2",
                      "T:\\mid\\c3", "T:\\mid\\c4", "T:\\mid\\" + kept + "\\sub"}));
    Lines found = {"T:\\after\\z.txt", "T:\\files\\" + firstFile, "T:\\mid\\" + kept + "\\x.txt"};
    if (text[0] == '\0') {
      for (const char* entry : {"T:\\after", "T:\\files", "T:\\mid", "T:\\mid\\c1", "T:\\mid\\c2",
                                "T:\\mid\\c3", "T:\\mid\\c4"})
        found.push_back(entry);
      found.push_back("T:\\mid\\" + kept + "\\sub");
    }
    EXPECT_EQ(Sorted(recorder.Found()), Sorted(found));
  }
}

// A directory that the walk has listed may be replaced by a link before the walk gets there, or
// a directory above the one that it lists next. Such a link resolves within the drive, as a link
// in a typed path does, so nothing outside the drive may be listed, searched or reported.
TEST_P(FaultTree, ADirectoryReplacedByALinkMidWalkNeverLeadsOutsideTheDrive) {
  TFixtureTree outside;
  outside.WriteFile("escaped.txt", "needle");
  outside.WriteFile("b/escaped.txt", "needle");
  const struct {
    const char* what;
    const char* top;
    // The announcement of the first directory that starts with this...
    const char* trigger;
    // ...has the handler replace these directories below the top by links to the outside.
    std::function<Lines(const std::string& Event)> swapped;
  } cases[] = {
      {"siblings that the walk enters next", "last", "enter T:\\last\\",
       [](const std::string& event) {
         Lines others;
         for (const std::string child : {"c1", "c2", "c3"})
           if (event != "enter T:\\last\\" + child) others.push_back(child);
         return others;
       }},
      {"a directory above the one the walk lists next", "above", "enter T:\\above\\a\\b",
       [](const std::string&) { return Lines{"a"}; }},
  };
  for (const auto& c : cases) {
    for (const char* text : {"needle", ""}) {
      SCOPED_TRACE(std::string(c.what) + ", text '" + text + "'");
      const std::string run = std::string(text[0] == '\0' ? "names/" : "texts/") + c.top;
      for (const char* child : {"c1", "c2", "c3"}) tree.WriteFile(run + "/" + child + "/x.txt");
      tree.WriteFile(run + "/a/b/x.txt");
      tree.MapDrive('T', text[0] == '\0' ? "names" : "texts");
      bool swapped = false;
      recorder.OnEvent = [&](const std::string& event) {
        if (swapped || !StartsWith(event, c.trigger)) return;
        swapped = true;
        for (const std::string& name : c.swapped(event)) {
          const std::string host = tree.HostPath(run + "/" + name);
          fs::rename(host, host + "-moved");
          fs::create_symlink(outside.Root(), host);
        }
      };
      Run(text);
      ASSERT_TRUE(swapped);
      for (const std::string& line : recorder.Events)
        EXPECT_EQ(line.find("escaped"), std::string::npos) << line;
    }
  }
}

TEST_P(FaultTree, SpecialFilesAndLinksAreNeverOpenedOrEnteredAndNothingHangs) {
  tree.WriteFile("plain.txt", "needle");
  tree.Fifo("pipe.txt");
  tree.Socket("sock.txt");
  Lines special = {"pipe.txt", "sock.txt"};
  // Device nodes need the right to make them, which CI's root has; elsewhere they are left out.
  if (::mknod(tree.HostPath("null.txt").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
    special.push_back("null.txt");
  if (::mknod(tree.HostPath("loop.txt").c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0)
    special.push_back("loop.txt");
  const struct {
    const char* name;
    const char* target;
  } links[] = {
      {"zero.txt", "/dev/zero"},
      {"random.txt", "/dev/urandom"},
      {"fifo-link.txt", "pipe.txt"},
      {"devices", "/dev"},
      {"root", "/"},
      {"here", "."},
      {"up", ".."},
      {"self.txt", "self.txt"},
      {"dangling.txt", "nowhere"},
      {"plain-link.txt", "plain.txt"},
  };
  for (const auto& link : links) {
    tree.Symlink(link.target, link.name);
    special.push_back(link.name);
  }

  Run("needle");
  EXPECT_EQ(recorder.Found(), Lines{"T:\\plain.txt"});
  EXPECT_EQ(recorder.Entered(), Lines{"T:"});
  Run();
  Lines everything = {"T:\\plain.txt"};
  for (const std::string& name : special) everything.push_back("T:\\" + name);
  EXPECT_EQ(Sorted(recorder.Found()), Sorted(everything));
  EXPECT_EQ(recorder.Entered(), Lines{"T:"});
}

TEST_P(FaultTree, APathBeyondTheHostsLimitEndsTheDescentThereAndTheWalkGoesOn) {
  // Levels of 255-character names, each holding f.txt, until the path is far past the limit; made
  // and removed by descriptor, since the host refuses such paths.
  constexpr int Levels = 18;
  tree.WriteFile("after/z.txt", "needle");
  tree.MkDirs("deep");
  const TRemovedBelow removeDeep{tree.HostPath("deep")};
  std::string windows = "T:\\deep", host = tree.HostPath("deep");
  Lines fitting;
  int directory = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  for (int level = 1; level <= Levels; ++level) {
    const std::string name(255, static_cast<char>('a' + level));
    ASSERT_EQ(::mkdirat(directory, name.c_str(), 0755), 0);
    const int below = ::openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(directory);
    directory = below;
    ASSERT_GE(directory, 0);
    const int file = ::openat(directory, "f.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, "needle", 6), 6);
    ::close(file);
    windows += "\\" + name;
    host += "/" + name;
    // A file is found exactly when its host path, with its terminator, fits the host's limit.
    if (host.size() + std::string("/f.txt").size() + 1 <= rtl::MaxPathLength)
      fitting.push_back(windows + "\\f.txt");
  }
  ::close(directory);
  ASSERT_GT(host.size(), rtl::MaxPathLength);
  ASSERT_GE(fitting.size(), 10u);
  ASSERT_LT(fitting.size(), static_cast<std::size_t>(Levels));

  Lines expected = fitting;
  expected.push_back("T:\\after\\z.txt");
  find.SetFileMask("*.txt");
  for (const char* text : {"", "needle"}) {
    SCOPED_TRACE(std::string("text '") + text + "'");
    Run(text);
    EXPECT_EQ(Sorted(recorder.Found()), Sorted(expected));
  }
}

// Near the limit, what decides is each entry's own host path with its terminator, not the pattern
// that the mask makes: a directory of exactly 4 089 bytes holds a.txt, whose path just fits, and
// ab.txt, whose path does not. Whether the mask is short ("*") or long, only a.txt is found.
TEST_P(FaultTree, TheLimitIsOnEachEntrysOwnPathWhateverTheMask) {
  constexpr std::size_t last = 4089;
  std::string windows = "T:", host = tree.Root();
  int directory = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  const auto descend = [&](const std::string& Name) {
    ASSERT_EQ(::mkdirat(directory, Name.c_str(), 0755), 0);
    const int below = ::openat(directory, Name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(directory);
    directory = below;
    windows += "\\" + Name;
    host += "/" + Name;
  };
  const TRemovedBelow removeDeep{tree.Root()};
  while (host.size() + 1 + 255 + 1 + 16 < last) descend(std::string(255, 'n'));
  descend(std::string(last - host.size() - 1, 'l'));
  ASSERT_EQ(host.size(), last);
  for (const char* name : {"a.txt", "ab.txt"}) {
    const int file = ::openat(directory, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
  }
  ::close(directory);
  for (const char* mask : {"*", "*.txt", "a*.txt*"}) {
    SCOPED_TRACE(std::string("mask ") + mask);
    find.SetFileMask(mask);
    Run();
    Lines files;
    for (const std::string& found : recorder.Found())
      if (found.ends_with(".txt")) files.push_back(found);
    EXPECT_EQ(files, Lines{windows + "\\a.txt"});
  }
}

TEST_P(FaultTree, FilesThatGrowOrShrinkWhileSearchedNeverGiveAFalseHitAndEverySearchEnds) {
  // One file grows without end and is cut back now and then, always keeping the text at its
  // start; another, which never holds the text, is emptied and written again and again.
  const std::string filler(1 << 20, '.');
  tree.WriteFile("stable.txt", "needle");
  tree.WriteFile("grow.txt", "needle" + filler);
  tree.WriteFile("shrink.txt", filler);
  std::atomic<bool> done{false};
  std::thread changer([&] {
    const int grow = ::open(tree.HostPath("grow.txt").c_str(), O_WRONLY | O_CLOEXEC);
    const int shrink = ::open(tree.HostPath("shrink.txt").c_str(), O_WRONLY | O_CLOEXEC);
    for (off_t end = 6 + filler.size(); !done.load(std::memory_order_relaxed);) {
      if (::pwrite(grow, filler.data(), 64 * 1024, end) > 0) end += 64 * 1024;
      if (end > 64 << 20 && ::ftruncate(grow, 6 + filler.size()) == 0) end = 6 + filler.size();
      if (::ftruncate(shrink, 0) == 0)
        static_cast<void>(::pwrite(shrink, filler.data(), filler.size(), 0));
    }
    ::close(grow);
    ::close(shrink);
  });
  for (int search = 0; search < 20; ++search) {
    Run("needle");
    EXPECT_EQ(Sorted(recorder.Found()), Lines({"T:\\grow.txt", "T:\\stable.txt"}));
  }
  done = true;
  changer.join();
}

// The listing records the low 32 bits of the size, under 64 KiB here; the search reads the
// whole file, and finds the text past 4 GiB where it straddles the end of a chunk.
TEST_P(FaultTree, AFilePast4GiBIsSearchedBeyondItsLowSize) {
  const std::string text = "#4GiB#marker";
  const auto length = static_cast<int64_t>(text.size());
  const int64_t chunkLength = search::TChunkPlan::ChunkLength(length);
  const int64_t stride = chunkLength - length;
  const int64_t chunk = (4 * GiB + stride - 1) / stride * stride;  // the first past 4 GiB
  const auto big = MemoryTree();
  big->MapDrive('U');
  find.SetDrives("U");
  const int fd = ::open(big->HostPath("big").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const bool written = ::ftruncate(fd, chunk + chunkLength + 1000) == 0 &&
                       ::pwrite(fd, text.data(), text.size(), chunk + chunkLength - length / 2) ==
                           static_cast<ssize_t>(text.size());
  struct stat info {};
  ::fstat(fd, &info);
  ::close(fd);
  if (!written || info.st_blocks * 512 > 64 << 20)
    GTEST_SKIP() << "the file system keeps no sparse file past 4 GiB";
  Run(text, true);
  EXPECT_EQ(recorder.Found(), Lines{"U:\\big"});
}

TEST_P(FaultTree, OddNamesAreReportedAndOpenedExactlyAsTheHostSpellsThem) {
  const Lines files = {"c:d.txt",
                       "C:",
                       "x:",
                       "line\nbreak.txt",
                       "\xff\xfe.txt",
                       "\xc3\x28.txt",
                       " lead.txt",
                       "trail.txt ",
                       "...",
                       "-dash.txt",
                       "star*and?.txt",
                       std::string(251, 'L') + ".txt",
                       "d:/inner.txt",
                       "new\nline/inner.txt",
                       "a*b/inner.txt",
                       "back/slash.txt"};
  for (const std::string& file : files) tree.WriteFile(file, "needle");
  // The Windows form cannot carry a backslash in a name, so this one is passed over.
  tree.WriteFile("back\\slash.txt", "needle");
  Lines hits, entries = {"T:\\d:", "T:\\new\nline", "T:\\a*b", "T:\\back"};
  for (std::string file : files) {
    std::replace(file.begin(), file.end(), '/', '\\');
    hits.push_back("T:\\" + file);
  }
  entries.insert(entries.end(), hits.begin(), hits.end());

  Run("needle");
  EXPECT_EQ(Sorted(recorder.Found()), Sorted(hits));
  Run();
  EXPECT_EQ(Sorted(recorder.Found()), Sorted(entries));
}

// A stop asked for from a handler in the middle of a directory of 100 000 files opens no further
// file. The proof is the files that the content search opens, as the kernel reports them (each
// file holds the text, so each one opened is also reported): exactly those reported before the
// stop, and none after it.
TEST_P(FaultTree, AStopInAHundredThousandEntryDirectoryOpensNoFurtherFile) {
  constexpr int Entries = 100000, StopAfter = 500;
  const auto big = MemoryTree();
  big->MkDirs("many");
  const int directory = ::open(big->HostPath("many").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  for (int i = 0; i < Entries; ++i) {
    const std::string name = "f" + std::to_string(i);
    const int file = ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, "needle", 6), 6);
    ::close(file);
  }
  ::close(directory);
  big->MapDrive('U');
  find.SetDrives("U");
  find.Directories().Add("many");

  testing_support::TOpenWatch watch(big->HostPath("many"));
  const auto filesOpened = [&] { return static_cast<int>(watch.Opened().size()); };

  int openedBeforeStop = -1;
  recorder.OnEvent = [&](const std::string& event) {
    if (StartsWith(event, "found") && recorder.Found().size() == StopAfter) {
      openedBeforeStop = filesOpened();
      find.Stop();
    }
  };
  find.SetContainingText("needle");
  find.Start();
  ASSERT_TRUE(recorder.RunToEnd());
  const int openedAfterStop = filesOpened();

  ASSERT_FALSE(watch.Overflowed());
  EXPECT_EQ(openedBeforeStop, StopAfter);
  EXPECT_EQ(openedAfterStop, 0);
  EXPECT_EQ(recorder.Found().size(), static_cast<std::size_t>(StopAfter));
  EXPECT_EQ(recorder.Completions(), 0);
}

INSTANTIATE_TEST_SUITE_P(Walks, FaultTree, testing_support::BothWalks(), testing_support::WalkName);

}  // namespace
