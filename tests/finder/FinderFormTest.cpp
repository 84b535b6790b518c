// The finder window without a search running to its end: its start state, every row of its state
// table, Add and Clear, what Start hands to the component, Narrow with nothing found, and Exit.
// A search that is started here stands at its first synchronised call, since no loop serves it.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "Drive.h"
#include "FindFormDriver.h"
#include "FixtureTree.h"

namespace {

using finder::TFindForm;
using finder_testing::Lines;
using finder_testing::ShownFindForm;
using finder_testing::StateOf;
using testing_support::TFixtureTree;
using window_testing::Click;
using window_testing::TypeInto;

// A directory entry as the component hands it to OnFileFound.
rtl::TSearchRec Entry(const std::string& Name, int32_t Size = 0) {
  // Fields not set here keep the record's defaults; the handlers under test build their lines from
  // the directory and the name.
  rtl::TSearchRec entry;
  entry.Name = Name;
  entry.Size = Size;
  return entry;
}

class FindForm : public ::testing::Test {
 protected:
  // The drives are mapped before the window is made, because the window fills its drives field
  // with the fixed drives it finds at that time. Mapped later, T and U would be missing from the
  // "CTU" that the first test expects.
  FindForm() {
    tree.WriteFile("a.txt");
    tree.WriteFile("sub/b.txt");
    tree.MapDrive('T');
    tree.MapDrive('U', "sub");
    form = ShownFindForm();
  }

  // Aims the next Start at the fixture tree, so that a search never wanders the host.
  void AimAtTree() {
    form->EditDrives->SetText("T");
    form->EditMask->SetText("*.txt");
    form->EditText->SetText("");
  }

