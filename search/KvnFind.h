// The search component. A TKvnFind holds the settings of a file search and the handlers that
// receive its results; Start runs the search on a TFindThread, which walks the drives and
// directories depth-first and raises the events on the main thread through synchronised calls.
// The main thread must serve those calls (a GUI's loop does; a headless program calls
// rtl::ServeSynchronized). Sender in every event is the worker, never the component.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "rtl/Component.h"
#include "rtl/SearchRec.h"
#include "rtl/StringList.h"
#include "rtl/Thread.h"

namespace rtl {
class TFileBatch;
class TListingReadAhead;
struct TFileScan;
}  // namespace rtl

namespace search {

class TTextScanner;

using TMatchEvent =
    std::function<void(rtl::TObject* Sender, std::string directory, rtl::TSearchRec fileinfo)>;
using TChangeDirEvent = std::function<void(rtl::TObject* Sender, std::string directory)>;

// One search, from its plan to its completion. The component fills its settings while it is
// suspended and then lets it run; from then on only the worker writes them.
class TFindThread : public rtl::TThread {
 public:
  TFindThread();
  ~TFindThread() override;

  // The settings as Start handed them over (read them only after Start; they do not change).
  const std::string& Mask() const { return FMask; }
  const std::string& DriveLetters() const { return FDriveLetters; }
  const rtl::TStringList& DirList() const { return FDirList; }
  const rtl::TStringList& FileList() const { return FFileList; }

 protected:
  void Execute() override;

 private:
  friend class TKvnFind;

  // False when stopped before the end.
  bool SearchDrives();
  void SearchDirectory(const std::string& directory);
  void MatchFiles(const std::string& directory);
  bool ShorterThanText(const rtl::TSearchRec& entry) const;
  bool PassesFileList(const std::string& name) const;
  // What the read-ahead is to search in the files of the directories it lists ahead, if anything.
  std::optional<rtl::TFileScan> FilesToScanAhead() const;
  void QueueForContent(const rtl::TSearchRec& entry);
  void SearchQueued();
  // Each reports the file when it holds the text, and says whether it did.
  bool SearchFetched(std::string_view bytes);
  bool SearchContent();
  void DoChangeDirectory();
  void DoFileFound();
  void DoCompleted();

  int32_t FTextLen = 0;
  // Hits reported so far: whether a handler has run since a listing.
  unsigned FReported = 0;
  bool FMatchCase = false;
  TMatchEvent FFileFoundHandler;
  TChangeDirEvent FChangeDirHandler;
  rtl::TNotifyEvent FCompletedHandler;
  // The calls that Synchronize hands over, made once, so that the main thread finds each where it
  // has found it before rather than in a new object on this thread's stack.
  const std::function<void()> FChangeDirectoryCall;
  const std::function<void()> FFileFoundCall;
  const std::function<void()> FCompletedCall;
  // What the handlers are given. The worker rewrites them for every event, so they start a cache
  // line of their own: the main thread then fetches only them from this thread, not the handlers.
  alignas(64) rtl::TSearchRec FFileInfo;
  std::string FDirectory;
  std::string FText;
  std::string FMask;
  std::string FDriveLetters;
  rtl::TStringList FFileList;
  rtl::TStringList FDirList;
  // FFileList by rtl::CaseKey, so that each look-up is one probe instead of a scan.
  std::unordered_set<std::string> FFileKeys;
  // Made once per search rather than per file: the scanner for FText and the read buffer.
  std::unique_ptr<TTextScanner> FScanner;
  std::vector<char> FReadBuffer;
  // The files of the listing at hand still to be searched for the text, and what a batch read of
  // them holds.
  std::vector<rtl::TSearchRec> FQueued;
  // The batch while a content search runs, else empty, and how many files it reads ahead.
  std::unique_ptr<rtl::TFileBatch> FBatch;
  std::size_t FReadAhead = 1;
  // Made on the worker, for the walk's whole search.
  std::unique_ptr<rtl::TListingReadAhead> FListingsAhead;
};

class TKvnFind : public rtl::TComponent {
 public:
  explicit TKvnFind(rtl::TComponent* AOwner);
  // Asks a running search to stop and does not wait for it.
  ~TKvnFind() override;

  const TMatchEvent& OnFileFound() const { return FFileFoundHandler; }
  void SetOnFileFound(TMatchEvent Value) { FFileFoundHandler = std::move(Value); }
  const rtl::TNotifyEvent& OnCompleted() const { return FCompletedHandler; }
  void SetOnCompleted(rtl::TNotifyEvent Value) { FCompletedHandler = std::move(Value); }
  const TChangeDirEvent& OnChangeDirectory() const { return FChangeDirHandler; }
  void SetOnChangeDirectory(TChangeDirEvent Value) { FChangeDirHandler = std::move(Value); }

  bool CaseSensitive() const { return FMatchCase; }
  void SetCaseSensitive(bool Value) { FMatchCase = Value; }
  const std::string& ContainingText() const { return FText; }
  void SetContainingText(const std::string& Value);
  // The component's own list, sorted and without duplicates; callers may edit it in place.
  rtl::TStringList& Directories() { return FDirList; }
  // Replaces the list's contents: the given entries, sorted, without repeats and empty entries.
  void SetDirectories(const rtl::TStringList& Value);
  const std::string& Drives() const { return FDriveLetters; }
  // Keeps only the letters A-Z (small letters raised), in their order, repeats included.
  void SetDrives(const std::string& Value);
  rtl::TStringList& Files() { return FFileList; }
  void SetFiles(const rtl::TStringList& Value);
  const std::string& FileMask() const { return FMask; }
  void SetFileMask(const std::string& Value) { FMask = Value; }
  rtl::TThreadPriority ThreadPriority() const { return FPriority; }
  void SetThreadPriority(rtl::TThreadPriority Value) { FPriority = Value; }

  void Start();
  void Stop();
  void Pause();
  void Resume();
  // Appends the letter of every fixed drive, A to Z, to Drives.
  void GetFixedDrives(std::string& Drives) const;

  // The current worker, kept until the next Start; nullptr before the first.
  const TFindThread* Thread() const { return FThread; }

 private:
  void ReleaseWorker();

  bool FMatchCase = false;
  rtl::TThreadPriority FPriority = rtl::TThreadPriority::tpNormal;
  rtl::TStringList FDirList;
  rtl::TStringList FFileList;
  std::string FText;
  std::string FMask = "*.exe";
  std::string FDriveLetters = "C";
  TMatchEvent FFileFoundHandler;
  TChangeDirEvent FChangeDirHandler;
  rtl::TNotifyEvent FCompletedHandler;
  TFindThread* FThread = nullptr;
  bool FStarted = false;
};

}  // namespace search
