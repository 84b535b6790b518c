// Reading the small files of an open listing in one batch: which come back whole and byte for
// byte, and that an entry changed after the listing is never followed, waited for or mistaken.
#include "rtl/WalkOptions.h"
#include "rtl/internal/FileBatch.h"

#include <fcntl.h>
#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FixtureTree.h"
#include "OneProcessor.h"
#include "ThreadNiceLevels.h"
#include "rtl/internal/Listing.h"
#include "rtl/linux/LaneThread.h"
#include "rtl/linux/ProcessorShare.h"

namespace {

using testing_support::TFixtureTree;
using Batch = rtl::TFileBatch;

// Asked of the kernel directly, so that a batch that never fetches anything cannot pass as a host
// without the means.
bool KernelOffersRings() {
  io_uring_params params{};
  const long ring = ::syscall(__NR_io_uring_setup, 4, &params);
  if (ring < 0) return false;
  ::close(static_cast<int>(ring));
  return true;
}

// The files that the process's rings hold open in their tables of direct descriptors, as the
// kernel lists them.
std::vector<std::string> FilesHeldByRings() {
  std::vector<std::string> held;
  for (const auto& link : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(link.path(), error).string() != "anon_inode:[io_uring]")
      continue;
    std::ifstream info("/proc/self/fdinfo/" + link.path().filename().string());
    bool table = false;
    for (std::string line; std::getline(info, line);) {
      if (line.rfind("UserFiles:", 0) == 0) {
        table = true;
      } else if (table && line.find(": ") != std::string::npos && line.front() == ' ') {
        held.push_back(line);
      } else {
        table = false;
      }
    }
  }
  return held;
}

std::string Bytes(std::size_t Size, char Seed) {
  std::string bytes(Size, '\0');
  for (std::size_t i = 0; i < Size; ++i) bytes[i] = static_cast<char>(Seed + i * 7 % 251);
  return bytes;
}

class FileBatch : public ::testing::Test {
 protected:
  FileBatch() { tree.MapDrive('T'); }

  void SetUp() override {
    if (!KernelOffersRings()) GTEST_SKIP() << "the kernel offers no submission rings here";
  }

  // The files of dir, listed for opening; the listing stays open until Close.
  void List() {
    entries.clear();
    ASSERT_EQ(rtl::FindFirst("T:\\dir\\*", rtl::faAnyFile & ~rtl::faDirectory, listing,
                             rtl::TFindDetail::WhenOpened),
              0);
    do entries.push_back(listing);
    while (rtl::FindNext(listing) == 0);
  }

  // What the batch holds, by name: the bytes, or "-" when it holds nothing for the file.
  std::map<std::string, std::string> Fetched(std::size_t From = 0) {
    // Entries replaced after the listing leave the directory changed: each is looked at.
    batch.Fetch(std::span(entries).subspan(From), false);
    std::map<std::string, std::string> fetched;
    for (std::size_t i = From; i < entries.size(); ++i) {
      const std::optional<std::string_view> whole = batch.Whole(i - From);
      fetched[entries[i].Name] = whole ? std::string(*whole) : "-";
    }
    return fetched;
  }

  void TearDown() override { rtl::FindClose(listing); }

  TFixtureTree tree;
  Batch batch{rtl::TWalkOptions().Rings};
  rtl::TSearchRec listing;
  std::vector<rtl::TSearchRec> entries;
};

TEST_F(FileBatch, FilesUpToTheLimitComeBackWholeAndLongerOnesNot) {
  std::map<std::string, std::string> expected;
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{4096}, Batch::WholeUpTo - 1, Batch::WholeUpTo,
        Batch::WholeUpTo + 1, std::size_t{1} << 20}) {
    const std::string name = std::string("f").append(std::to_string(size));
    const std::string content = Bytes(size, static_cast<char>(size % 13));
    tree.WriteFile("dir/" + name, content);
    expected[name] = size <= Batch::WholeUpTo ? content : "-";
  }
  List();
  EXPECT_EQ(Fetched(), expected);
  EXPECT_EQ(FilesHeldByRings(), std::vector<std::string>{});
}

TEST_F(FileBatch, OneFetchTakesAtMostItsCapacityAndForgetsTheFetchBefore) {
  std::map<std::string, std::string> expected;
  for (std::size_t i = 0; i < Batch::Capacity + 8; ++i) {
    const std::string name = std::string("f").append(std::to_string(i));
    tree.WriteFile("dir/" + name, name + " holds this");
    expected[name] = name + " holds this";
  }
  List();
  const std::map<std::string, std::string> first = Fetched();
  std::size_t whole = 0;
  for (const auto& [name, bytes] : first) whole += bytes != "-";
  EXPECT_EQ(whole, Batch::Capacity);
  EXPECT_EQ(batch.Whole(Batch::Capacity), std::nullopt);

  std::map<std::string, std::string> rest = Fetched(Batch::Capacity);
  for (const auto& [name, bytes] : first)
    if (bytes != "-") rest[name] = bytes;
  EXPECT_EQ(rest, expected);
}

