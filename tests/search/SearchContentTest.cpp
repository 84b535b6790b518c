// Searching file contents: which files a search with a text reports, read through the real reader
// and, end to end, through a TKvnFind over a fixture tree mapped as drive T.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FixtureTree.h"
#include "OpenWatch.h"
#include "SearchFixture.h"
#include "SearchRecorder.h"
#include "ThreadNiceLevels.h"
#include "rtl/Drives.h"
#include "rtl/MainThread.h"
#include "rtl/Thread.h"
#include "rtl/internal/FileBatch.h"
#include "rtl/internal/FileReader.h"
#include "rtl/internal/Listing.h"
#include "rtl/internal/SharedWork.h"
#include "rtl/internal/Tuning.h"
#include "rtl/linux/LaneThread.h"
#include "rtl/linux/ProcessorShare.h"
#include "rtl/posix/Listers.h"
#include "search/ContentScan.h"
#include "search/ContentSource.h"
#include "search/FileContent.h"
#include "search/KvnFind.h"

namespace {

using search::TKvnFind;
using testing_support::MemoryTree;
using testing_support::TFixtureTree;
using testing_support::TOpenWatch;
using testing_support::TSearchRecorder;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

constexpr int64_t KiB = 1024;
constexpr int64_t MiB = 1024 * KiB;
constexpr int64_t GiB = int64_t{1} << 30;

Lines Sorted(Lines lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Filler that holds none of the texts searched for.
std::string Filler(std::size_t length) {
  return std::string(length, '.');
}

std::string WithTextAt(std::size_t size, std::size_t offset, const std::string& text) {
  std::string content = Filler(size);
  content.replace(offset, text.size(), text);
  return content;
}

// A sparse file of Size bytes holding Text at Offset; false when the file system cannot keep it
// sparse (the caller skips then).
bool WriteSparse(const std::string& path, int64_t Size, int64_t Offset, const std::string& Text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat info {};
  const bool written =
      ::ftruncate(fd, Size) == 0 &&
      ::pwrite(fd, Text.data(), Text.size(), Offset) == static_cast<ssize_t>(Text.size()) &&
      ::fstat(fd, &info) == 0;
  ::close(fd);
  const bool sparse = written && info.st_size == Size && info.st_blocks * 512 < 64 * 1024 * KiB;
  if (!sparse) ::unlink(path.c_str());
  return sparse;
}

// Root opens every file, so the search runs meanwhile with the rights of the unprivileged user. The
// change holds for every thread of the process, the worker's too, and root's rights come back.
class TAsNobody {
 public:
  TAsNobody() : FDropped(::geteuid() == 0 && ::setegid(65534) == 0 && ::seteuid(65534) == 0) {}
  ~TAsNobody() {
    if (FDropped && (::seteuid(0) != 0 || ::setegid(0) != 0)) std::abort();
  }
  TAsNobody(const TAsNobody&) = delete;
  TAsNobody& operator=(const TAsNobody&) = delete;
  bool Unprivileged() const { return ::geteuid() != 0; }

 private:
  bool FDropped;
};

class ContentSearch : public testing_support::TWalkedSearchFixture {
 protected:
  ContentSearch() : TWalkedSearchFixture("*") {}

  Lines Found(const std::string& text, bool matchCase) {
    find.SetContainingText(text);
    find.SetCaseSensitive(matchCase);
    StartSearch();
    EXPECT_TRUE(recorder.RunToEnd());
    EXPECT_EQ(recorder.Completions(), 1);
    return Sorted(recorder.Found());
  }
};

TEST_P(ContentSearch, ReportsEachFileThatHoldsTheTextOnce) {
  tree.WriteFile("plain.txt", "the quick brown fox");
  tree.WriteFile("caps.txt", "THE QUICK BROWN FOX");
  tree.WriteFile("mixed.txt", "tHe QuIcK bRoWn FoX");
  tree.WriteFile("many.txt", "fox, fox, fox and another fox");
  tree.WriteFile("exact.txt", "fox");
  tree.WriteFile("short.txt", "fo");
  tree.WriteFile("binary.bin", std::string("\0\xFF"
                                           "fox\0",
                                           6));
  tree.WriteFile("sub/deep.txt", "a fox below");
  tree.WriteFile("small-accent.txt", "caf\xE9 au lait");
  tree.WriteFile("capital-accent.txt", "CAF\xC9 AU LAIT");
  const Lines anyCaseFox = {"T:\\binary.bin", "T:\\caps.txt",  "T:\\exact.txt",    "T:\\many.txt",
                            "T:\\mixed.txt",  "T:\\plain.txt", "T:\\sub\\deep.txt"};
  const struct {
    std::string text;
    bool matchCase;
    Lines expected;
  } cases[] = {
      {"fox", false, anyCaseFox},
      {"FoX", false, anyCaseFox},
      {"fox",
       true,
       {"T:\\binary.bin", "T:\\exact.txt", "T:\\many.txt", "T:\\plain.txt", "T:\\sub\\deep.txt"}},
      {"FOX", true, {"T:\\caps.txt"}},
      {"quick brown", false, {"T:\\caps.txt", "T:\\mixed.txt", "T:\\plain.txt"}},
      {"caf\xE9", false, {"T:\\small-accent.txt"}},
      {"CAF\xC9", false, {"T:\\capital-accent.txt"}},
      {"caf\xC9", true, {}},
      {"nowhere", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.text + "', match case " + std::to_string(c.matchCase));
    EXPECT_EQ(Found(c.text, c.matchCase), Sorted(c.expected));
  }
}

TEST_P(ContentSearch, FindsAnOccurrenceOnEitherSideOfAChunkBoundary) {
  // Chunks of a 7-byte text: [0, 32767), [32760, 65527), [65520, 98287), ...
  const std::string text = "needle!";
  const std::size_t offsets[] = {0, 32759, 32760, 32761, 32763, 32766, 65524, 99993};
  Lines expected;
  for (const std::size_t offset : offsets) {
    const std::string name = "at" + std::to_string(offset);
    tree.WriteFile(name, WithTextAt(100000, offset, "NEEDLE!"));
    expected.push_back("T:\\" + name);
  }
  // Two halves of the text on either side of the first boundary, one byte apart.
  tree.WriteFile("split", WithTextAt(100000, 32762, "NEED.LE!"));
  EXPECT_EQ(Found(text, false), Sorted(expected));
  EXPECT_EQ(Found("NEEDLE!", true), Sorted(expected));
}

TEST_P(ContentSearch, TextsOfAChunkAndLongerAreFound) {
  std::string text;
  for (int i = 0; text.size() < 40000; ++i) text += "word" + std::to_string(i) + " ";
  std::string upper = text;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
  std::string almost = text;
  almost.back() = '#';
  const std::string nearlyChunk = text.substr(0, 32766);
  tree.WriteFile("long", WithTextAt(150000, 70000, text));
  tree.WriteFile("long-upper", WithTextAt(150000, 100000, upper));
  tree.WriteFile("long-almost", WithTextAt(150000, 70000, almost));
  tree.WriteFile("nearly-chunk", WithTextAt(200000, 150000, nearlyChunk));
  EXPECT_EQ(Found(text, true), Lines({"T:\\long"}));
  EXPECT_EQ(Found(text, false), Lines({"T:\\long", "T:\\long-upper"}));
  EXPECT_EQ(Found(nearlyChunk, true), Lines({"T:\\long", "T:\\long-almost", "T:\\nearly-chunk"}));
}

TEST_P(ContentSearch, AFoundFileCarriesTheSameDetailsAsInANameSearch) {
  tree.WriteFile("writable.txt", "a marker in a file");
  tree.WriteFile("read-only.txt", std::string(70000, '.') + "marker");
  ASSERT_EQ(::chmod(tree.HostPath("read-only.txt").c_str(), 0444), 0);
  const timespec times[2] = {{1234567890, 0}, {1234567890, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, tree.HostPath("read-only.txt").c_str(), times, 0), 0);
  std::vector<rtl::TSearchRec> records;
  find.SetOnFileFound([&](rtl::TObject*, std::string, rtl::TSearchRec info) {
    records.push_back(std::move(info));
  });
  const auto search = [&](const std::string& text) {
    records.clear();
    Found(text, true);
    std::sort(records.begin(), records.end(),
              [](const rtl::TSearchRec& a, const rtl::TSearchRec& b) { return a.Name < b.Name; });
    return records;
  };
  const std::vector<rtl::TSearchRec> byName = search("");
  const std::vector<rtl::TSearchRec> byContent = search("marker");
  ASSERT_EQ(byName.size(), 2u);
  ASSERT_EQ(byContent.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(byName[i].Name);
    EXPECT_EQ(byContent[i].Name, byName[i].Name);
    EXPECT_EQ(byContent[i].Size, byName[i].Size);
    EXPECT_EQ(byContent[i].FullSize(), byName[i].FullSize());
    EXPECT_EQ(byContent[i].Time, byName[i].Time);
    EXPECT_EQ(byContent[i].Attr, byName[i].Attr);
  }
  EXPECT_EQ(byContent[0].Size, 70006);
  EXPECT_NE(byContent[0].Attr & rtl::faReadOnly, 0);
  EXPECT_EQ(byContent[1].Attr & rtl::faReadOnly, 0);
}

TEST_P(ContentSearch, OnlyRegularFilesAreSearchedAndNothingHangs) {
  tree.WriteFile("real.txt", "marker");
  tree.Fifo("pipe");
  tree.Socket("sock");
  tree.Symlink("real.txt", "link.txt");
  tree.Symlink("pipe", "link-to-pipe");
  tree.Symlink("gone.txt", "dangling");
  EXPECT_EQ(Found("marker", false), Lines({"T:\\real.txt"}));
}

// As a daemon holds its control pipe: open for writing, with data waiting in it.
TEST_P(ContentSearch, AFifoWithAWriterIsNeitherWaitedForNorReadFrom) {
  tree.WriteFile("real.txt", "marker");
  tree.Fifo("pipe");
  const int pipe = ::open(tree.HostPath("pipe").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(pipe, 0);
  const std::string waiting = "marker, for the pipe's own reader";
  ASSERT_EQ(::write(pipe, waiting.data(), waiting.size()), static_cast<ssize_t>(waiting.size()));
  // Should the search wait on the pipe after all, this ends the wait and the test fails.
  std::atomic<bool> searched{false};
  bool gaveUp = false;
  std::thread watchdog([&] {
    for (int i = 0; i < 1000 && !searched; ++i) std::this_thread::sleep_for(10ms);
    gaveUp = !searched;
    if (gaveUp) ::close(pipe);
  });
  const Lines found = Found("marker", false);
  searched = true;
  watchdog.join();
  ASSERT_FALSE(gaveUp) << "the search waited on the pipe";
  EXPECT_EQ(found, Lines({"T:\\real.txt"}));
  std::string left(waiting.size() + 1, '\0');
  EXPECT_EQ(::read(pipe, left.data(), left.size()), static_cast<ssize_t>(waiting.size()));
  ::close(pipe);
}

// Another program swaps listed files for FIFOs that it holds open, between the listing and the
// reading (here from the first hit's handler, while the worker waits).
TEST_P(ContentSearch, FilesSwappedForFifosWithAWriterAfterTheListingAreNotWaitedFor) {
  for (int i = 0; i < 6; ++i) tree.WriteFile("dir/f" + std::to_string(i) + ".txt", "needle");
  std::vector<int> writers;
  recorder.OnEvent = [&](const std::string& event) {
    if (event.rfind("found", 0) != 0 || !writers.empty()) return;
    for (int i = 0; i < 6; ++i) {
      const std::string file = "f" + std::to_string(i) + ".txt";
      if (event == "found T:\\dir\\" + file) continue;
      const std::string name = "dir/" + file;
      std::filesystem::remove(tree.HostPath(name));
      tree.Fifo(name);
      writers.push_back(::open(tree.HostPath(name).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    }
  };
  find.SetContainingText("needle");
  StartSearch();
  const bool ended = recorder.RunToEnd(20s);
  // Closing the writers ends any wait that the search is still in.
  for (const int writer : writers) ::close(writer);
  ASSERT_TRUE(ended) << "the search waited on a FIFO";
  EXPECT_EQ(writers.size(), 5u);
  EXPECT_EQ(recorder.Found().size(), 1u);
}

// A FIFO that takes a listed file's place, with a writer waiting in its open for a reader (as
// `echo DATA > fifo` does): the search opens none of them, so every writer waits on, and its data
// reaches the pipe's own reader whole, without a broken pipe.
TEST_P(ContentSearch, FilesSwappedForFifosLeaveTheWritersWaitingInTheirOpen) {
  const auto before = ::signal(SIGPIPE, SIG_IGN);
  for (int i = 0; i < 6; ++i) tree.WriteFile("dir/f" + std::to_string(i) + ".txt", "needle");
  struct TWriter {
    std::string Path;
    std::atomic<bool> Opened{false};
    std::atomic<ssize_t> Written{0};
    std::thread Thread;
  };
  std::vector<std::unique_ptr<TWriter>> writers;
  recorder.OnEvent = [&](const std::string& event) {
    if (event.rfind("found", 0) != 0 || !writers.empty()) return;
    for (int i = 0; i < 6; ++i) {
      const std::string file = "f" + std::to_string(i) + ".txt";
      if (event == "found T:\\dir\\" + file) continue;
      std::filesystem::remove(tree.HostPath("dir/" + file));
      tree.Fifo("dir/" + file);
      auto& writer = *writers.emplace_back(std::make_unique<TWriter>());
      writer.Path = tree.HostPath("dir/" + file);
      writer.Thread = std::thread([&writer] {
        const int pipe = ::open(writer.Path.c_str(), O_WRONLY | O_CLOEXEC);
        writer.Opened = true;
        writer.Written = ::write(pipe, "DATA", 4);
        ::close(pipe);
      });
    }
  };
  find.SetContainingText("needle");
  StartSearch();
  EXPECT_TRUE(recorder.RunToEnd());
  ASSERT_EQ(writers.size(), 5u);
  for (const auto& writer : writers) {
    EXPECT_FALSE(writer->Opened) << writer->Path << ": its writer was let go by the search";
    // Not waiting in the open: a writer let go before would never come again.
    const int reader = ::open(writer->Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    pollfd ready{reader, POLLIN, 0};
    ::poll(&ready, 1, 10000);
    std::string data(8, '\0');
    const ssize_t got = ::read(reader, data.data(), data.size());
    ::close(reader);
    writer->Thread.join();
    EXPECT_EQ(writer->Written, 4) << writer->Path;
    EXPECT_EQ(data.substr(0, got > 0 ? static_cast<std::size_t>(got) : 0), "DATA") << writer->Path;
  }
  EXPECT_EQ(recorder.Found().size(), 1u);
  ::signal(SIGPIPE, before);
}

TEST_P(ContentSearch, APausedSearchOpensNoFileUntilItIsResumed) {
  for (int i = 0; i < 8; ++i) tree.WriteFile("dir/f" + std::to_string(i) + ".txt", "needle");
  TOpenWatch watch(tree.HostPath("dir"));
  find.SetContainingText("needle");
  // Paused from the first hit's handler, and again, once resumed, from the first hit after it.
  // What was opened before is forgotten there, while the worker waits for the handler.
  int pauses = 0;
  recorder.OnEvent = [&](const std::string& event) {
    if (event.rfind("found", 0) == 0 && pauses < 2) {
      watch.Opened();
      ++pauses;
      find.Pause();
    }
  };
  StartSearch();
  for (int pause = 1; pause <= 2; ++pause) {
    ASSERT_TRUE(recorder.RunUntil([&] { return pauses == pause; }));
    recorder.ServeFor(100ms);
    EXPECT_EQ(watch.Opened(), Lines()) << "while paused after hit " << pause;
    find.Resume();
  }
  ASSERT_TRUE(recorder.RunToEnd());
  EXPECT_EQ(recorder.Found().size(), 8u);
}

// What the mechanisms that read ahead of the worker must heed.
class ContentReadAhead : public testing_support::TSearchFixture {
 protected:
  ContentReadAhead() : TSearchFixture("*", testing_support::AllMechanisms()) {}
};

// What the worker read ahead before a pause answers for the files as they were then; after the
// pause they are read again. The pause comes while the worker reads a long file that heads a
// batch; the files behind it, fetched with the text, lose it during the pause.
TEST_F(ContentReadAhead, FilesChangedDuringAPauseAreSearchedAsTheyAreAfterIt) {
  const auto memory = MemoryTree();
  memory->MapDrive('U');
  find.SetDrives("U");
  find.Directories().Add("a");
  find.Directories().Add("b");
  // After this many files without the text the worker reads a whole batch ahead.
  for (int i = 0; i < 64; ++i) memory->WriteFile("a/f" + std::to_string(i), "none");
  for (std::size_t i = 0; i < rtl::TFileBatch::Capacity; ++i)
    memory->WriteFile("b/f" + std::to_string(i), "needle");
  // The file that the listing gives first becomes the long one.
  std::string head;
  rtl::TSearchRec entry;
  for (int error = rtl::FindFirst("U:\\b\\*", rtl::faAnyFile, entry); error == 0 && head.empty();
       error = rtl::FindNext(entry))
    if (entry.Name != "." && entry.Name != "..") head = entry.Name;
  rtl::FindClose(entry);
  ASSERT_FALSE(head.empty());
  if (!WriteSparse(memory->HostPath("b/" + head), 64 * GiB, 0, "none"))
    GTEST_SKIP() << "the file system keeps no sparse files";
  TOpenWatch watch(memory->HostPath("b"));
  find.SetContainingText("needle");
  find.SetCaseSensitive(true);
  find.Start();
  // The batch opens every file of b; the reader then opens the long one again.
  std::size_t opened = 0;
  ASSERT_TRUE(recorder.RunUntil([&] {
    opened += watch.Opened().size();
    return opened > rtl::TFileBatch::Capacity;
  }));
  find.Pause();
  recorder.ServeFor(50ms);
  // Every file of b loses the text; the long one is cut short too, so that its reading ends soon.
  for (std::size_t i = 0; i < rtl::TFileBatch::Capacity; ++i)
    memory->WriteFile("b/f" + std::to_string(i), "none");
  find.Resume();
  ASSERT_TRUE(recorder.RunToEnd());
  EXPECT_FALSE(watch.Overflowed());
  EXPECT_EQ(recorder.Found(), Lines());
  EXPECT_EQ(recorder.Completions(), 1);
}

TEST_P(ContentSearch, AFileThatCannotBeOpenedIsNeverReported) {
  tree.WriteFile("open.txt", "secret");
  tree.WriteFile("closed.txt", "secret");
  ASSERT_EQ(::chmod(tree.Root().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(tree.HostPath("open.txt").c_str(), 0644), 0);
  ASSERT_EQ(::chmod(tree.HostPath("closed.txt").c_str(), 0), 0);
  const TAsNobody nobody;
  ASSERT_TRUE(nobody.Unprivileged());
  EXPECT_EQ(Found("secret", true), Lines({"T:\\open.txt"}));
}

// The kernel's own files report 0 bytes and read as text; the size decides, as it does for every
// file, whether it is searched at all.
TEST_P(ContentSearch, AFileWhoseSizeIsBelowTheTextsIsNotSearchedWhateverReadingItGives) {
  const std::string kernel = "/proc/sys/kernel";
  struct stat info {};
  if (::stat((kernel + "/ostype").c_str(), &info) != 0 || info.st_size != 0)
    GTEST_SKIP() << "no kernel files here that report 0 bytes";
  rtl::MapDrive('P', kernel);
  find.SetDrives("P");
  find.SetFileMask("ostype");
  EXPECT_EQ(Found("Linux", true), Lines{});
  rtl::UnmapDrive('P');
}

TEST_P(ContentSearch, FilesOf2GiBAndMoreAreSearchedWhole) {
  const struct {
    const char* name;
    int64_t size;
    int64_t offset;
  } files[] = {
      {"low-half-negative", 2 * GiB + 10, 100},
      {"beyond-size-mod-4GiB", 4 * GiB + 1000, 2000},
      {"past-4GiB", 4 * GiB + 64 * KiB, 4 * GiB + 100},
  };
  const auto big = MemoryTree();
  big->MapDrive('U');
  find.SetDrives("U");
  Lines expected;
  for (const auto& f : files) {
    if (!WriteSparse(big->HostPath(f.name), f.size, f.offset, "big-marker"))
      GTEST_SKIP() << "the file system keeps no sparse files of " << f.size << " bytes";
    expected.push_back(std::string("U:\\") + f.name);
  }
  EXPECT_EQ(Found("big-marker", true), Sorted(expected));
}

TEST_P(ContentSearch, AStopEndsTheSearchAndTheNextStartRunsAlone) {
  // Reading the whole of this file takes a while, so the stop most likely comes in the middle.
  const auto big = MemoryTree();
  big->MapDrive('U');
  find.SetDrives("U");
  if (!WriteSparse(big->HostPath("huge"), GiB / 4, GiB / 4 - 100, "first-text"))
    GTEST_SKIP() << "the file system keeps no sparse files";
  big->WriteFile("small", "second-text");
  find.SetContainingText("first-text");
  find.SetCaseSensitive(true);
  find.Start();
  ASSERT_TRUE(recorder.RunUntil([&] { return !recorder.Entered().empty(); }));
  find.Stop();
  // The stopped search ends by itself, before the next Start could end it.
  ASSERT_TRUE(recorder.RunToEnd());
  EXPECT_EQ(recorder.Events, Lines({"enter U:"}));
  find.SetContainingText("second-text");
  find.Start();
  ASSERT_TRUE(recorder.RunToEnd());
  EXPECT_EQ(recorder.Events, Lines({"enter U:", "enter U:", "found U:\\small", "completed"}));
}

// A handler may lower its worker's priority during the search, as through the Sender it is
// handed; the threads that read beside it follow.
TEST_F(ContentReadAhead, APriorityChangedDuringTheSearchHoldsForEveryThreadThatReadsForIt) {
  if (rtl::posix::ProcessorsToUse() < 2)
    GTEST_SKIP() << "one processor's time: the worker reads alone";
  // Longer than the files that the listers search ahead: the worker's batch takes them on.
  for (const char* name : {"a/f.txt", "b/f.txt", "c/f.txt"})
    tree.WriteFile(name, std::string(rtl::tuning::MostBytesOfAFileAhead, '-') + "needle");
  find.SetContainingText("needle");
  int entered = 0;
  std::map<int, int> readers;
  std::map<int, int> listers;
  find.SetOnChangeDirectory([&](rtl::TObject* sender, std::string) {
    if (++entered == 1)
      dynamic_cast<rtl::TThread&>(*sender).SetPriority(rtl::TThreadPriority::tpLowest);
    if (entered == 3) {
      readers = testing_support::NiceLevelsOfThreads(rtl::posix::TLaneThread::ThreadName);
      listers = testing_support::NiceLevelsOfThreads(rtl::posix::ListerThreadName);
    }
  });
  StartSearch();
  ASSERT_TRUE(recorder.RunToEnd());
  ASSERT_GE(entered, 3);
  ASSERT_FALSE(readers.empty()) << "the worker reads beside threads of its own";
  EXPECT_EQ(listers.size(), rtl::posix::ListersFor(rtl::TWalkOptions().Listers));
  for (const auto& [thread, level] : readers) EXPECT_EQ(level, 10) << "reader " << thread;
  for (const auto& [thread, level] : listers) EXPECT_EQ(level, 10) << "lister " << thread;
}

class FileHoldsText : public ::testing::Test {
 protected:
  FileHoldsText() { tree.MapDrive('T'); }

  // Searches the file as if the listing had recorded Size bytes.
  bool Holds(
      const std::string& content, int64_t size, const std::string& text,
      const std::function<bool()>& stopped = [] { return false; }) {
    tree.WriteFile("file", content);
    rtl::TFileReader file;
    EXPECT_TRUE(file.Open("T:\\file"));
    return search::FileHoldsText(file, size, search::TTextScanner(text, true), buffer,
                                 {stopped, Never}, Reading(size));
  }

  // As the engine reads a file of that size, every mechanism on.
  static search::TReading Reading(int64_t Size) {
    return search::TContentSource::ReadingOf(Size, rtl::TWalkOptions());
  }

  static bool Never() { return false; }

  TFixtureTree tree;
  // Shared by every search of a test, as a worker shares it between files: what one file left in
  // it must never count for the next.
  std::vector<char> buffer;
};

TEST_F(FileHoldsText, AFileThatGrewIsSearchedOnlyOverItsRecordedSize) {
  const std::string content = WithTextAt(50000, 40000, "tail-text");
  EXPECT_FALSE(Holds(content, 40000, "tail-text"));
  EXPECT_FALSE(Holds(content, 40008, "tail-text"));
  EXPECT_TRUE(Holds(content, 40009, "tail-text"));
  EXPECT_TRUE(Holds(content, 50000, "tail-text"));
  // Read where the page cache holds it, a large file is scanned over its recorded size too.
  const std::string large = WithTextAt(3 * MiB, 2 * MiB, "tail-text");
  EXPECT_FALSE(Holds(large, 2 * MiB + 8, "tail-text"));
  EXPECT_TRUE(Holds(large, 2 * MiB + 9, "tail-text"));
}

TEST_F(FileHoldsText, AFileThatShrankIsSearchedOnlyOverTheBytesDelivered) {
  // Beyond a short read the buffer holds zeros, or what an earlier chunk left: here "cd", which
  // would complete the "ab" at the end of the file.
  const std::string zeros(4, '\0');
  std::string stale = WithTextAt(40000, 39998, "ab");
  stale.replace(7240, 2, "cd");
  const struct {
    const char* what;
    std::string content;
    int64_t recorded;
    std::string text;
    bool expected;
  } cases[] = {
      {"the text in what is left", WithTextAt(1000, 500, "still-here"), 5000, "still-here", true},
      {"zeros in a short single chunk", Filler(1000), 5000, zeros, false},
      {"what an earlier chunk left", stale, 100000, "abcd", false},
      {"an empty file", "", 100000, zeros, false},
      {"a large file: the text in what is left", WithTextAt(MiB + MiB / 2, MiB, "still-here"),
       3 * MiB, "still-here", true},
      {"a large file: zeros past its end", Filler(MiB + MiB / 2 + 5), 3 * MiB, zeros, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Holds(c.content, c.recorded, c.text), c.expected);
  }
}

TEST_F(FileHoldsText, AStopIsHeededBeforeEveryChunk) {
  // Chunks start at 0, 32760, 65520 and 98280; the text lies in the third alone.
  const std::string content = WithTextAt(100000, 70000, "late-text");
  for (int stopAt = 1; stopAt <= 3; ++stopAt) {
    SCOPED_TRACE("stop at check " + std::to_string(stopAt));
    int checks = 0;
    EXPECT_FALSE(Holds(content, 100000, "late-text", [&] { return ++checks == stopAt; }));
    EXPECT_EQ(checks, stopAt);
  }
  int checks = 0;
  EXPECT_TRUE(Holds(content, 100000, "late-text", [&] { return ++checks > 3; }));
  EXPECT_EQ(checks, 3);
}

TEST_F(FileHoldsText, AStopIsHeededBeforeEveryPartOfALargeFile) {
  // Read in windows, a fraction of a mebibyte at a time; the text lies in the third part.
  const std::string path = tree.HostPath("large");
  if (!WriteSparse(path, 10 * MiB, 2 * rtl::tuning::WideWindow + 100, "late-text"))
    GTEST_SKIP() << "the file system keeps no sparse files";
  const auto holds = [&](const std::function<bool()>& stopped) {
    rtl::TFileReader file;
    EXPECT_TRUE(file.Open("T:\\large"));
    return search::FileHoldsText(file, 10 * MiB, search::TTextScanner("late-text", true), buffer,
                                 {stopped, Never}, Reading(10 * MiB));
  };
  for (int stopAt = 1; stopAt <= 3; ++stopAt) {
    SCOPED_TRACE("stop at check " + std::to_string(stopAt));
    int checks = 0;
    EXPECT_FALSE(holds([&] { return ++checks == stopAt; }));
    EXPECT_EQ(checks, stopAt);
  }
  int checks = 0;
  EXPECT_TRUE(holds([&] { return ++checks > 3; }));
  EXPECT_EQ(checks, 3);
}

// From 16 MiB on, threads of the host's own scan some of a large file's windows beside the
// worker. Windows overlap by the text's length: window k starts at k * (WideWindow - 9).
class SharedLargeFile : public FileHoldsText {
 protected:
  static constexpr int64_t Size = 16 * MiB;
  static constexpr int64_t Window = rtl::tuning::WideWindow;
  static constexpr int64_t Step = Window - 9;
  static constexpr int64_t Windows = 1 + (Size - Window + Step - 1) / Step;

  bool Holds(int64_t at, const search::TContentControl& control) {
    const std::string path = tree.HostPath("shared");
    if (at >= 0 ? !WriteSparse(path, Size, at, "late-text") : !WriteSparse(path, Size, 0, ""))
      return false;
    rtl::TFileReader file;
    EXPECT_TRUE(file.Open("T:\\shared"));
    return search::FileHoldsText(file, Size, search::TTextScanner("late-text", true), buffer,
                                 control, Reading(Size));
  }

  void SetUp() override {
    if (!WriteSparse(tree.HostPath("probe"), Size, 0, "probe"))
      GTEST_SKIP() << "the file system keeps no sparse files";
  }
};

TEST_F(SharedLargeFile, TheTextIsFoundWhereverItLiesByTheWorkerAloneAndWithHelpers) {
  const struct {
    const char* where;
    int64_t at;
  } cases[] = {
      {"at the start", 0},
      {"across the end of the first window", Window - 4},
      {"across the end of a window in the middle", 7 * Step + Window - 5},
      {"in the last window's own bytes", Size - Window / 2},
      {"at the very end", Size - 9},
      {"nowhere", -1},
  };
  for (const bool paused : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.where) + (paused ? ", worker alone" : ", with helpers"));
      EXPECT_EQ(Holds(c.at, {Never, [paused] { return paused; }}), c.at >= 0);
    }
  }
}

TEST_F(SharedLargeFile, HelpersTakeWindowsUntilTheSearchIsPausedOrStopped) {
  if (rtl::HelpersToShareWith(3) == 0) GTEST_SKIP() << "one processor: the worker scans alone";
  // A slow worker: its helpers have time to take windows while it checks.
  int checks = 0;
  const auto slowly = [&] {
    ++checks;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return false;
  };
  EXPECT_FALSE(Holds(-1, {slowly, Never}));
  EXPECT_LT(checks, Windows) << "helpers scanned none of the windows";
  // Paused, the helpers leave every window to the worker, which checks before each and once more.
  checks = 0;
  EXPECT_FALSE(Holds(-1, {slowly, [] { return true; }}));
  EXPECT_EQ(checks, Windows + 1);
  // Stopped before its first window, the worker ends the helpers' scans too. Their first checks
  // wait until the worker has been asked, and a while longer, so that however the threads are
  // scheduled the helpers have not been through the file before the worker looks.
  std::atomic<bool> stopAsked{false};
  std::atomic<int> helperChecks{0};
  EXPECT_FALSE(Holds(Size - 9, {[&] {
                                  stopAsked = true;
                                  return true;
                                },
                                [&] {
                                  if (++helperChecks <= 3) {
                                    const auto until =
                                        std::chrono::steady_clock::now() + std::chrono::seconds(10);
                                    while (!stopAsked && std::chrono::steady_clock::now() < until)
                                      std::this_thread::yield();
                                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                  }
                                  return false;
                                }}));
  EXPECT_LT(helperChecks.load(), Windows) << "the helpers went on through the file";
}

INSTANTIATE_TEST_SUITE_P(Walks, ContentSearch, testing_support::BothWalks(),
                         testing_support::WalkName);

}  // namespace
