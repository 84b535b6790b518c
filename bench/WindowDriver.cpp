// Runs one search through the real finder window, as a user would: the tree's root is mapped as
// drive K, the window's fields are filled, "Start" is pressed and the application's loop serves
// the search until the window's completion handler has run. Its output is that of
// HeadlessDriver, from the window's results list: each line ended by a NUL byte on standard
// output, and one line of JSON on standard error. On Linux run it with QT_QPA_PLATFORM=offscreen;
// on Windows, and under Wine, it shows the window.
//
//   WindowDriver ROOT MASK [TEXT [--case]]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DriverSupport.h"
#include "finder/FinderForm.h"
#include "rtl/Drives.h"
#include "vcl/Application.h"

int main(int argc, char** argv) {
  bench::TDriverSettings settings;
  if (!bench::ParseDriverArguments(argc, argv, settings)) return 2;
  vcl::TApplication application(argv);
  if (!application.Initialize()) return 1;
  rtl::MapDrive(bench::Drive, settings.Root);
  application.CreateForm(finder::FindForm);
  finder::TFindForm& form = *finder::FindForm;

  // The window's own completion handler runs first; then the loop ends and the time is taken.
  std::chrono::steady_clock::time_point completedAt;
  const rtl::TNotifyEvent windowCompleted = form.KvnFind1->OnCompleted();
  form.KvnFind1->SetOnCompleted([&](rtl::TObject* Sender) {
    windowCompleted(Sender);
    completedAt = std::chrono::steady_clock::now();
    application.Terminate();
  });

  form.EditDrives->SetText(std::string(1, bench::Drive));
  form.EditMask->SetText(settings.Mask);
  form.EditText->SetText(settings.Text);
  form.CheckBoxCase->SetChecked(settings.CaseSensitive);
  const auto started = std::chrono::steady_clock::now();
  form.ButtonStart->Click();
  const int exitCode = application.Run();
  const std::chrono::duration<double> elapsed = completedAt - started;

  const std::vector<std::string>& hits = form.ListBoxResults->Items();
  bench::WriteHits(hits);
  std::fprintf(stderr,
               "{\"elapsed_s\": %.6f, \"max_rss_kib\": %ld, \"hits\": %zu, \"state\": \"%s\"}\n",
               elapsed.count(), bench::PeakResidentKiB(), hits.size(),
               form.ButtonStart->Enabled() ? "idle" : "searching");
  return exitCode;
}
