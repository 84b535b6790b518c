#include "ThreadNiceLevels.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace testing_support {

namespace {

// Calls Visit with the kernel's directory of each thread named Name, and what its stat line
// holds after the name.
void ForThreadsNamed(std::string_view Name,
                     const std::function<void(const std::filesystem::path& Task,
                                              const std::string& AfterName)>& Visit) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream stat(task.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The name stands in parentheses after the id and may hold any character; it ends at the
    // last parenthesis.
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open ||
        std::string_view(line).substr(open + 1, close - open - 1) != Name)
      continue;
    Visit(task.path(), line.substr(close + 2));
  }
}

}  // namespace

std::map<int, int> NiceLevelsOfThreads(std::string_view Name) {
  std::map<int, int> levels;
  ForThreadsNamed(Name, [&](const std::filesystem::path& Task, const std::string& AfterName) {
    // After the name, the nice level is the 17th field.
    std::istringstream fields(AfterName);
    std::string field;
    for (int i = 0; i < 17 && fields >> field; ++i) {
    }
    levels[std::stoi(Task.filename().string())] = std::stoi(field);
  });
  return levels;
}

int64_t BytesReadByThreads(std::string_view Name) {
  int64_t bytes = 0;
  ForThreadsNamed(Name, [&](const std::filesystem::path& Task, const std::string&) {
    std::ifstream io(Task / "io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
      if (key == "rchar:") bytes += value;
  });
  return bytes;
}

}  // namespace testing_support
