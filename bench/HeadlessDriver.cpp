// Runs one search with a TKvnFind the way the finder window does, without a window: all three
// handlers are assigned, each hit is kept as directory + "\" + name, and the main thread serves
// the worker's synchronised calls as the window's loop would. The tree's root is mapped as drive
// K. It writes the hits to standard output, each ended by a NUL byte (like find -print0), and one
// line of JSON to standard error: the time from Start to OnCompleted, the peak resident memory and
// the counts. With --simple the search runs with every mechanism of the walk switched off, so
// that the defaults can be timed against the plain walk in the same run.
//
//   HeadlessDriver ROOT MASK [TEXT [--case]] [--simple]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DriverSupport.h"
#include "rtl/Drives.h"
#include "rtl/MainThread.h"
#include "rtl/WalkOptions.h"
#include "search/KvnFind.h"

int main(int argc, char** argv) {
  bench::TDriverSettings settings;
  if (!bench::ParseDriverArguments(argc, argv, settings, /*TakesSimple=*/true)) return 2;
  rtl::SetMainThread();
  rtl::MapDrive(bench::Drive, settings.Root);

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
  find.SetDrives(std::string(1, bench::Drive));
  find.SetFileMask(settings.Mask);
  find.SetContainingText(settings.Text);
  find.SetCaseSensitive(settings.CaseSensitive);
  if (settings.Simple) find.SetWalkOptions(rtl::TWalkOptions::Simple());

  const auto started = std::chrono::steady_clock::now();
  find.Start();
  while (!completed) rtl::ServeSynchronized(std::chrono::milliseconds(50));
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;

  bench::WriteHits(hits);
  std::fprintf(stderr,
               "{\"elapsed_s\": %.6f, \"max_rss_kib\": %ld, \"hits\": %zu, \"directories\": %ld}\n",
               elapsed.count(), bench::PeakResidentKiB(), hits.size(), directories);
  return EXIT_SUCCESS;
}
