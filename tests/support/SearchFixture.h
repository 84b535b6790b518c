// The common ground of the engine's end-to-end tests: a fixture tree mapped as drive T, a TKvnFind
// searching T by a mask, and a recorder of its events.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "FixtureTree.h"
#include "SearchRecorder.h"
#include "search/KvnFind.h"

namespace testing_support {

class TSearchFixture : public ::testing::Test {
 protected:
  explicit TSearchFixture(const std::string& Mask);

  // Forgets the events recorded so far and starts the search.
  void StartSearch();

  TFixtureTree tree;
  search::TKvnFind find{nullptr};
  TSearchRecorder recorder{find};
};

}  // namespace testing_support
