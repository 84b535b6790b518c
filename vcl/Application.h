// TApplication: the program's application object, one per program, reachable as Application.
//
// Initialize readies the windowing system; when there is no display to show a window on, it says
// so on standard error and returns false. From then on the application serves the synchronised
// calls of worker threads on the main thread as soon as they are made, also while a modal loop or
// a held mouse button keeps the main thread busy. CreateForm makes a form that the application
// owns; the first one made becomes the main form. Run shows the main form and dispatches events
// until the main form is closed, and returns the program's exit code: 0, or 1 when a worker thread
// carried an exception out of its Execute (its message is shown in an error box first).
#pragma once

#include <memory>

#include "rtl/Component.h"
#include "vcl/Form.h"

namespace vcl {

class TApplication : public rtl::TComponent {
 public:
  // The program's command line, which must outlive the application. Only the program's name is
  // read from it: the program takes no options, and the toolkit is given none of its own.
  explicit TApplication(char** argv);
  // Destroys the forms, then closes the windowing system.
  ~TApplication() override;

  bool Initialize();

  template <class TFormClass>
  void CreateForm(TFormClass*& Reference) {
    Reference = new TFormClass(this);
    if (FMainForm == nullptr) FMainForm = Reference;
  }
  TForm* MainForm() const { return FMainForm; }

  int Run();
  // Ends Run's loop with exit code 0.
  void Terminate();

 private:
  struct TSystem;

  char** FArgv;
  std::unique_ptr<TSystem> FSystem;
  TForm* FMainForm = nullptr;
};

// The application object while one exists, else nullptr.
extern TApplication* Application;

}  // namespace vcl
