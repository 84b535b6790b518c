#include "SearchFixture.h"

namespace testing_support {

TSearchFixture::TSearchFixture(const std::string& Mask, const rtl::TWalkOptions& Options) {
  tree.MapDrive('T');
  find.SetDrives("T");
  find.SetFileMask(Mask);
  find.SetWalkOptions(Options);
}

void TSearchFixture::StartSearch() {
  recorder.Events.clear();
  // So that the test's walk takes what its helpers read ahead, rather than reading it again.
  if (find.WalkOptions().SettledAfter == TestSettledAfter) AwaitSettled();
  find.Start();
}

}  // namespace testing_support
