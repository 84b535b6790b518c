// How many processors a search may keep busy at once. A container's processor limit is not an
// affinity: all the host's processors stay visible, while the control group grants only so much
// time of them in each period, and threads beyond that only wait for their turn, spinning
// included.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace rtl::posix {

// The processors that the calling thread may run on, bounded by the processor time that the
// process's control groups grant; at least one.
std::size_t ProcessorsToUse();

// The bound that control groups set, in whole processors rounded down (at least one), or nothing
// where none is set. CgroupList is the process's list of groups, as /proc/self/cgroup gives it;
// Root is where the control group file systems are mounted: the unified one at Root or at
// Root/unified, and the processor controller of the older kind at Root/cpu or
// Root/cpu,cpuacct. A group's limit holds for the groups below it, so every group up to the
// mount's root is asked; one that is not found there (a container sees its own group as the
// root) is asked through its nearest parent that is.
std::optional<std::size_t> ProcessorsGranted(const std::string& CgroupList,
                                             const std::filesystem::path& Root);

}  // namespace rtl::posix
