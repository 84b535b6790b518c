#include "DriverSupport.h"

#include <cstdio>
#include <fstream>
#include <string_view>

namespace bench {

bool ParseDriverArguments(int argc, char** argv, TDriverSettings& Settings, bool TakesSimple) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (TakesSimple && !args.empty() && args.back() == "--simple") {
    Settings.Simple = true;
    args.pop_back();
  }
  if (!args.empty() && args.back() == "--case") {
    Settings.CaseSensitive = true;
    args.pop_back();
  }
  if (args.size() < 2 || args.size() > 3) {
    std::fprintf(stderr, "usage: %s ROOT MASK [TEXT [--case]]%s\n", argv[0],
                 TakesSimple ? " [--simple]" : "");
    return false;
  }
  Settings.Root = args[0];
  Settings.Mask = args[1];
  if (args.size() == 3) Settings.Text = args[2];
  return true;
}

long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  // stol skips the blanks after the six-character label and stops at the unit.
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// In one write: under Wine a windowed program's standard output takes each small write apart,
// which made writing a large search's hits take a minute.
void WriteHits(const std::vector<std::string>& Hits) {
  std::string all;
  for (const std::string& hit : Hits) all.append(hit).push_back('\0');
  std::fwrite(all.data(), 1, all.size(), stdout);
  std::fflush(stdout);
}

}  // namespace bench
