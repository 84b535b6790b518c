// What the kernel tells of each thread of this process that bears a given name, for telling which
// threads a search has made, at what priority they run and what they have done. POSIX hosts only.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>

namespace testing_support {

// Nice levels by thread id.
std::map<int, int> NiceLevelsOfThreads(std::string_view Name);

// The bytes that those threads have read from files so far, all together.
int64_t BytesReadByThreads(std::string_view Name);

}  // namespace testing_support
