// An exception that a handler on the main thread lets escape, as from a button's click, reaches
// the last-resort handler as one carried out of a worker's Execute does: its message appears in an
// error box, and once the box is closed the loop ends with exit code 1. The toolkit's own frames
// would otherwise end the program without a word. (Alone in its program: after the loop has been
// told to end, no later loop would run.)
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include "Drive.h"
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
  std::string shown;
  QEventLoop loop;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text().toStdString();
      box->accept();
    }
  });
  watch.start(5);
  QTimer::singleShot(std::chrono::seconds(10), &loop, [&] { loop.exit(-1); });
  QTimer::singleShot(0, &loop, [&] { window_testing::Click(*button); });
  EXPECT_EQ(loop.exec(), 1);
  EXPECT_EQ(shown, "Thread creation error: no more threads");
}

}  // namespace
