// A search on a hostile host, driven through the component as an embedding program drives it:
// few descriptors left, a file system that never answers, a directory of a hundred thousand
// entries, a pause. Nothing is lost, the main thread never freezes, and a paused search reads
// nothing. The host calls that a hung file system would hold, and those the listers make, are
// defined here, in front of the C library's.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AwaitCount.h"
#include "FixtureTree.h"
#include "SearchFixture.h"
#include "ThreadNiceLevels.h"
#include "WalkOptions.h"
#include "rtl/MainThread.h"
#include "rtl/internal/Listing.h"
#include "rtl/internal/Tuning.h"
#include "rtl/linux/Descriptors.h"
#include "rtl/posix/Listers.h"

namespace {

// How a test's child process ended, for the failure's message.
std::string HowItEnded(int Status) {
  return WIFSIGNALED(Status) ? "ended by signal " + std::to_string(WTERMSIG(Status))
                             : "exit code " + std::to_string(WEXITSTATUS(Status));
}

bool OnALister() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return std::strcmp(name, rtl::posix::ListerThreadName) == 0;
}

std::atomic<int> ListerReads{0};
std::atomic<bool> SlowListerReads{false};

// A call that a file system holds: it returns only once released.
class THang {
 public:
  void Arm(std::string Name, ino_t Inode = 0) {
    std::lock_guard lock(FLock);
    FName = std::move(Name);
    FInode = Inode;
    FReleased = false;
    FHeld = false;
  }
  bool Matches(const char* Name) {
    std::lock_guard lock(FLock);
    return !FName.empty() && FName == Name;
  }
  bool Matches(int Descriptor) {
    struct stat status {};
    if (syscall(SYS_fstat, Descriptor, &status) != 0) return false;
    std::lock_guard lock(FLock);
    return FInode != 0 && status.st_ino == FInode;
  }
  void Hold() {
    std::unique_lock lock(FLock);
    FHeld = true;
    FChanged.notify_all();
    FChanged.wait(lock, [this] { return FReleased; });
  }
  bool AwaitHeld() {
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, std::chrono::seconds(30), [this] { return FHeld; });
  }
  void Release() {
    std::lock_guard lock(FLock);
    FReleased = true;
    FName.clear();
    FInode = 0;
    FChanged.notify_all();
  }
  bool Released() {
    std::lock_guard lock(FLock);
    return FReleased;
  }
  // Releases it after Timeout, unless that has been done before: only this lets a host call go
  // on that the code under test would wait for.
  void ReleaseAfter(std::chrono::seconds Timeout) {
    std::unique_lock lock(FLock);
    if (!FChanged.wait_for(lock, Timeout, [this] { return FReleased; })) {
      lock.unlock();
      Release();
    }
  }

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  std::string FName;
  ino_t FInode = 0;
  bool FHeld = false;
  bool FReleased = true;
};

THang Hang;

}  // namespace