  // Declared before form, so destroyed after it: the window goes while the tree and its drives
  // still exist.
  TFixtureTree tree;
  std::unique_ptr<TFindForm> form;
};

// The drive list is asked for anew and compared with the field, which shows that the field came
// from the drives present and not from a fixed text.
TEST_F(FindForm, StartsIdleWithTheFixedDrivesAndTheSampleMaskAndText) {
  std::string fixed;
  form->KvnFind1->GetFixedDrives(fixed);
  // C is the host's root; T and U are the tree's.
  EXPECT_EQ(fixed, "CTU");
  EXPECT_EQ(form->EditDrives->Text(), "CTU");
  EXPECT_EQ(form->EditMask->Text(), "*.exe");
  EXPECT_EQ(form->EditText->Text(), "pellorn");
  EXPECT_FALSE(form->CheckBoxCase->Checked());
  EXPECT_EQ(form->EditPaths->Text(), "");
  EXPECT_EQ(form->EditFiles->Text(), "");
  for (const vcl::TListBox* list : {form->ListBoxResults, form->ListBoxPaths, form->ListBoxFiles})
    EXPECT_EQ(list->Count(), 0) << list->Name();
  EXPECT_EQ(form->LabelDirectory->Caption(), "Searching in:");
  EXPECT_EQ(StateOf(*form), "idle");
}

// The window and its component disagree until Start copies the fields over: the window shows
// drives "CTU" and the text "pellorn", while the component still has "C" and no text. There is no
// worker yet either.
TEST_F(FindForm, TheComponentKeepsItsStoredSettingsUntilTheFirstStart) {
  const search::TKvnFind& find = *form->KvnFind1;
  EXPECT_EQ(find.Owner(), form.get());
  EXPECT_EQ(find.Drives(), "C");
  EXPECT_EQ(find.FileMask(), "*.exe");
  EXPECT_EQ(find.ContainingText(), "");
  EXPECT_FALSE(find.CaseSensitive());
  EXPECT_EQ(find.ThreadPriority(), rtl::TThreadPriority::tpNormal);
  EXPECT_EQ(find.Thread(), nullptr);
}

// Calls the handlers stored in the component, as a worker's report would, to prove that they are
// wired to the window. Start comes first so that the completion has a state to change, from
// searching to idle.
TEST_F(FindForm, TheComponentsEventsReachTheWindowsHandlers) {
  AimAtTree();
  Click(*form->ButtonStart);
  const search::TKvnFind& find = *form->KvnFind1;
  find.OnChangeDirectory()(nullptr, "X:\\y");
  find.OnFileFound()(nullptr, "X:\\y", Entry("z"));
  EXPECT_EQ(form->LabelDirectory->Caption(), "Searching in: X:\\y");
  EXPECT_EQ(form->ListBoxResults->Items(), Lines{"X:\\y\\z"});
  EXPECT_EQ(StateOf(*form), "searching");
  find.OnCompleted()(nullptr);
  EXPECT_EQ(StateOf(*form), "idle");
}

// One row per path through the state table: the presses, in order, from a new window; the
// state that the flags then show; and what became of the component's worker.
struct TPath {
  // Words separated by blanks, carried out from the left. Each is a button, except Completed,
  // which stands for the component's event. A new word also needs its own branch in the loop of
  // the test below.
  const char* Presses;
  const char* State;
  // One of the words that WorkerOf returns.
  const char* Worker;
};

// State and Worker can differ, since the window follows the events and not the thread. In "Start
// Completed" the event is raised by hand, so the window turns idle while the real worker still
// counts as running.
const TPath kPaths[] = {
    {"Start", "searching", "running"},
    {"Start Pause", "paused", "suspended"},
    {"Start Pause Continue", "searching", "running"},
    {"Start Pause Continue Pause", "paused", "suspended"},
    {"Start Stop", "idle", "stopped"},
    {"Start Pause Stop", "idle", "stopped"},
    {"Narrow", "idle", "none"},
    {"Start Narrow", "idle", "stopped"},
    {"Start Pause Narrow", "idle", "stopped"},
    {"Start Completed", "idle", "running"},
    {"Start Pause Completed", "idle", "suspended"},
    {"Completed", "idle", "none"},
    {"Start Stop Start", "searching", "running"},
    // Presses on controls that are off in that state do nothing.
    {"Stop Pause Continue", "idle", "none"},
    {"Start Continue", "searching", "running"},
    {"Start Pause Pause", "paused", "suspended"},
};

// Terminated is asked before Suspended, so a worker stopped during a pause counts as stopped, as
// "Start Pause Stop" expects. A stopped worker stays with the component, so "none" means that no
// search was started.
std::string WorkerOf(const search::TKvnFind& Find) {
  const search::TFindThread* worker = Find.Thread();
  if (worker == nullptr) return "none";
  if (worker->Terminated()) return "stopped";
  return worker->Suspended() ? "suspended" : "running";
}

TEST_F(FindForm, EveryPathThroughTheStateTable) {
  for (const TPath& path : kPaths) {
    // A new window for each row, so that no state or worker carries over from the row before. The
    // old window is destroyed only after the new one has been made.
    form = ShownFindForm();
    AimAtTree();
    std::istringstream presses(path.Presses);
    for (std::string press; presses >> press;) {
      if (press == "Start") Click(*form->ButtonStart);
      if (press == "Stop") Click(*form->ButtonStop);
      if (press == "Pause") Click(*form->ButtonPause);
      if (press == "Continue") Click(*form->ButtonContinue);
      if (press == "Narrow") Click(*form->ButtonNarrow);
      // Called directly, because no loop runs here to deliver the worker's own completion.
      if (press == "Completed") form->KvnFind1Completed(nullptr);
    }
    EXPECT_EQ(StateOf(*form), path.State) << path.Presses;
    EXPECT_EQ(WorkerOf(*form->KvnFind1), path.Worker) << path.Presses;
    // Nothing was served, so nothing was reported.
    EXPECT_EQ(form->LabelDirectory->Caption(), "Searching in:") << path.Presses;
    EXPECT_EQ(form->ListBoxResults->Count(), 0) << path.Presses;
  }
}

TEST_F(FindForm, StartIsOffWhileASearchRunsSoItMakesNoSecondWorker) {
  AimAtTree();
  Click(*form->ButtonStart);
  // The worker's address stands for its identity: a second Start that got through would put
  // another thread in its place.
  const search::TFindThread* first = form->KvnFind1->Thread();
  Click(*form->ButtonStart);
  EXPECT_EQ(form->KvnFind1->Thread(), first);
}

TEST_F(FindForm, WhileSearchingTheSettingsTakeNoInput) {
  AimAtTree();
  Click(*form->ButtonStart);
  TypeInto(*form->EditPaths, "x");
  Click(*form->ButtonAddPaths);
  Click(*form->CheckBoxCase);
  EXPECT_EQ(form->EditPaths->Text(), "");
  EXPECT_EQ(form->ListBoxPaths->Count(), 0);
  EXPECT_FALSE(form->CheckBoxCase->Checked());
  // The edit's own flag stays on. Input is held off by the panel around it, whose flag is the one
  // that StateOf reads.
  EXPECT_TRUE(form->EditPaths->Enabled());
}

// The edit, its Add and Clear, and the list they fill.
struct TAddClear {
  const char* What;
  // Pointers to members rather than to controls, so that one table serves both groups and can be
  // applied to whichever window form holds at the time.
  vcl::TEdit* TFindForm::*Edit;
  vcl::TButton* TFindForm::*Add;
  vcl::TButton* TFindForm::*Clear;
  vcl::TListBox* TFindForm::*List;
};

const TAddClear kAddClear[] = {
    {"paths", &TFindForm::EditPaths, &TFindForm::ButtonAddPaths, &TFindForm::ButtonClearPaths,
     &TFindForm::ListBoxPaths},
    {"files", &TFindForm::EditFiles, &TFindForm::ButtonAddFiles, &TFindForm::ButtonClearFiles,
     &TFindForm::ListBoxFiles},
};

TEST_F(FindForm, AddAppendsTheFieldExactlyAsTypedAndClearEmptiesTheList) {
  for (const TAddClear& pair : kAddClear) {
    form = ShownFindForm();
    vcl::TEdit& edit = *(form.get()->*pair.Edit);
    vcl::TListBox& list = *(form.get()->*pair.List);
    // Pressed while the field is still empty, which adds an empty line. The two presses after
    // typing add the same line twice: blanks are not trimmed and repeats are not dropped.
    Click(*(form.get()->*pair.Add));
    TypeInto(edit, "  C:\\Dir with blanks\\ ");
    Click(*(form.get()->*pair.Add));
    Click(*(form.get()->*pair.Add));
    EXPECT_EQ(list.Items(), (Lines{"", "  C:\\Dir with blanks\\ ", "  C:\\Dir with blanks\\ "}))
        << pair.What;
    EXPECT_EQ(edit.Text(), "  C:\\Dir with blanks\\ ") << pair.What;

    // Clear empties the list but leaves the field, so the typed line can be added again.
    Click(*(form.get()->*pair.Clear));
    EXPECT_EQ(list.Count(), 0) << pair.What;
    EXPECT_EQ(edit.Text(), "  C:\\Dir with blanks\\ ") << pair.What;
    EXPECT_EQ(StateOf(*form), "idle") << pair.What;
  }
}

TEST_F(FindForm, AddAndClearTouchOnlyTheirOwnList) {
  TypeInto(*form->EditPaths, "p");
  TypeInto(*form->EditFiles, "f");
  Click(*form->ButtonAddPaths);
  Click(*form->ButtonAddFiles);
  Click(*form->ButtonClearPaths);
  EXPECT_EQ(form->ListBoxPaths->Count(), 0);
  EXPECT_EQ(form->ListBoxFiles->Items(), Lines{"f"});
  // The field still holds "p" after Clear, so this press refills the list. It then has something
  // to lose if clearing the files reached the wrong list.
  Click(*form->ButtonAddPaths);
  Click(*form->ButtonClearFiles);
  EXPECT_EQ(form->ListBoxPaths->Items(), Lines{"p"});
  EXPECT_EQ(form->ListBoxFiles->Count(), 0);
}

TEST_F(FindForm, StartHandsTheFieldsAndListsToTheComponent) {
  // A leftover line, which Start has to remove: the results are expected empty below.
  form->ListBoxResults->AddItem("T:\\from an earlier search");
  // Letters are raised to upper case and separators dropped, but the repeated drive stays, so this
  // becomes "TUT".
  form->EditDrives->SetText("t, u;t");
  form->EditMask->SetText(" *.TXT");
  form->EditText->SetText(" Mixed Case ");
  Click(*form->CheckBoxCase);
  // Out of order and with repeats on purpose: "a" falls away as a repeat of "A", the second empty
  // line as a repeat of the first, and "b" moves to the end.
  for (const char* path : {"b", "", "A", "a", ""}) {
    form->EditPaths->SetText(path);
    Click(*form->ButtonAddPaths);
  }
  // Unlike the paths, the file lines reach the component unchanged, in the order added and with
  // their repeats.
  for (const char* file : {"\\\\x.txt", "", "\\", "y.txt", "y.txt"}) {
    form->EditFiles->SetText(file);
    Click(*form->ButtonAddFiles);
  }
  // Typed, never added: no part of the search.
  form->EditPaths->SetText("ignored");
  form->EditFiles->SetText("ignored.txt");

  Click(*form->ButtonStart);

  search::TKvnFind& find = *form->KvnFind1;
  EXPECT_EQ(find.Drives(), "TUT");
  EXPECT_EQ(find.FileMask(), " *.TXT");
  EXPECT_EQ(find.ContainingText(), " Mixed Case ");
  EXPECT_TRUE(find.CaseSensitive());
  // Sorted, repeats ignoring case dropped, and the empty line kept.
  EXPECT_EQ(Lines(find.Directories().begin(), find.Directories().end()), (Lines{"", "A", "b"}));
  EXPECT_EQ(Lines(find.Files().begin(), find.Files().end()),
            (Lines{"\\\\x.txt", "", "\\", "y.txt", "y.txt"}));
  EXPECT_EQ(find.ThreadPriority(), rtl::TThreadPriority::tpNormal);
  EXPECT_EQ(form->ListBoxResults->Count(), 0);
  EXPECT_EQ(WorkerOf(find), "running");
  // The worker got the settings as they were at Start.
  EXPECT_EQ(find.Thread()->DriveLetters(), "TUT");
  // The worker's list is reduced to usable names: the leading backslashes of the first line are
  // gone, the empty line and the lone backslash drop out, and both y.txt entries stay.
  EXPECT_EQ(Lines(find.Thread()->FileList().begin(), find.Thread()->FileList().end()),
            (Lines{"x.txt", "y.txt", "y.txt"}));
}

TEST_F(FindForm, EachStartTakesTheFieldsAnew) {
  AimAtTree();
  form->EditPaths->SetText("first");
  Click(*form->ButtonAddPaths);
  Click(*form->ButtonStart);
  Click(*form->ButtonStop);
  // The first search had one path. With the list cleared, the second Start must leave the
  // component with none, so the paths are replaced and not added to.
  Click(*form->ButtonClearPaths);
  form->EditDrives->SetText("U");
  Click(*form->ButtonStart);
  EXPECT_EQ(form->KvnFind1->Drives(), "U");
  EXPECT_EQ(form->KvnFind1->Directories().Count(), 0);
}

// Narrow replaces the file list with the results even when there are none, so the line added
// before is lost. The second round presses it twice, to show that it also does no harm on lists
// already empty.
TEST_F(FindForm, NarrowWithNothingFoundEmptiesTheFileList) {
  form->EditFiles->SetText("T:\\a.txt");
  Click(*form->ButtonAddFiles);
  Click(*form->ButtonNarrow);
  EXPECT_EQ(form->ListBoxFiles->Count(), 0);
  EXPECT_EQ(form->ListBoxResults->Count(), 0);
  Click(*form->ButtonAddFiles);
  Click(*form->ButtonNarrow);
  Click(*form->ButtonNarrow);
  EXPECT_EQ(form->ListBoxFiles->Count(), 0);
  EXPECT_EQ(StateOf(*form), "idle");
}

TEST_F(FindForm, NarrowMovesTheResultLinesIntoTheFileList) {
  form->EditFiles->SetText("old");
  Click(*form->ButtonAddFiles);
  // Adding 3 skips the drive, colon and backslash, so "T:\\b.txt" is passed as "b.txt" and the
  // handler joins it to "T:" again. The byte E9 is not valid UTF-8 on its own and must still come
  // through both lists unchanged.
  for (const char* line : {"T:\\b.txt", "T:\\a.txt", "T:\\a.txt", "T:\\caf\xE9.txt"})
    form->KvnFind1FileFound(nullptr, "T:", Entry(line + 3));
  Click(*form->ButtonNarrow);
  EXPECT_EQ(form->ListBoxFiles->Items(),
            (Lines{"T:\\b.txt", "T:\\a.txt", "T:\\a.txt", "T:\\caf\xE9.txt"}));
  EXPECT_EQ(form->ListBoxResults->Count(), 0);
}

TEST_F(FindForm, TheHandlersOfTheComponentsEventsShowWhatTheyAreGiven) {
  form->KvnFind1ChangeDirectory(nullptr, "T:\\Data\\");
  EXPECT_EQ(form->LabelDirectory->Caption(), "Searching in: T:\\Data\\");
  // The handler puts a backslash between directory and name whatever the directory ends in, so one
  // that already ends in a backslash gives two in the line, while "T:" gives one. The size does
  // not show.
  form->KvnFind1FileFound(nullptr, "T:\\Data\\", Entry("x.txt", 7));
  form->KvnFind1FileFound(nullptr, "T:", Entry("ROOT.EXE"));
  EXPECT_EQ(form->ListBoxResults->Items(), (Lines{"T:\\Data\\\\x.txt", "T:\\ROOT.EXE"}));
  EXPECT_EQ(StateOf(*form), "idle");
}

TEST_F(FindForm, ExitClosesTheWindowAtOnceAlsoDuringASearch) {
  AimAtTree();
  Click(*form->ButtonStart);
  // Makes sure that the window was open during the search, as the check after Exit would otherwise
  // prove nothing.
  ASSERT_TRUE(form->Visible());
  Click(*form->ButtonExit);
  EXPECT_FALSE(form->Visible());
}

}  // namespace
