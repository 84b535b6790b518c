// A program whose worker thread carries an exception out of its Execute. The application must
// show the exception's message in an error box and, once it is closed, end with exit code 1.
#include <stdexcept>

#include "rtl/Thread.h"
#include "vcl/Application.h"
#include "vcl/Form.h"

namespace {

class TThrowingThread : public rtl::TThread {
 public:
  TThrowingThread() : TThread(true) {}
  ~TThrowingThread() override { TerminateAndWait(); }

 protected:
  void Execute() override { throw std::runtime_error("the worker failed"); }
};

}  // namespace

int main(int /*argc*/, char* argv[]) {
  vcl::TApplication application(argv);
  if (!application.Initialize()) return 2;
  vcl::TForm* form = nullptr;
  application.CreateForm(form);
  form->SetCaption("Unhandled exception check");
  TThrowingThread thread;
  thread.Resume();
  return application.Run();
}
