// Replays every kept input of one fuzz target (its seeds and the crashes found so far) through the
// target, so that a fault once found stays fixed. The corpus folder is given by the build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size);

namespace fuzz {

void Fail(const char* What) {
  throw std::logic_error(What);
}

}  // namespace fuzz

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> KeptInputs() {
  std::vector<fs::path> inputs;
  for (const fs::directory_entry& entry : fs::directory_iterator(KVN_FUZZ_CORPUS))
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

TEST(CorpusReplay, EveryKeptInputKeepsEveryProperty) {
  const std::vector<fs::path> inputs = KeptInputs();
  ASSERT_FALSE(inputs.empty()) << "no kept input in " << KVN_FUZZ_CORPUS;
  for (const fs::path& path : inputs) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    try {
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    } catch (const std::logic_error& broken) {
      ADD_FAILURE() << path.filename().string() << ": " << broken.what();
    }
  }
}

}  // namespace
