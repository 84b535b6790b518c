/*
 * Maps drive T before pointing the search at it, and drops old events before each start.
 */
#include "SearchFixture.h"

namespace testing_support {

TSearchFixture::TSearchFixture(const std::string& Mask) {
  tree.MapDrive('T');
  find.SetDrives("T");
  find.SetFileMask(Mask);
}

void TSearchFixture::StartSearch() {
  recorder.Events.clear();
  find.Start();
}

}  // namespace testing_support
