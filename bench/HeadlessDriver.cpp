// Runs one search with a TKvnFind the way the finder window does, without a window: all three
// handlers are assigned, each hit is kept as directory + "\" + name, and the main thread serves
// the worker's synchronised calls as the window's loop would. The tree's root is mapped as drive
// K. It writes the hits to standard output, each ended by a NUL byte (like find -print0), and one
// line of JSON to standard error: the time from Start to OnCompleted, the peak resident memory and
// the counts.
//
//   HeadlessDriver ROOT MASK [TEXT [--case]]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Drives.h"
#include "rtl/MainThread.h"
#include "search/KvnFind.h"

namespace {

constexpr char Drive = 'K';

struct TSettings {
  std::string Root;
  std::string Mask;
  std::string Text;
  bool CaseSensitive = false;
};

bool ParseArguments(int argc, char** argv, TSettings& Settings) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (!args.empty() && args.back() == "--case") {
    Settings.CaseSensitive = true;
    args.pop_back();
  }
  if (args.size() < 2 || args.size() > 3) return false;
  Settings.Root = args[0];
  Settings.Mask = args[1];
  if (args.size() == 3) Settings.Text = args[2];
  return true;
}

// The high-water mark of this process's own memory. getrusage's ru_maxrss would also count the
// pages of the process that this one was forked from, which Linux carries over exec.
long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  TSettings settings;
  if (!ParseArguments(argc, argv, settings)) {
    std::fprintf(stderr, "usage: %s ROOT MASK [TEXT [--case]]\n", argv[0]);
    return 2;
  }
  rtl::SetMainThread();
  rtl::MapDrive(Drive, settings.Root);

  search::TKvnFind find(nullptr);
  std::vector<std::string> hits;
  std::string caption;
  long directories = 0;
  bool completed = false;
  find.SetOnChangeDirectory([&](rtl::TObject*, std::string directory) {
    caption = "Searching in: " + directory;
    ++directories;
  });
  find.SetOnFileFound([&](rtl::TObject*, std::string directory, rtl::TSearchRec fileinfo) {
    hits.push_back(directory + "\\" + fileinfo.Name);
  });
  find.SetOnCompleted([&](rtl::TObject*) { completed = true; });
  find.SetDrives(std::string(1, Drive));
  find.SetFileMask(settings.Mask);
  find.SetContainingText(settings.Text);
  find.SetCaseSensitive(settings.CaseSensitive);

  const auto started = std::chrono::steady_clock::now();
  find.Start();
  while (!completed) rtl::ServeSynchronized(std::chrono::milliseconds(50));
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;

  for (const std::string& hit : hits) std::fwrite(hit.c_str(), 1, hit.size() + 1, stdout);
  std::fflush(stdout);
  std::fprintf(stderr,
               "{\"elapsed_s\": %.6f, \"max_rss_kib\": %ld, \"hits\": %zu, \"directories\": %ld}\n",
               elapsed.count(), PeakResidentKiB(), hits.size(), directories);
  return EXIT_SUCCESS;
}
