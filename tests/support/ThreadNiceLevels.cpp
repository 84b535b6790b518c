#include "ThreadNiceLevels.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {

std::map<int, int> NiceLevelsOfThreads(std::string_view Name) {
  std::map<int, int> levels;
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
    // After the name, the nice level is the 17th field.
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    for (int i = 0; i < 17 && fields >> field; ++i) {
    }
    levels[std::stoi(task.path().filename().string())] = std::stoi(field);
  }
  return levels;
}

}  // namespace testing_support
