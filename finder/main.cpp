// The finder program: it makes the finder window and runs until the window is closed.
#include "finder/FinderForm.h"
#include "vcl/Application.h"

int main(int /*argc*/, char* argv[]) {
  vcl::TApplication application(argv);
  if (!application.Initialize()) return 1;
  application.CreateForm(finder::FindForm);
  return application.Run();
}