TEST_F(FileBatch, EntriesChangedSinceTheListingAreNotFollowedWaitedForOrReadAsFiles) {
  for (const char* name : {"kept", "gone", "link", "fifo", "dir"})
    tree.WriteFile(std::string("dir/") + name, "listed");
  tree.WriteFile("elsewhere", "behind a link");
  List();
  std::filesystem::remove(tree.HostPath("dir/gone"));
  for (const char* name : {"link", "fifo", "dir"})
    std::filesystem::remove(tree.HostPath(std::string("dir/") + name));
  tree.Symlink(tree.HostPath("elsewhere"), "dir/link");
  tree.Fifo("dir/fifo");
  tree.MkDirs("dir/dir");
  // As a daemon holds its control pipe: whatever reads it takes the data away from its reader.
  const int writer = ::open(tree.HostPath("dir/fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string waiting = "for the pipe's own reader";
  ASSERT_EQ(::write(writer, waiting.data(), waiting.size()), static_cast<ssize_t>(waiting.size()));

  EXPECT_EQ(Fetched(),
            (std::map<std::string, std::string>{
                {"kept", "listed"}, {"gone", "-"}, {"link", "-"}, {"fifo", "-"}, {"dir", "-"}}));
  EXPECT_EQ(FilesHeldByRings(), std::vector<std::string>{});
  std::string left(waiting.size() + 1, '\0');
  EXPECT_EQ(::read(writer, left.data(), left.size()), static_cast<ssize_t>(waiting.size()));
  ::close(writer);
  for (rtl::TSearchRec& entry : entries)
    EXPECT_EQ(Batch::LookUp(entry), entry.Name == "kept") << entry.Name;
}

// The batch reads its files on more processors than one where it may, on threads that run at
// the priority of the search that made it and that end with it.
TEST_F(FileBatch, ReadsOnThreadsOfTheMakersPriorityAsManyAsItMayRunOn) {
  const std::string_view Reader = rtl::posix::TLaneThread::ThreadName;
  for (std::size_t i = 0; i < Batch::Capacity; ++i)
    tree.WriteFile("dir/f" + std::to_string(i), "file " + std::to_string(i));
  List();
  // Affinity and a control group's quota both bound the readers.
  const std::size_t processors = rtl::posix::ProcessorsToUse();
  for (const bool oneProcessor : {false, true}) {
    SCOPED_TRACE(oneProcessor ? "one processor" : "all processors");
    std::map<int, int> during;
    std::map<int, int> after;
    std::map<std::string, std::string> fetched;
    std::thread maker([&] {
      // Lowered for this thread only: a thread id names one thread to setpriority.
      ASSERT_EQ(::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10), 0);
      std::optional<testing_support::TOneProcessor> one;
      if (oneProcessor) one.emplace();
      // The fixture's own batch has readers too.
      const std::map<int, int> before = testing_support::NiceLevelsOfThreads(Reader);
      {
        Batch own{rtl::TWalkOptions().Rings};
        own.Fetch(entries, false);
        for (std::size_t i = 0; i < entries.size(); ++i) {
          const std::optional<std::string_view> whole = own.Whole(i);
          fetched[entries[i].Name] = whole ? std::string(*whole) : "-";
        }
        for (const auto& [thread, level] : testing_support::NiceLevelsOfThreads(Reader))
          if (before.count(thread) == 0) during[thread] = level;
      }
      for (const auto& [thread, level] : testing_support::NiceLevelsOfThreads(Reader))
        if (before.count(thread) == 0) after[thread] = level;
    });
    maker.join();
    for (const rtl::TSearchRec& entry : entries)
      EXPECT_EQ(fetched[entry.Name], "file " + entry.Name.substr(1)) << entry.Name;
    EXPECT_EQ(during.size(), oneProcessor ? 0 : std::min<std::size_t>(processors, 4) - 1);
    for (const auto& [thread, level] : during) EXPECT_EQ(level, 10) << "thread " << thread;
    EXPECT_EQ(after, (std::map<int, int>{}));
  }
}

// A look-up needs no ring.
class FileBatchLookUp : public FileBatch {
 protected:
  void SetUp() override {}
};

TEST_F(FileBatchLookUp, ALookedUpEntryGetsTheRecordThatAFullListingGives) {
  tree.WriteFile("dir/data.txt", "0123456789");
  for (const mode_t mode : {0444, 0644}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(::chmod(tree.HostPath("dir/data.txt").c_str(), mode), 0);
    rtl::TSearchRec full;
    ASSERT_EQ(rtl::FindFirst("T:\\dir\\data.txt", rtl::faAnyFile, full), 0);
    rtl::FindClose(full);
    List();
    ASSERT_EQ(entries.size(), 1u);
    rtl::TSearchRec& entry = entries.front();
    EXPECT_EQ(entry.FullSize(), 0);
    ASSERT_TRUE(Batch::LookUp(entry));
    EXPECT_EQ(entry.Size, 10);
    EXPECT_EQ(entry.FullSize(), 10);
    EXPECT_EQ(entry.Time, full.Time);
    EXPECT_EQ(entry.Attr, full.Attr);
    rtl::FindClose(listing);
  }
}

}  // namespace
