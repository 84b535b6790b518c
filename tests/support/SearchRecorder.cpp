/*
 * Turns a search's events into prefixed text lines and lets a test wait on them. The handlers set
 * in the constructor feed Record, and the queries pick lines back out by prefix. The waiting loops
 * serve synchronised calls in short slices, so a condition is tested again between slices.
 */
#include "SearchRecorder.h"

#include "rtl/MainThread.h"

namespace testing_support {

TSearchRecorder::TSearchRecorder(search::TKvnFind& Find) : FFind(Find) {
  // The handlers hold this, so the recorder must stay alive and in place for as long as Find can
  // raise events.
  Find.SetOnChangeDirectory(
      [this](rtl::TObject*, std::string directory) { Record("enter " + directory); });
  Find.SetOnFileFound([this](rtl::TObject*, std::string directory, rtl::TSearchRec info) {
    Record("found " + directory + "\\" + info.Name);
  });
  Find.SetOnCompleted([this](rtl::TObject*) { Record("completed"); });
}

void TSearchRecorder::Record(std::string Event) {
  Events.push_back(Event);
  if (OnEvent) OnEvent(Event);
}

static std::vector<std::string> WithPrefix(const std::vector<std::string>& events,
                                           const std::string& prefix) {
  std::vector<std::string> result;
  // A search backwards from position 0 can match at the start alone: with "found ", the line
  // "found T:\a\b" gives "T:\a\b".
  for (const std::string& event : events)
    if (event.rfind(prefix, 0) == 0) result.push_back(event.substr(prefix.size()));
  return result;
}

std::vector<std::string> TSearchRecorder::Entered() const {
  return WithPrefix(Events, "enter ");
}
std::vector<std::string> TSearchRecorder::Found() const {
  return WithPrefix(Events, "found ");
}

int TSearchRecorder::Completions() const {
  int count = 0;
  for (const std::string& event : Events) count += event == "completed" ? 1 : 0;
  return count;
}

bool TSearchRecorder::RunUntil(const std::function<bool()>& Done,
                               std::chrono::milliseconds Timeout) {
  const auto deadline = std::chrono::steady_clock::now() + Timeout;
  // Done is asked before the clock, so a condition that already holds gives true even with a zero
  // Timeout.
  while (!Done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    rtl::ServeSynchronized(std::chrono::milliseconds(10));
  }
  return true;
}

bool TSearchRecorder::RunToEnd(std::chrono::milliseconds Timeout) {
  return RunUntil(
      [this] {
        const search::TFindThread* worker = FFind.Thread();
        // A missing or finished worker ends the wait too, so true does not prove completion;
        // Completions() tells.
        return Completions() > 0 || worker == nullptr || worker->Finished();
      },
      Timeout);
}

void TSearchRecorder::ServeFor(std::chrono::milliseconds Duration) {
  const auto deadline = std::chrono::steady_clock::now() + Duration;
  while (std::chrono::steady_clock::now() < deadline)
    rtl::ServeSynchronized(std::chrono::milliseconds(5));
}

}  // namespace testing_support
