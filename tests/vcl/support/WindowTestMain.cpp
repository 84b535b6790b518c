// The main of every window test program: the application on Qt's offscreen platform, so that the
// tests need no display, then the tests.
#include <gtest/gtest.h>

#include <cstdlib>

#include "vcl/Application.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::InitGoogleTest(&argc, argv);
  vcl::TApplication application(argv);
  if (!application.Initialize()) return 1;
  return RUN_ALL_TESTS();
}
