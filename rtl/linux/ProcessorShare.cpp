#include "rtl/linux/ProcessorShare.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <vector>

namespace rtl::posix {

namespace {

// In processors: the quota of time a group may use in each period, over the period.
using TLimit = std::optional<double>;

// The words of a file's first line; none when it cannot be read.
std::vector<std::string> Words(const std::filesystem::path& File) {
  std::ifstream in(File);
  std::string line;
  std::getline(in, line);
  std::istringstream words(line);
  return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
}

// Nothing unless both are positive numbers: "max" and -1 are how the two kinds say "no limit".
TLimit Ratio(const std::string& Quota, const std::string& Period) {
  double quota = 0;
  double period = 0;
  if (!(std::istringstream(Quota) >> quota) || !(std::istringstream(Period) >> period) ||
      quota <= 0 || period <= 0)
    return std::nullopt;
  return quota / period;
}

// The unified kind: "QUOTA PERIOD" in one file.
TLimit UnifiedLimit(const std::filesystem::path& Group) {
  const std::vector<std::string> words = Words(Group / "cpu.max");
  return words.size() < 2 ? std::nullopt : Ratio(words[0], words[1]);
}

// The older kind: one file each.
TLimit SplitLimit(const std::filesystem::path& Group) {
  const std::vector<std::string> quota = Words(Group / "cpu.cfs_quota_us");
  const std::vector<std::string> period = Words(Group / "cpu.cfs_period_us");
  return quota.empty() || period.empty() ? std::nullopt : Ratio(quota[0], period[0]);
}

TLimit Tighter(TLimit A, TLimit B) {
  if (!A || !B) return A ? A : B;
  return std::min(*A, *B);
}

// The tightest limit of Group and every group above it, up to the mount's root.
TLimit LimitUpFrom(const std::filesystem::path& Mount, std::string_view Group,
                   TLimit (*Read)(const std::filesystem::path&)) {
  const std::size_t start = std::min(Group.size(), Group.find_first_not_of('/'));
  std::filesystem::path below(Group.substr(start));
  TLimit limit = Read(Mount / below);
  while (!below.empty()) {
    below = below.parent_path();
    limit = Tighter(limit, Read(Mount / below));
  }
  return limit;
}

bool Exists(const std::filesystem::path& Path) {
  std::error_code error;
  return std::filesystem::exists(Path, error);
}

}  // namespace

std::optional<std::size_t> ProcessorsGranted(const std::string& CgroupList,
                                             const std::filesystem::path& Root) {
  TLimit limit;
  std::istringstream lines(CgroupList);
  for (std::string line; std::getline(lines, line);) {
    // "ID:CONTROLLERS:PATH"; the unified hierarchy has the ID 0 and no controllers.
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string_view group = std::string_view(line).substr(second + 1);
    if (line.compare(0, first, "0") == 0 && controllers.empty()) {
      for (const std::filesystem::path& mount : {Root, Root / "unified"})
        if (Exists(mount / "cgroup.controllers"))
          limit = Tighter(limit, LimitUpFrom(mount, group, UnifiedLimit));
      continue;
    }
    std::istringstream names(controllers);
    bool processor = false;
    for (std::string name; std::getline(names, name, ',');) processor = processor || name == "cpu";
    if (!processor) continue;
    for (const std::filesystem::path& mount : {Root / "cpu", Root / "cpu,cpuacct"})
      if (Exists(mount / "cpu.cfs_period_us"))
        limit = Tighter(limit, LimitUpFrom(mount, group, SplitLimit));
  }
  if (!limit) return std::nullopt;
  return std::max<std::size_t>(1, static_cast<std::size_t>(*limit));
}

std::size_t ProcessorsToUse() {
  cpu_set_t processors;
  CPU_ZERO(&processors);
  std::size_t count = 1;
  if (sched_getaffinity(0, sizeof processors, &processors) == 0)
    count = std::max<std::size_t>(1, static_cast<std::size_t>(CPU_COUNT(&processors)));
  std::ifstream list("/proc/self/cgroup");
  const std::string groups{std::istreambuf_iterator<char>(list), std::istreambuf_iterator<char>()};
  const std::optional<std::size_t> granted = ProcessorsGranted(groups, "/sys/fs/cgroup");
  return granted ? std::min(count, *granted) : count;
}

}  // namespace rtl::posix
