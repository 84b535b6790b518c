// The finder window, the program's one window. It copies its fields into its search component,
// KvnFind1, calls the component's operations and shows what the component reports: the directory
// being searched and every file found, as a full path. It takes no search decision of its own,
// and whether it is idle, searching or paused is held only in the enabled flags of four of its
// buttons and of its settings panel. It is made from its stored layout (FinderFormLayout).
#pragma once

#include <string>

#include "rtl/Component.h"
#include "rtl/Object.h"
#include "rtl/SearchRec.h"
#include "search/KvnFind.h"
#include "vcl/Button.h"
#include "vcl/CheckBox.h"
#include "vcl/Edit.h"
#include "vcl/Form.h"
#include "vcl/Label.h"
#include "vcl/ListBox.h"
#include "vcl/Panel.h"

namespace finder {

class TFindForm : public vcl::TForm {
 public:
  explicit TFindForm(rtl::TComponent* AOwner);

  vcl::TListBox* ListBoxResults = nullptr;
  vcl::TLabel* Label1 = nullptr;
  vcl::TButton* ButtonStart = nullptr;
  vcl::TLabel* LabelDirectory = nullptr;
  vcl::TButton* ButtonStop = nullptr;
  vcl::TButton* ButtonNarrow = nullptr;
  vcl::TButton* ButtonPause = nullptr;
  vcl::TButton* ButtonContinue = nullptr;
  vcl::TButton* ButtonExit = nullptr;
  vcl::TPanel* PanelConfig = nullptr;
  vcl::TEdit* EditDrives = nullptr;
  vcl::TEdit* EditMask = nullptr;
  vcl::TEdit* EditText = nullptr;
  vcl::TLabel* Label4 = nullptr;
  vcl::TLabel* Label3 = nullptr;
  vcl::TLabel* Label2 = nullptr;
  vcl::TCheckBox* CheckBoxCase = nullptr;
  vcl::TListBox* ListBoxPaths = nullptr;
  vcl::TEdit* EditPaths = nullptr;
  vcl::TListBox* ListBoxFiles = nullptr;
  vcl::TEdit* EditFiles = nullptr;
  vcl::TButton* ButtonAddFiles = nullptr;
  vcl::TButton* ButtonClearFiles = nullptr;
  vcl::TButton* ButtonAddPaths = nullptr;
  vcl::TButton* ButtonClearPaths = nullptr;
  vcl::TLabel* Label5 = nullptr;
  vcl::TLabel* Label6 = nullptr;
  search::TKvnFind* KvnFind1 = nullptr;

  void ButtonClearPathsClick(rtl::TObject* Sender);
  void ButtonAddFilesClick(rtl::TObject* Sender);
  void ButtonAddPathsClick(rtl::TObject* Sender);
  void ButtonClearFilesClick(rtl::TObject* Sender);
  void ButtonStartClick(rtl::TObject* Sender);
  void KvnFind1ChangeDirectory(rtl::TObject* Sender, std::string directory);
  void KvnFind1FileFound(rtl::TObject* Sender, std::string directory, rtl::TSearchRec fileinfo);
  void ButtonStopClick(rtl::TObject* Sender);
  void ButtonNarrowClick(rtl::TObject* Sender);
  void ButtonPauseClick(rtl::TObject* Sender);
  void ButtonContinueClick(rtl::TObject* Sender);
  void ButtonExitClick(rtl::TObject* Sender);
  void KvnFind1Completed(rtl::TObject* Sender);
  void FormCreate(rtl::TObject* Sender);

 private:
  // The enabled flags of the buttons that say whether a search runs, and of the settings panel.
  void ShowIdle();
};

// The window, once the application has made it.
extern TFindForm* FindForm;

}  // namespace finder
