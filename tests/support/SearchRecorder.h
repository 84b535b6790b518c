// Binds all three events of a TKvnFind and records them as readable lines, in order:
//   "enter T:\dir", "found T:\dir\name", "completed".
// The test's main thread serves the worker's synchronised calls through RunUntil.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "search/KvnFind.h"

namespace testing_support {

class TSearchRecorder {
 public:
  explicit TSearchRecorder(search::TKvnFind& Find);

  std::vector<std::string> Events;
  // Runs inside each handler after the event is recorded: a test acts from a handler here.
  std::function<void(const std::string& Event)> OnEvent;

  std::vector<std::string> Entered() const;
  std::vector<std::string> Found() const;
  int Completions() const;

  // Serves synchronised calls until Done() holds; false when Timeout passed first.
  bool RunUntil(const std::function<bool()>& Done,
                std::chrono::milliseconds Timeout = std::chrono::seconds(30));
  // Until the search completed, or its worker ended without completing.
  bool RunToEnd(std::chrono::milliseconds Timeout = std::chrono::seconds(30));
  // Serves calls for a while, for checks that nothing more arrives.
  void ServeFor(std::chrono::milliseconds Duration);

 private:
  void Record(std::string Event);
  search::TKvnFind& FFind;
};

}  // namespace testing_support
