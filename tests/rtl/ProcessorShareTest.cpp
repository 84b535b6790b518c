// How many processors' worth of time the control groups grant, read from a layout of their files
// as the kernel mounts them: the unified kind, the older split kind, and a container's view.
#include "rtl/linux/ProcessorShare.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "FixtureTree.h"

namespace {

// One layout of control group files, the groups a process is listed in, and the processors
// expected from the two.
struct TGrantCase {
  // Also becomes the test's name, so it must be unique and hold only letters and digits.
  const char* Name;
  std::map<std::string, std::string> Files;  // Below the mount root.
  // In the form of /proc/self/cgroup: hierarchy number, controllers and group path, split by
  // colons.
  std::string CgroupList;
  // Empty when no limit applies, which differs from a grant of one.
  std::optional<std::size_t> Granted;
};

// GoogleTest calls this to show a row, and the name alone keeps failures readable.
void PrintTo(const TGrantCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

class ProcessorShare : public ::testing::TestWithParam<TGrantCase> {};

TEST_P(ProcessorShare, TheTightestLimitOfTheGroupAndItsParentsHolds) {
  testing_support::TFixtureTree root;
  // The rows leave out the line end that the kernel writes after each value, so it is added here.
  for (const auto& [file, content] : GetParam().Files) root.WriteFile(file, content + "\n");
  EXPECT_EQ(rtl::posix::ProcessorsGranted(GetParam().CgroupList, root.Root()), GetParam().Granted);
}

// Number 0 with no controllers named marks the unified hierarchy.
const std::string Unified = "0::/user/app\n";
// Only the middle line names the cpu controller, and its files lie in a directory called
// "cpu,cpuacct".
const std::string Split = "4:memory:/user/app\n3:cpu,cpuacct:/user/app\n1:name=systemd:/\n";

// A grant is quota over period, rounded down but at least one: 250000 / 100000 gives 2, and 20000
// / 100000 gives 1. The smallest along the path wins, so a parent's 200000 / 50000 = 4 beats the
// group's own 6. "max" and -1 set no limit. The container's listed path has no files below the
// mount, so the limit at the mount root counts. Controller names are compared whole: "cpuacct"
// alone must not pick up the limit under "cpu".
INSTANTIATE_TEST_SUITE_P(
    Layouts, ProcessorShare,
    ::testing::Values(
        TGrantCase{"UnifiedWithoutLimits",
                   {{"cgroup.controllers", "cpu"}, {"user/app/cpu.max", "max 100000"}},
                   Unified,
                   std::nullopt},
        TGrantCase{"UnifiedOwnLimitRoundedDown",
                   {{"cgroup.controllers", "cpu"}, {"user/app/cpu.max", "250000 100000"}},
                   Unified,
                   2},
        TGrantCase{"UnifiedParentsLimitHoldsBelow",
                   {{"cgroup.controllers", "cpu"},
                    {"user/cpu.max", "150000 100000"},
                    {"user/app/cpu.max", "400000 100000"}},
                   Unified,
                   1},
        TGrantCase{"UnifiedBelowAnOlderMount",
                   {{"unified/cgroup.controllers", ""}, {"unified/user/cpu.max", "300000 100000"}},
                   Unified,
                   3},
        TGrantCase{"LessThanOneProcessorStillGrantsOne",
                   {{"cgroup.controllers", "cpu"}, {"user/app/cpu.max", "20000 100000"}},
                   Unified,
                   1},
        TGrantCase{"ContainerSeesItsGroupAsTheRoot",
                   {{"cgroup.controllers", "cpu"}, {"cpu.max", "200000 100000"}},
                   "0::/docker/0123abcd\n",
                   2},
        TGrantCase{"SplitWithoutLimits",
                   {{"cpu,cpuacct/cpu.cfs_period_us", "100000"},
                    {"cpu,cpuacct/user/app/cpu.cfs_quota_us", "-1"},
                    {"cpu,cpuacct/user/app/cpu.cfs_period_us", "100000"}},
                   Split,
                   std::nullopt},
        TGrantCase{"SplitParentsLimit",
                   {{"cpu,cpuacct/cpu.cfs_period_us", "100000"},
                    {"cpu,cpuacct/user/cpu.cfs_quota_us", "200000"},
                    {"cpu,cpuacct/user/cpu.cfs_period_us", "50000"},
                    {"cpu,cpuacct/user/app/cpu.cfs_quota_us", "600000"},
                    {"cpu,cpuacct/user/app/cpu.cfs_period_us", "100000"}},
                   Split,
                   4},
        TGrantCase{"SplitLimitOfAControllerMountedAlone",
                   {{"cpu/cpu.cfs_period_us", "100000"},
                    {"cpu/user/app/cpu.cfs_quota_us", "100000"},
                    {"cpu/user/app/cpu.cfs_period_us", "100000"}},
                   "2:cpu:/user/app\n",
                   1},
        TGrantCase{"AGroupOfAnotherControllerSetsNoLimit",
                   {{"cpu/cpu.cfs_period_us", "100000"},
                    {"cpu/user/app/cpu.cfs_quota_us", "100000"},
                    {"cpu/user/app/cpu.cfs_period_us", "100000"}},
                   "2:cpuacct:/user/app\n",
                   std::nullopt},
        TGrantCase{"NoControlGroupsMounted", {}, Unified + Split, std::nullopt}),
    [](const ::testing::TestParamInfo<TGrantCase>& Info) { return std::string(Info.param.Name); });

}  // namespace
