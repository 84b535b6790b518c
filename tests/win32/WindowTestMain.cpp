// The main of the Win32 window suites: the controls need the application made first.
#include <gtest/gtest.h>

#include "vcl/Application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  vcl::TApplication application(argv);
  application.Initialize();
  return RUN_ALL_TESTS();
}
