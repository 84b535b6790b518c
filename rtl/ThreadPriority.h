// The seven thread priorities, lowest first.
#pragma once

namespace rtl {

enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

}  // namespace rtl
