// An exception that a handler on the main thread lets escape, as from a button's click, reaches
// the last-resort handler as one carried out of a worker's Execute does: its message appears in an
// error box, and once the box is closed the loop ends with exit code 1. The toolkit's own frames
// would otherwise end the program without a word. (Alone in its program: after the loop has been
// told to end, no later loop would run.)
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "Drive.h"
#include "EventLoop.h"
#include "vcl/Button.h"
#include "vcl/Form.h"

namespace {

TEST(HandlerException, FromAClickShowsItsMessageAndEndsTheLoopWithExitCodeOne) {
  auto form = std::make_unique<vcl::TForm>(nullptr);
  form->SetClientSize(200, 100);
  auto* button = new vcl::TButton(form.get());
  button->SetParent(form.get());
  button->SetBounds(10, 10, 75, 25);
  button->SetOnClick(
      [](rtl::TObject*) { throw std::runtime_error("Thread creation error: no more threads"); });
  form->Show();
  const window_testing::TLastResort last =
      window_testing::RunUntilLastResort([&] { window_testing::Click(*button); });
  EXPECT_EQ(last.ExitCode, 1);
  EXPECT_EQ(last.Shown, "Thread creation error: no more threads");
}

}  // namespace
