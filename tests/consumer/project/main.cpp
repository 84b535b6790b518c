// A program outside the project that owns a TKvnFind and runs one search headless.
#include <search/KvnFind.h>
#include <rtl/Drives.h>
#include <rtl/MainThread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Builds a small tree in the temporary directory, maps it as drive K, searches it for one mask and
// turns the list of hits into the exit status. The worker's events arrive while this thread serves
// synchronized calls, so the wait has to keep serving them; a plain sleep would leave the search
// standing.
int main() {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("kvnfind-consumer-" + std::to_string(getpid()));
  fs::create_directories(root / "sub");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // search starts.
  std::ofstream(root / "sub" / "hello.txt") << "hello";
  std::ofstream(root / "other.dat") << "other";
  rtl::MapDrive('K', root.string());

  search::TKvnFind find(nullptr);
  std::vector<std::string> hits;
  bool completed = false;
  find.SetOnFileFound([&](rtl::TObject*, std::string directory, rtl::TSearchRec info) {
    hits.push_back(directory + "\\" + info.Name);
  });
  find.SetOnCompleted([&](rtl::TObject*) { completed = true; });
  find.SetDrives("k");
  find.SetFileMask("*.txt");
  find.Start();
  // A search that never completes ends as FAILED after 30 seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!completed && std::chrono::steady_clock::now() < deadline)
    rtl::ServeSynchronized(std::chrono::milliseconds(50));

  fs::remove_all(root);
  const bool ok = completed && hits == std::vector<std::string>{"K:\\sub\\hello.txt"};
  std::printf("%s: %zu hit(s)\n", ok ? "ok" : "FAILED", hits.size());
  return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
