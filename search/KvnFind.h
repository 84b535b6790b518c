// The search component. A TKvnFind holds the settings of a file search and the handlers that
// receive its results; Start runs the search on a TFindThread, which walks the drives and
// directories depth-first and raises the events on the main thread through synchronised calls.
// The main thread must serve those calls (a GUI's loop does; a headless program calls
// rtl::ServeSynchronized). Sender in every event is the worker, never the component.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "rtl/Component.h"
#include "rtl/SearchRec.h"
#include "rtl/StringList.h"
#include "rtl/Thread.h"
#include "rtl/WalkOptions.h"

namespace search {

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
  class TSearch;

  void DoCompleted();

  bool FMatchCase = false;
  TMatchEvent FFileFoundHandler;
  TChangeDirEvent FChangeDirHandler;
  rtl::TNotifyEvent FCompletedHandler;
  const std::function<void()> FCompletedCall;
  std::string FText;
  std::string FMask;
  std::string FDriveLetters;
  rtl::TStringList FFileList;
  rtl::TStringList FDirList;
  rtl::TWalkOptions FWalkOptions;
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
  // The mechanisms that make a search fast (see rtl/WalkOptions.h); every one is on unless
  // switched off here. Like the other settings, taken by the next Start.
  const rtl::TWalkOptions& WalkOptions() const { return FWalkOptions; }
  void SetWalkOptions(const rtl::TWalkOptions& Value) { FWalkOptions = Value; }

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
  rtl::TWalkOptions FWalkOptions;
  TFindThread* FThread = nullptr;
  bool FStarted = false;
};

}  // namespace search
