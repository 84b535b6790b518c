// Reading a file by offset: what the reader opens, and what ReadAt delivers.
#include "rtl/internal/FileReader.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "FixtureTree.h"
#include "rtl/internal/Listing.h"

namespace {

using testing_support::TFixtureTree;

class FileReader : public ::testing::Test {
 protected:
  FileReader() { tree.MapDrive('T'); }

  TFixtureTree tree;
  rtl::TFileReader reader;
};

TEST_F(FileReader, ReadsARegularFileByOffset) {
  tree.WriteFile("dir/data.bin", "0123456789");
  ASSERT_TRUE(reader.Open("T:\\dir\\data.bin"));
  EXPECT_TRUE(reader.IsOpen());
  char buffer[16] = {};
  EXPECT_EQ(reader.ReadAt(3, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "3456");
  EXPECT_EQ(reader.ReadAt(0, buffer, 2), 2u);
  EXPECT_EQ(std::string(buffer, 2), "01");
  // The end of the file cuts a read short.
  EXPECT_EQ(reader.ReadAt(7, buffer, 16), 3u);
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(reader.ReadAt(10, buffer, 16), 0u);
  EXPECT_EQ(reader.ReadAt(-1, buffer, 16), 0u);
  reader.Close();
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_EQ(reader.ReadAt(0, buffer, 4), 0u);
}

// The kernel refuses a ".." now and then while files are renamed elsewhere; a typed path whose
// link climbs must open all the same, as listings and files opened by path do.
TEST_F(FileReader, APathThroughAClimbingLinkOpensWhileOtherFilesAreRenamed) {
  tree.WriteFile("real/file.txt", "text");
  tree.MkDirs("a/b");
  tree.Symlink("../../real", "a/b/link");
  tree.WriteFile("other/x");
  std::atomic<bool> done{false};
  std::thread renamer([&] {
    const std::string x = tree.HostPath("other/x"), y = tree.HostPath("other/y");
    while (!done.load()) {
      std::rename(x.c_str(), y.c_str());
      std::rename(y.c_str(), x.c_str());
    }
  });
  int failed = 0;
  for (int i = 0; i < 20000; ++i) {
    rtl::TFileReader opened;
    if (!opened.Open("T:\\a\\b\\link\\file.txt")) ++failed;
  }
  done = true;
  renamer.join();
  EXPECT_EQ(failed, 0);
}

// Where the host refuses the call that keeps a path within the drive (an old kernel does not have
// it; an old container profile bars it), files are still opened and listed.
TEST_F(FileReader, OpensAndListsWhereTheHostRefusesTheContainedOpen) {
  tree.WriteFile("dir/data.txt", "text");
  for (const int refusal : {ENOSYS, EPERM}) {
    SCOPED_TRACE(refusal);
    const pid_t child = ::fork();
    if (child == 0) {
      sock_filter filter[] = {
          BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(refusal)),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)};
      sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
      if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
          ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        ::_exit(77);
      rtl::TFileReader opened;
      if (!opened.Open("T:\\dir\\data.txt")) ::_exit(1);
      rtl::TSearchRec entry;
      if (rtl::FindFirst("T:\\dir\\*.txt", rtl::faAnyFile, entry) != 0) ::_exit(2);
      rtl::FindClose(entry);
      ::_exit(entry.Name == "data.txt" ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no system call filters here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

TEST_F(FileReader, AListedEntryIsOpenedInTheDirectoryThatWasListed) {
  tree.WriteFile("dir/data.txt", "listed");
  tree.WriteFile("other/data.txt", "elsewhere");
  rtl::TSearchRec entry;
  ASSERT_EQ(rtl::FindFirst("T:\\dir\\data.txt", rtl::faAnyFile, entry), 0);
  // Meanwhile the directory is moved away and a link to another one takes its name.
  std::filesystem::rename(tree.HostPath("dir"), tree.HostPath("moved"));
  tree.Symlink(tree.HostPath("other"), "dir");
  ASSERT_TRUE(reader.OpenEntry(entry, "T:\\dir"));
  char buffer[16] = {};
  EXPECT_EQ(std::string(buffer, reader.ReadAt(0, buffer, sizeof(buffer))), "listed");
  rtl::FindClose(entry);
  reader.Close();
  // By its path alone, the file behind the link is not opened either.
  EXPECT_FALSE(reader.Open("T:\\dir\\data.txt"));
}

TEST_F(FileReader, AnEntryListedForOpeningGetsItsDetailsFromTheOpenedFile) {
  tree.WriteFile("dir/data.txt", "0123456789");
  rtl::TSearchRec full;
  ASSERT_EQ(rtl::FindFirst("T:\\dir\\data.txt", rtl::faAnyFile, full), 0);
  rtl::FindClose(full);
  rtl::TSearchRec entry;
  ASSERT_EQ(
      rtl::FindFirst("T:\\dir\\data.txt", rtl::faAnyFile, entry, rtl::TFindDetail::WhenOpened), 0);
  EXPECT_EQ(entry.FullSize(), 0);
  ASSERT_TRUE(reader.OpenEntry(entry, "T:\\dir"));
  rtl::FindClose(entry);
  EXPECT_EQ(entry.Size, 10);
  EXPECT_EQ(entry.FullSize(), 10);
  EXPECT_EQ(entry.Time, full.Time);
  EXPECT_EQ(entry.Attr, full.Attr);
  // Read-only follows the file as it is when opened, either way.
  for (const mode_t mode : {0444, 0644}) {
    ASSERT_EQ(::chmod(tree.HostPath("dir/data.txt").c_str(), mode), 0);
    ASSERT_TRUE(reader.OpenEntry(full, "T:\\dir"));
    EXPECT_EQ((full.Attr & rtl::faReadOnly) != 0, mode == 0444);
  }
}

TEST_F(FileReader, ReadsPast4GiB) {
  constexpr int64_t offset = (int64_t{1} << 32) + 5;
  tree.WriteFile("big");
  const int fd = ::open(tree.HostPath("big").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const bool sparse = ::ftruncate(fd, offset + 100) == 0 && ::pwrite(fd, "far", 3, offset) == 3;
  ::close(fd);
  if (!sparse) GTEST_SKIP() << "the file system keeps no sparse files past 4 GiB";
  ASSERT_TRUE(reader.Open("T:\\big"));
  char buffer[4] = {};
  EXPECT_EQ(reader.ReadAt(offset - 1, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), std::string("\0far", 4));
}

// FIFOs, which could block the reader, have a test of their own.
TEST_F(FileReader, OpensNothingButARegularFile) {
  tree.WriteFile("real.txt", "text");
  tree.MkDirs("dir");
  tree.Socket("sock");
  tree.Symlink("real.txt", "link.txt");
  tree.Symlink("missing.txt", "dangling");
  tree.Symlink("/dev/null", "device");
  const char* refused[] = {"T:\\missing.txt", "T:\\dir",    "T:\\sock",    "T:\\link.txt",
                           "T:\\dangling",    "T:\\device", "Q:\\real.txt"};
  for (const char* path : refused) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(reader.Open(path));
    EXPECT_FALSE(reader.IsOpen());
  }
  EXPECT_TRUE(reader.Open("T:\\real.txt"));
}

// Without a writer, opening a FIFO would wait for one; with a writer, reading would wait for data.
TEST_F(FileReader, FifosAreRefusedWithoutBlocking) {
  for (const bool withWriter : {false, true}) {
    SCOPED_TRACE(withWriter ? "with a writer" : "without a writer");
    tree.Fifo("pipe");
    const std::string pipe = tree.HostPath("pipe");
    const int writer = withWriter ? ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC) : -1;
    ASSERT_EQ(writer >= 0, withWriter);
    std::future<bool> opened =
        std::async(std::launch::async, [&] { return reader.Open("T:\\pipe"); });
    if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      // Releases the blocked reader, whichever wait it is in, so that the test can end.
      const int release = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      EXPECT_EQ(::write(release, "x", 1), 1);
      ADD_FAILURE() << "Open blocked";
      opened.wait();
      ::close(release);
    }
    EXPECT_FALSE(opened.get());
    if (writer >= 0) ::close(writer);
    std::filesystem::remove(pipe);
  }
}

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

TEST_F(FileReader, LeavesNoDescriptorOpen) {
  tree.WriteFile("a", "first");
  tree.WriteFile("b", "second");
  tree.Fifo("pipe");
  const int before = OpenDescriptors();
  for (int i = 0; i < 100; ++i) {
    rtl::TFileReader other;
    ASSERT_TRUE(other.Open("T:\\a"));
    ASSERT_TRUE(reader.Open("T:\\a"));
    ASSERT_TRUE(reader.Open("T:\\b"));  // Replaces the first.
    ASSERT_FALSE(reader.Open("T:\\pipe"));
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
