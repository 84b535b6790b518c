// The common ground of the engine's end-to-end tests: a fixture tree mapped as drive T, a TKvnFind
// searching T by a mask with the given walk options, and a recorder of its events.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "FixtureTree.h"
#include "SearchRecorder.h"
#include "WalkOptions.h"
#include "rtl/WalkOptions.h"
#include "search/KvnFind.h"

namespace testing_support {

class TSearchFixture : public ::testing::Test {
 protected:
  explicit TSearchFixture(const std::string& Mask,
                          const rtl::TWalkOptions& Options = rtl::TWalkOptions());

  // Forgets the events recorded so far and starts the search, once what the walk reads ahead of
  // it may be trusted.
  void StartSearch();

  TFixtureTree tree;
  search::TKvnFind find{nullptr};
  TSearchRecorder recorder{find};
};

// The same for a suite that runs each test on the plain path and with every mechanism on:
// INSTANTIATE_TEST_SUITE_P(Walks, Suite, BothWalks(), WalkName).
class TWalkedSearchFixture : public ::testing::WithParamInterface<TWalkKind>,
                             public TSearchFixture {
 protected:
  explicit TWalkedSearchFixture(const std::string& Mask)
      : TSearchFixture(Mask, GetParam().Options) {}
};

}  // namespace testing_support
