// The walk options that the engine's suites run under: the plain path, where the worker lists,
// opens and reads everything itself, and every mechanism on, with times that settle within a
// moment rather than seconds, so that what was read ahead is taken in tests too.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "rtl/WalkOptions.h"

namespace testing_support {

// Long enough for the steps in which the host stamps times (its clock tick), short enough that no
// test sleeps seconds.
constexpr std::chrono::milliseconds TestSettledAfter{50};

// Every mechanism on, each times settled after TestSettledAfter.
rtl::TWalkOptions AllMechanisms();
// Returns once every change made so far has settled for a walk with AllMechanisms().
void AwaitSettled();

// A suite parameterised by this runs each test on the plain path and with every mechanism on.
struct TWalkKind {
  const char* Name;
  rtl::TWalkOptions Options;
};
::testing::internal::ParamGenerator<TWalkKind> BothWalks();
void PrintTo(const TWalkKind& Kind, std::ostream* Out);
std::string WalkName(const ::testing::TestParamInfo<TWalkKind>& Info);

}  // namespace testing_support
