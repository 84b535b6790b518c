// Where a content search gets each file's verdict, in one place. A file that the walk's helpers
// searched ahead and that is unchanged since is taken as they found it; the small files of a
// listing are read in batches on the submission rings where the host has them; every other file
// is read by the worker itself, a large one in wide windows with helper threads beside it where
// the options allow. The verdicts come in the listing's order, each file looked at only after the
// handlers for the hits before it have run, so that what they change is seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/SearchRec.h"
#include "rtl/internal/FileBatch.h"
#include "rtl/internal/WalkContext.h"
#include "search/ContentScan.h"
#include "search/FileContent.h"

namespace search {

class TContentSource {
 public:
  // What the source asks of the worker that it serves.
  struct TWorker {
    // Waits while the search is paused, then says whether it was stopped.
    std::function<bool()> Stopped;
    // Whether the search is paused now; asked by the threads that help scan a large file.
    std::function<bool()> Paused;
    // How many pauses the worker has waited out so far.
    std::function<unsigned()> PausesWaited;
  };
  // Reports a file that holds the text; the record is the caller's to keep.
  using THit = std::function<void(rtl::TSearchRec& File)>;

  // Made on the worker, which the host may tie its rings to. Directory names the directory whose
  // files are added, as the walk spells it; it is read when they are searched.
  TContentSource(rtl::TWalkContext& Walk, const TTextScanner& Scanner, const std::string& Directory,
                 TWorker Worker);
  ~TContentSource();
  TContentSource(const TContentSource&) = delete;
  TContentSource& operator=(const TContentSource&) = delete;

  // Takes a file of the listing at hand to be searched; once enough are queued, searches them,
  // reporting each hit. A file that the listing knows to be shorter than the text is passed over.
  void Add(const rtl::TSearchRec& File, const THit& Hit);
  // Searches every file still queued, in order, while their listing is still open.
  void Flush(const THit& Hit);

  // How the worker reads a file of Size bytes itself under Options: in wide windows from a size
  // on where they are on, and with helper threads from a larger size on, as many as are to be had.
  static TReading ReadingOf(int64_t Size, const rtl::TWalkOptions& Options);

 private:
  bool ReadByWorker(rtl::TSearchRec& File);

  rtl::TWalkContext& FWalk;
  const TTextScanner& FScanner;
  const std::string& FDirectory;
  const TWorker FWorker;
  rtl::TFileBatch FBatch;
  // How many files a batch reads ahead: as far as files turn out not to hold the text, so that
  // where most do, each file is still read once.
  std::size_t FReadAhead = 1;
  std::vector<rtl::TSearchRec> FQueued;
  // The worker's read buffer, made once per search rather than per file.
  std::vector<char> FReadBuffer;
};

}  // namespace search
