// A listing record on every host: copies share its listing, as a handler's copy of a hit does.
#include <gtest/gtest.h>

#include "FixtureTree.h"
#include "rtl/internal/Listing.h"

namespace {

using rtl::TSearchRec;

TEST(ListingRecord, CopiesShareTheListingAndANewListingInACopyLeavesTheOriginalOpen) {
  testing_support::TFixtureTree tree;
  for (const char* name : {"a", "b", "c"}) tree.WriteFile(name);
  tree.MapDrive('T');
  TSearchRec entry;
  ASSERT_EQ(rtl::FindFirst("T:\\*", rtl::faAnyFile, entry), 0);
  TSearchRec copy = entry;
  ASSERT_EQ(rtl::FindFirst("T:\\a", rtl::faAnyFile, copy), 0);
  EXPECT_EQ(copy.Name, "a");
  EXPECT_EQ(rtl::FindNext(entry), 0);
  TSearchRec shared = entry;
  rtl::FindClose(entry);
  EXPECT_NE(rtl::FindNext(shared), 0);  // Closing ends the listing for every copy.
  rtl::FindClose(copy);
}

}  // namespace