// Passed on to the call that comes next (a sanitizer's, or the C library's).
extern "C" int openat(int Directory, const char* Name, int Flags, ...) {
  static const auto next =
      reinterpret_cast<int (*)(int, const char*, int, ...)>(dlsym(RTLD_NEXT, "openat"));
  mode_t mode = 0;
  if ((Flags & (O_CREAT | O_TMPFILE)) != 0) {
    va_list arguments;
    va_start(arguments, Flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  if (Hang.Matches(Name)) Hang.Hold();
  return next(Directory, Name, Flags, mode);
}

extern "C" ssize_t pread(int Descriptor, void* Buffer, size_t Count, off_t Offset) {
  static const auto next =
      reinterpret_cast<ssize_t (*)(int, void*, size_t, off_t)>(dlsym(RTLD_NEXT, "pread"));
  if (Hang.Matches(Descriptor)) Hang.Hold();
  return next(Descriptor, Buffer, Count, Offset);
}

extern "C" ssize_t getdents64(int Directory, void* Buffer, size_t Size) {
  if (OnALister()) {
    ListerReads.fetch_add(1);
    // As a slow disk does: the listers are still in a directory when the walk comes to it.
    if (SlowListerReads) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return syscall(SYS_getdents64, Directory, Buffer, Size);
}

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Some listers are needed to list ahead at all.
bool ListersRun() {
  return rtl::posix::ListersFor(rtl::TWalkOptions().Listers) > 0;
}

class UnderPressure : public testing_support::TSearchFixture {
 protected:
  UnderPressure() : TSearchFixture("*", testing_support::AllMechanisms()) { ListerReads = 0; }

  // A tree of many settled directories, each with files that hold the text and files that lack
  // it: the listers list it ahead and search its files.
  void ManyDirectories(int Top, int Below, int Files) {
    for (int top = 0; top < Top; ++top)
      for (int below = 0; below < Below; ++below)
        for (int file = 0; file < Files; ++file)
          tree.WriteFile("t" + std::to_string(top) + "/b" + std::to_string(below) + "/f" +
                             std::to_string(file) + ".txt",
                         file % 2 == 0 ? "a needle here" : "nothing here");
  }

  // The files found, sorted.
  Lines Search(
      const std::string& Text,
      const std::function<void(const std::string&)>& OnEvent = [](const std::string&) {}) {
    find.SetContainingText(Text);
    recorder.OnEvent = OnEvent;
    StartSearch();
    EXPECT_TRUE(recorder.RunToEnd(60s));
    EXPECT_EQ(recorder.Completions(), 1);
    recorder.OnEvent = nullptr;
    Lines found = recorder.Found();
    std::sort(found.begin(), found.end());
    return found;
  }

  // Stops the search that the hang holds and runs one of b alone, which must find Expected. True
  // when Start returned while the hang still held the first search, and the hang is let go then.
  bool RestartBesideTheHang(const Lines& Expected) {
    find.Stop();
    // Were Start to wait for what the hang holds, only this would let it go on.
    std::thread watchdog([] { Hang.ReleaseAfter(10s); });
    find.Directories().Add("b");
    StartSearch();
    const bool startReturnedFirst = !Hang.Released();
    EXPECT_TRUE(recorder.RunToEnd());
    EXPECT_EQ(recorder.Found(), Expected);
    Hang.Release();
    watchdog.join();
    return startReturnedFirst;
  }
};

// Holds all but a given number of the descriptors that a limit leaves, and lets them go again.
class TDescriptorsHeld {
 public:
  explicit TDescriptorsHeld(rlim_t Limit) {
    getrlimit(RLIMIT_NOFILE, &FBefore);
    rlimit limited = FBefore;
    limited.rlim_cur = std::min(Limit, FBefore.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limited);
  }
  ~TDescriptorsHeld() {
    for (const int held : FHeld) close(held);
    setrlimit(RLIMIT_NOFILE, &FBefore);
  }
  // Holds or lets go until Free are left; with none left, none is left to count them either.
  void LeaveFree(std::size_t Free) {
    while (rtl::posix::FreeDescriptors() > Free) {
      const int held = fcntl(0, F_DUPFD_CLOEXEC, 0);
      if (held < 0) break;
      FHeld.push_back(held);
    }
    while (rtl::posix::FreeDescriptors() < Free && !FHeld.empty()) {
      close(FHeld.back());
      FHeld.pop_back();
    }
  }

 private:
  rlimit FBefore{};
  std::vector<int> FHeld;
};

TEST_F(UnderPressure, FewDescriptorsFreeOfALargeLimitLoseNoHit) {
  ManyDirectories(12, 8, 12);
  const Lines names = Search("");
  const Lines hits = Search("needle");
  ASSERT_EQ(names.size(), 12u * 8 * 12 + 12 * 8 + 12);
  ASSERT_EQ(hits.size(), 12u * 8 * 6);
  for (const std::size_t free : {12u, 32u, 100u}) {
    SCOPED_TRACE(std::to_string(free) + " descriptors free of 1024");
    TDescriptorsHeld held(1024);
    held.LeaveFree(free);
    EXPECT_EQ(Search(""), names);
    EXPECT_EQ(Search("needle"), hits);
  }
}

// The listers size their share by what is free when the search starts; the walk may run short
// later, when the program that embeds the component opens descriptors of its own meanwhile.
TEST_F(UnderPressure, AWalkShortOfDescriptorsMidSearchTakesBackTheListersAndLosesNoHit) {
  if (!ListersRun()) GTEST_SKIP() << "too few processors: the worker lists alone";
  ManyDirectories(12, 8, 12);
  // Longer than what the listers or a batch read: the worker opens each itself.
  for (int top = 0; top < 12; ++top)
    tree.WriteFile("t" + std::to_string(top) + "/long.txt",
                   std::string(rtl::tuning::MostBytesOfAFileAhead, '-') + "needle");
  const Lines names = Search("");
  const Lines hits = Search("needle");
  for (const std::string& text : {std::string(), std::string("needle")}) {
    SCOPED_TRACE(text.empty() ? "by name" : "by content");
    TDescriptorsHeld held(1024);
    held.LeaveFree(400);
    int entered = 0;
    const int readsBefore = ListerReads;
    const Lines found = Search(text, [&](const std::string& event) {
      if (!event.starts_with("enter") || ++entered != 4) return;
      // The listers are ahead by now, their descriptors open; the program takes every other one.
      testing_support::AwaitCountAbove(ListerReads, readsBefore + 20);
      held.LeaveFree(0);
    });
    EXPECT_EQ(found, text.empty() ? names : hits);
  }
}

// A directory later in the tree, on a file system that never answers, holds a lister that lists
// ahead into it; the walk never gets there. Stop, then Start again: the window goes on.
TEST_F(UnderPressure, AListerHeldByAHungFileSystemNeverHoldsTheMainThread) {
  if (!ListersRun()) GTEST_SKIP() << "too few processors: the worker lists alone";
  for (int below = 0; below < 20; ++below) tree.WriteFile("a/s" + std::to_string(below) + "/f.txt");
  tree.MkDirs("a/hung");
  tree.WriteFile("b/f.txt");
  Hang.Arm("hung");
  bool held = false;
  recorder.OnEvent = [&](const std::string& event) {
    if (event == "enter T:\\a") held = Hang.AwaitHeld();
  };
  StartSearch();
  ASSERT_TRUE(recorder.RunUntil([&] { return held; }));
  recorder.OnEvent = nullptr;
  EXPECT_TRUE(RestartBesideTheHang({"T:\\b\\f.txt"}))
      << "Start waited for the lister in the hung directory";
  // Reclaimed once the file system answers.
  EXPECT_TRUE(testing_support::AwaitUntil(
      [] { return testing_support::NiceLevelsOfThreads(rtl::posix::ListerThreadName).empty(); }));
}

// The worker itself is held in a read of a file on a file system that never answers. Stop, then
// Start again: the new search runs, and the old worker is reclaimed once the read returns.
TEST_F(UnderPressure, AWorkerHeldByAHungFileSystemNeverHoldsTheMainThread) {
  find.SetWalkOptions(rtl::TWalkOptions::Simple());
  tree.WriteFile("a/stuck.txt", std::string(100 << 10, 'x'));
  tree.WriteFile("b/other.txt", "needle");
  struct stat stuck {};
  ASSERT_EQ(::stat(tree.HostPath("a/stuck.txt").c_str(), &stuck), 0);
  Hang.Arm("", stuck.st_ino);
  find.SetContainingText("needle");
  StartSearch();
  std::atomic<bool> held{false};
  std::thread await([&] { held = Hang.AwaitHeld(); });
  ASSERT_TRUE(recorder.RunUntil([&] { return held.load(); }));
  await.join();
  EXPECT_TRUE(RestartBesideTheHang({"T:\\b\\other.txt"}))
      << "Start waited for the worker held in its read";
}

// A stop while the walk waits for a lister deep in a directory of a hundred thousand entries:
// the lister reads no more of it, and the worker ends.
TEST_F(UnderPressure, AStopReachesAListerInAHugeDirectoryAtItsNextRead) {
  if (!ListersRun()) GTEST_SKIP() << "too few processors: the worker lists alone";
  tree.ManyFiles("huge", 100000, "a-name-long-enough-that-the-directory-takes-many-reads-%06d");
  find.SetFileMask("*.none");
  SlowListerReads = true;
  bool entered = false;
  int readsAtEnter = 0;
  recorder.OnEvent = [&](const std::string& event) {
    if (event != "enter T:\\huge") return;
    // A lister is in the directory before the walk lists it.
    testing_support::AwaitCountAbove(ListerReads, 2);
    readsAtEnter = ListerReads;
    entered = true;
  };
  StartSearch();
  ASSERT_TRUE(recorder.RunUntil([&] { return entered; }));
  // The walk waits for the lister, which is well into the directory.
  ASSERT_TRUE(testing_support::AwaitCountAbove(ListerReads, readsAtEnter + 10));
  find.Stop();
  const int readsAtStop = ListerReads;
  EXPECT_TRUE(recorder.RunToEnd());
  SlowListerReads = false;
  // Each lister finishes the read it is in.
  EXPECT_LE(ListerReads - readsAtStop, static_cast<int>(rtl::TWalkOptions().Listers));
}

// A user pauses to give the disk back: the listers read nothing until the search goes on.
TEST_F(UnderPressure, APausedSearchListsNothingAheadUntilItIsResumed) {
  if (!ListersRun()) GTEST_SKIP() << "too few processors: the worker lists alone";
  for (int top = 0; top < 4; ++top)
    for (int below = 0; below < 40; ++below)
      tree.WriteFile("d" + std::to_string(top) + "/s" + std::to_string(below) + "/f.txt");
  SlowListerReads = true;
  int readsAtPause = -1;
  recorder.OnEvent = [&](const std::string& event) {
    if (event != "enter T:\\d0\\s1") return;
    find.Pause();
    readsAtPause = ListerReads;
  };
  StartSearch();
  ASSERT_TRUE(recorder.RunUntil([&] { return readsAtPause >= 0; }));
  recorder.ServeFor(200ms);
  // Each lister finishes the read it is in.
  EXPECT_LE(ListerReads - readsAtPause, static_cast<int>(rtl::TWalkOptions().Listers));
  find.Resume();
  EXPECT_TRUE(recorder.RunToEnd());
  SlowListerReads = false;
  EXPECT_EQ(recorder.Completions(), 1);
  EXPECT_EQ(recorder.Entered().size(), 1u + 4 + 4 * 40);
}

}  // namespace

namespace {

// A program that blocks every signal before its first search, as one that takes them with
// sigwait or signalfd does, while another program shortens a large file that the search reads
// (log rotation by copytruncate does): the search ends, and the process goes on. In a process of
// its own, whose exit code tells.
TEST(UnderPressureSignals, AFileShortenedWhileReadUnderBlockedSignalsEndsNoProcess) {
  testing_support::TFixtureTree tree;
  constexpr off_t size = off_t{256} << 20;
  tree.WriteFile("big.log");
  if (::truncate(tree.HostPath("big.log").c_str(), size) != 0) GTEST_SKIP() << "no large file";
  const pid_t child = fork();
  if (child == 0) {
    // Returns its exit code once everything it made, its worker included, has gone.
    _exit([&] {
      sigset_t all;
      sigfillset(&all);
      pthread_sigmask(SIG_BLOCK, &all, nullptr);
      tree.MapDrive('T');
      search::TKvnFind find(nullptr);
      find.SetDrives("T");
      find.SetFileMask("*.log");
      find.SetContainingText("needle");
      std::atomic<bool> done{false};
      std::thread rotate([&] {
        const int file = ::open(tree.HostPath("big.log").c_str(), O_WRONLY | O_CLOEXEC);
        while (!done) {
          if (::ftruncate(file, 0) != 0 || ::ftruncate(file, size) != 0) _exit(3);
        }
        ::close(file);
      });
      for (int search = 0; search < 20; ++search) {
        find.Start();
        while (!find.Thread()->Finished()) rtl::ServeSynchronized(10ms);
      }
      done = true;
      rotate.join();
      return 0;
    }());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << HowItEnded(status);
}

}  // namespace

namespace {

// A tree as deep as the path limit lets the walk go, one letter a level, and threads whose stack
// the process's limit has made small (512 KiB, as some programs and containers set): the worker's
// stack is its own. In a process of its own, whose exit code tells.
TEST(UnderPressureStack, TheDeepestWalkThePathLimitAllowsNeedsNoLargerDefaultStack) {
  testing_support::TFixtureTree tree;
  const std::size_t levels = (rtl::MaxPathLength - 1 - tree.Root().size()) / 2;
  ASSERT_GT(levels, 2000u);
  int directory = ::open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (std::size_t level = 0; level < levels && directory >= 0; ++level) {
    ASSERT_EQ(::mkdirat(directory, "d", 0755), 0);
    const int below = ::openat(directory, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(directory);
    directory = below;
  }
  ASSERT_GE(directory, 0);
  ::close(directory);
  for (const char* text : {"", "needle"}) {
    SCOPED_TRACE(*text ? "by content" : "by name");
    const pid_t child = fork();
    if (child == 0) {
      // Returns its exit code once everything it made, its worker included, has gone.
      _exit([&] {
        pthread_attr_t small;
        pthread_attr_init(&small);
        pthread_attr_setstacksize(&small, 512 << 10);
        pthread_setattr_default_np(&small);
        tree.MapDrive('T');
        search::TKvnFind find(nullptr);
        find.SetDrives("T");
        find.SetFileMask("*");
        find.SetContainingText(text);
        std::size_t entered = 0;
        find.SetOnChangeDirectory([&](rtl::TObject*, std::string) { ++entered; });
        find.Start();
        while (!find.Thread()->Finished()) rtl::ServeSynchronized(10ms);
        return entered == levels + 1 ? 0 : 3;
      }());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << HowItEnded(status);
  }
}

}  // namespace

namespace {

// A user at the host's limit of threads: Start raises the platform's thread error rather than
// return with nothing ever to come, not even OnCompleted; once threads can be had again, the next
// Start searches as ever. In a process of its own, as an ordinary user, whose exit code tells.
TEST(UnderPressureThreads, AWorkerThatCannotBeMadeRaisesEThreadFromStart) {
  testing_support::TFixtureTree tree;
  tree.WriteFile("a.txt");
  ASSERT_EQ(::chmod(tree.Root().c_str(), 0755), 0);
  const pid_t child = fork();
  if (child == 0) {
    // Returns its exit code once everything it made, its worker included, has gone.
    _exit([&] {
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
      rlimit threads{};
      getrlimit(RLIMIT_NPROC, &threads);
      const rlimit none{0, threads.rlim_max};
      if (setrlimit(RLIMIT_NPROC, &none) != 0) return 11;
      tree.MapDrive('T');
      search::TKvnFind find(nullptr);
      find.SetDrives("T");
      find.SetFileMask("*.txt");
      int completed = 0;
      find.SetOnCompleted([&](rtl::TObject*) { ++completed; });
      try {
        find.Start();
        return 1;
      } catch (const rtl::EThread& refused) {
        if (std::string(refused.what()).rfind("Thread creation error: ", 0) != 0) return 2;
      }
      if (setrlimit(RLIMIT_NPROC, &threads) != 0) return 12;
      find.Start();
      // Until the worker has ended, not only delivered: one still ending would outlive _exit.
      for (int round = 0; round < 3000 && !find.Thread()->Finished(); ++round)
        rtl::ServeSynchronized(10ms);
      return completed == 1 ? 0 : 3;
    }());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << HowItEnded(status);
}

}  // namespace

namespace {

// Answers one system call with an error, as a container's profile may, for the rest of the
// process; false where the host has no such filters.
bool Refuse(long Call, int Error) {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(Call), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(Error)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)};
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A host that refuses a call in a way no kernel does (a container's profile may answer anything):
// the search finds what it finds elsewhere, and ends. Each in a process of its own, whose exit
// code tells; one that does not end is ended after a while.
TEST(UnderPressureRefusals, ASearchFindsTheSameAndEndsWhereTheHostRefusesCallsAnyHow) {
  testing_support::TFixtureTree tree;
  Lines hits;
  for (int d = 0; d < 4; ++d) {
    for (int f = 0; f < 10; ++f) {
      const std::string file = "d" + std::to_string(d) + "/f" + std::to_string(f) + ".txt";
      tree.WriteFile(file, f % 2 == 0 ? "a needle" : "nothing");
      if (f % 2 == 0) hits.push_back("T:\\" + file);
    }
  }
  for (std::string& hit : hits) std::replace(hit.begin(), hit.end(), '/', '\\');
  std::sort(hits.begin(), hits.end());
  const struct {
    const char* what;
    long call;
    int error;
  } cases[] = {
      {"openat2 refused with EACCES", SYS_openat2, EACCES},
      {"openat2 refused with EINVAL", SYS_openat2, EINVAL},
      {"every ring wait interrupted", SYS_io_uring_enter, EINTR},
      {"rings refused", SYS_io_uring_setup, EPERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t child = fork();
    if (child == 0) {
      // Returns its exit code once everything it made, its worker included, has gone.
      _exit([&] {
        if (!Refuse(c.call, c.error)) return 77;
        tree.MapDrive('T');
        testing_support::AwaitSettled();
        search::TKvnFind find(nullptr);
        find.SetWalkOptions(testing_support::AllMechanisms());
        find.SetDrives("T");
        find.SetFileMask("*.txt");
        find.SetContainingText("needle");
        Lines found;
        find.SetOnFileFound([&](rtl::TObject*, std::string Directory, rtl::TSearchRec File) {
          found.push_back(Directory + "\\" + File.Name);
        });
        find.Start();
        while (!find.Thread()->Finished()) rtl::ServeSynchronized(10ms);
        std::sort(found.begin(), found.end());
        return found == hits ? 0 : 3;
      }());
    }
    int status = 0;
    for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; ++waited) {
      if (waited == 3000) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        break;
      }
      std::this_thread::sleep_for(10ms);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no call filters here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << HowItEnded(status);
  }
}

}  // namespace
