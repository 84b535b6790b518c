// The mechanisms that make a search fast, each of which can be switched off here and nowhere
// else. Simple() switches all of them off: the walk then lists every directory itself, twice, and
// opens, reads and closes every file itself, one after the other, on the worker alone. Whatever
// the options, a search finds the same files and reports the same events in the same order; only
// its speed differs.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

namespace rtl {

struct TWalkOptions {
  // Every mechanism on, each bounded by what the machine offers when the search starts.
  TWalkOptions();
  static TWalkOptions Simple();

  // Threads that list directories ahead of the walk, at most: fewer where the processors that
  // the worker and the main thread keep busy leave none to spare.
  std::size_t Listers;
  // Whether those threads also search a content search's small files.
  bool FilesSearchedAhead;
  // Whether a directory's second listing (for its subdirectories) is taken from the first one's
  // read, where the directory is unchanged since.
  bool SecondListingReused;
  // Whether a directory that the walk reads itself is opened by its whole path in one call, where
  // no link lies on that path, rather than through its drive's root in three.
  bool OpenedByWholePath;
  // Submission rings (io_uring) that read a content search's small files in batches, at most:
  // one on the worker, the others each on a thread of its own. None: each file is opened, read
  // and closed by itself.
  std::size_t Rings;
  // Whether a large file is read in wide windows, a few calls to the kernel where chunks take
  // many.
  bool WideReads;
  // Threads that help read and scan a large file's windows, at most.
  std::size_t ScannerHelpers;
  // How long before it was read a directory's or a file's times must have last changed for what
  // was read ahead of the walk to be trusted: file systems keep times in steps, and an entry
  // changed within one may change again and keep its times. Unset, the file system decides: a
  // moment where it keeps times to the nanosecond, seconds elsewhere.
  std::optional<std::chrono::milliseconds> SettledAfter;
};

}  // namespace rtl
