/*
 * Connects the window's controls to one search component. The constructor builds the controls,
 * then the component, then attaches the three search handlers. Pressing Start copies the fields
 * and both lists into the component and switches the buttons to searching; from then on the
 * handlers fill the caption and the results list. ShowIdle undoes the switch, whether the search
 * completes or the user stops it.
 */
#include "finder/FinderForm.h"

#include <functional>

#include "finder/FinderFormLayout.h"

namespace finder {

TFindForm* FindForm = nullptr;

TFindForm::TFindForm(rtl::TComponent* AOwner) : vcl::TForm(AOwner) {
  // The control fields are null until the layout is loaded, and the handlers use them unchecked.
  vcl::LoadLayout(*this, FindFormLayout);
  KvnFind1 = new search::TKvnFind(this);
  KvnFind1->SetCaseSensitive(KvnFind1Settings.CaseSensitive);
  KvnFind1->SetDrives(std::string(KvnFind1Settings.Drives));
  KvnFind1->SetFileMask(std::string(KvnFind1Settings.FileMask));
  KvnFind1->SetThreadPriority(KvnFind1Settings.ThreadPriority);
  KvnFind1->SetContainingText(std::string(KvnFind1Settings.ContainingText));
  KvnFind1->SetOnFileFound(std::bind_front(&TFindForm::KvnFind1FileFound, this));
  KvnFind1->SetOnCompleted(std::bind_front(&TFindForm::KvnFind1Completed, this));
  KvnFind1->SetOnChangeDirectory(std::bind_front(&TFindForm::KvnFind1ChangeDirectory, this));
  // Has to stay last: FormCreate uses KvnFind1 and three of the edit boxes, so all of them must
  // exist by then.
  DoCreate();
}

void TFindForm::FormCreate(rtl::TObject*) {
  std::string drives;
  KvnFind1->GetFixedDrives(drives);
  EditDrives->SetText(drives);
  EditMask->SetText("*.exe");
  EditText->SetText("pellorn");
}

void TFindForm::ButtonAddPathsClick(rtl::TObject*) {
  ListBoxPaths->AddItem(EditPaths->Text());
}

void TFindForm::ButtonClearPathsClick(rtl::TObject*) {
  ListBoxPaths->Clear();
}

void TFindForm::ButtonAddFilesClick(rtl::TObject*) {
  ListBoxFiles->AddItem(EditFiles->Text());
}

void TFindForm::ButtonClearFilesClick(rtl::TObject*) {
  ListBoxFiles->Clear();
}

void TFindForm::ButtonStartClick(rtl::TObject*) {
  ListBoxResults->Clear();
  KvnFind1->SetDrives(EditDrives->Text());
  KvnFind1->SetFileMask(EditMask->Text());
  KvnFind1->SetContainingText(EditText->Text());
  // Both lists are emptied before they are refilled below; otherwise the entries of the previous
  // search would still limit this one.
  KvnFind1->Directories().Clear();
  KvnFind1->SetCaseSensitive(CheckBoxCase->Checked());
  KvnFind1->Files().Clear();
  // Filled in place rather than written, so that the directory list keeps an empty line.
  for (const std::string& path : ListBoxPaths->Items()) KvnFind1->Directories().Add(path);
  for (const std::string& file : ListBoxFiles->Items()) KvnFind1->Files().Add(file);
  ButtonStart->SetEnabled(false);
  ButtonStop->SetEnabled(true);
  ButtonContinue->SetEnabled(false);
  ButtonPause->SetEnabled(true);
  PanelConfig->SetEnabled(false);
  // Started only after the settings and flags are in place, so a completion served later is not
  // overwritten by the searching state.
  KvnFind1->Start();
}

void TFindForm::ButtonStopClick(rtl::TObject*) {
  KvnFind1->Stop();
  // Shows idle at once without waiting for the completion handler. If that runs as well, it merely
  // sets the same flags again.
  ShowIdle();
}

void TFindForm::ButtonNarrowClick(rtl::TObject* Sender) {
  ButtonStopClick(Sender);
  // The results must be copied before they are cleared. No search starts here: the next press of
  // Start passes these paths to the component as its file list.
  ListBoxFiles->SetItems(ListBoxResults->Items());
  ListBoxResults->Clear();
}

void TFindForm::ButtonPauseClick(rtl::TObject*) {
  KvnFind1->Pause();
  // Stop stays enabled during a pause, while Start and the settings panel stay disabled.
  ButtonPause->SetEnabled(false);
  ButtonContinue->SetEnabled(true);
}

void TFindForm::ButtonContinueClick(rtl::TObject*) {
  KvnFind1->Resume();
  ButtonContinue->SetEnabled(false);
  ButtonPause->SetEnabled(true);
}

void TFindForm::ButtonExitClick(rtl::TObject*) {
  Close();
}

void TFindForm::KvnFind1ChangeDirectory(rtl::TObject*, std::string directory) {
  LabelDirectory->SetCaption("Searching in: " + directory);
}

void TFindForm::KvnFind1FileFound(rtl::TObject*, std::string directory, rtl::TSearchRec fileinfo) {
  // Directory "K:\src" and name "main.c" give "K:\src\main.c", a form that ButtonNarrowClick can
  // reuse as a file entry.
  ListBoxResults->AddItem(directory + "\\" + fileinfo.Name);
}

void TFindForm::KvnFind1Completed(rtl::TObject*) {
  ShowIdle();
}

void TFindForm::ShowIdle() {
  ButtonStart->SetEnabled(true);
  ButtonStop->SetEnabled(false);
  ButtonPause->SetEnabled(false);
  ButtonContinue->SetEnabled(false);
  PanelConfig->SetEnabled(true);
}

}  // namespace finder
