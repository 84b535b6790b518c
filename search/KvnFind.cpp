#include "search/KvnFind.h"

#include <utility>

#include "rtl/Drives.h"
#include "rtl/internal/TextCompare.h"
#include "rtl/internal/Tuning.h"
#include "rtl/internal/WalkContext.h"

namespace search {

TKvnFind::TKvnFind(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {
  FDirList.SetSorted(true);
  FDirList.SetDuplicates(rtl::TDuplicates::dupIgnore);
}

TKvnFind::~TKvnFind() {
  DestroyComponents();
  // The worker is asked to stop but not waited for; it delivers nothing more and is reclaimed
  // once it has ended.
  if (FThread != nullptr) {
    FThread->Terminate();
    rtl::ReleaseThreadLater(std::unique_ptr<rtl::TThread>(FThread));
    FThread = nullptr;
  }
}

void TKvnFind::SetContainingText(const std::string& Value) {
  FText = Value;
}

void TKvnFind::SetDirectories(const rtl::TStringList& Value) {
  rtl::TStringList given;
  given.AddStrings(Value);  // Value may be FDirList itself.
  FDirList.Clear();
  FDirList.AddStrings(given);
  for (int index = FDirList.IndexOf(""); index >= 0; index = FDirList.IndexOf(""))
    FDirList.Delete(index);
}

void TKvnFind::SetDrives(const std::string& Value) {
  std::string letters;
  for (char c : rtl::UpperCaseAscii(Value))
    if (c >= 'A' && c <= 'Z') letters += c;
  FDriveLetters = std::move(letters);
}

void TKvnFind::SetFiles(const rtl::TStringList& Value) {
  rtl::TStringList given;
  given.AddStrings(Value);
  FFileList.Clear();
  FFileList.AddStrings(given);
}

void TKvnFind::Start() {
  // While this waits for the earlier worker it serves other threads' calls; a handler among them
  // may start this component anew and leave a worker of its own, which is released in turn.
  while (FStarted && FThread != nullptr) {
    FThread->Terminate();
    ReleaseWorker();
  }
  FStarted = true;
  FThread = new TFindThread();

  FThread->FCompletedHandler = FCompletedHandler;
  FThread->FChangeDirHandler = FChangeDirHandler;
  FThread->FFileFoundHandler = FFileFoundHandler;
  FThread->FMask = FMask;
  FThread->FDirList.AddStrings(FDirList);
  FThread->FDriveLetters = FDriveLetters;
  for (const std::string& entry : FFileList) {
    const std::size_t first = entry.find_first_not_of('\\');
    if (first != std::string::npos) FThread->FFileList.Add(entry.substr(first));
  }
  FThread->FText = FText;
  FThread->FMatchCase = FMatchCase;
  FThread->FWalkOptions = FWalkOptions;

  FThread->SetPriority(FPriority);
  rtl::TWalkContext::PrepareFor(FWalkOptions);
  FThread->Resume();
}

void TKvnFind::ReleaseWorker() {
  std::unique_ptr<rtl::TThread> worker(std::exchange(FThread, nullptr));
  // A worker whose event is being handled (Start called from that handler, or from a call that
  // the handler serves while it waits, as a modal loop does) waits for that handler to return,
  // so it cannot be waited for here.
  if (worker->SynchronizedCallRunning()) {
    rtl::ReleaseThreadLater(std::move(worker));
    return;
  }
  // Otherwise it is waited for, its synchronised calls served; a paused worker is woken by the
  // stop request and ends at once. One that a file system holds in the kernel is not waited for
  // beyond a moment: the window would freeze until the file system answered.
  rtl::ReleaseThreadWithin(std::move(worker), rtl::tuning::StoppedWorkerWait);
}

void TKvnFind::Stop() {
  if (FThread != nullptr) FThread->Terminate();
}

void TKvnFind::Pause() {
  if (FThread != nullptr && !FThread->Suspended()) FThread->Suspend();
}

void TKvnFind::Resume() {
  if (FThread != nullptr && FThread->Suspended()) FThread->Resume();
}

void TKvnFind::GetFixedDrives(std::string& Drives) const {
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (rtl::GetDriveType(std::string{letter, ':', '\\'}) == rtl::DRIVE_FIXED) Drives += letter;
}

}  // namespace search
