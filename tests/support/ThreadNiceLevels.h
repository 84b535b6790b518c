// The nice level of each thread of this process that bears a given name, as the kernel lists
// them, for telling which threads a search has made and at what priority they run. POSIX hosts
// only.
#pragma once

#include <map>
#include <string_view>

namespace testing_support {

// By thread id.
std::map<int, int> NiceLevelsOfThreads(std::string_view Name);

}  // namespace testing_support
