// The file system's own record of which files in one directory are opened (inotify): nothing in
// the search can hide an open from it. POSIX hosts only.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

class TOpenWatch {
 public:
  explicit TOpenWatch(const std::string& Directory);
  ~TOpenWatch();
  TOpenWatch(const TOpenWatch&) = delete;
  TOpenWatch& operator=(const TOpenWatch&) = delete;

  // The names of the files (not directories) opened since the last call.
  std::vector<std::string> Opened();
  // Whether the kernel dropped events because too many came at once: Opened then tells too few.
  bool Overflowed() const { return FOverflowed; }

 private:
  int FWatch;
  bool FOverflowed = false;
};

}  // namespace testing_support
