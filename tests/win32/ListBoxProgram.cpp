// The Win32 list box while lines pour in, as the results of a search do: it is painted at most
// once a frame, and its scroll bar alone, for lines that go below the rows shown, at the scroll
// bar's slower pace; it keeps every line in order and its scroll position, and shows the last
// lines soon after they come. The loop is run between lines as the program's own loop runs.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "rtl/win32/Windows.h"
#include "vcl/Form.h"
#include "vcl/ListBox.h"
#include "vcl/win32/FramePacer.h"
#include "vcl/win32/Peer.h"

namespace {

using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

// Every message that is waiting, the paints and timers that the system makes once the queue is
// empty included.
void RunPending() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void RunFor(std::chrono::milliseconds Duration) {
  const Clock::time_point end = Clock::now() + Duration;
  for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
    RunPending();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()) + 1, QS_ALLINPUT);
  }
}

// Counts the paints of a window, between the system and the window's own procedure.
class TPaintCounter {
 public:
  explicit TPaintCounter(HWND Window) : FWindow(Window) {
    SetPropA(Window, "KvnPaintCounter", this);
    FOriginal = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Counting)));
  }
  ~TPaintCounter() {
    SetWindowLongPtrA(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FOriginal));
    RemovePropA(FWindow, "KvnPaintCounter");
  }
  TPaintCounter(const TPaintCounter&) = delete;
  TPaintCounter& operator=(const TPaintCounter&) = delete;

  int Count() const { return FCount; }

 private:
  static LRESULT CALLBACK Counting(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    auto* self = static_cast<TPaintCounter*>(GetPropA(Window, "KvnPaintCounter"));
    if (Message == WM_PAINT) ++self->FCount;
    return CallWindowProcA(self->FOriginal, Window, Message, WParam, LParam);
  }

  HWND FWindow;
  WNDPROC FOriginal = nullptr;
  int FCount = 0;
};

// What the list box draws: the rows in sight that it paints, and its scroll bar, which the system
// redraws on the spot whenever the range changes.
struct TRedraws {
  int Paints = 0;
  int ScrollRanges = 0;
  Clock::duration Elapsed{};
  // The frames begun while the lines came, and one more that the first line may begin early.
  long Allowed(std::chrono::milliseconds Frame) const {
    return static_cast<long>(Elapsed / Frame) + 2;
  }
};

class ListBox : public ::testing::Test {
 protected:
  ListBox() {
    form.SetClientSize(300, 200);
    list->SetParent(&form);
    list->SetBounds(0, 0, 300, 200);
    form.Show();
    Settle();
  }

  // Until every line added so far is shown, at either pace.
  static void Settle() { RunFor(vcl::kScrollBarFrame + 3 * vcl::kFrame); }

  HWND Window() const { return vcl::WindowOf(*list); }

  // Adds lines as a search's hits come, with the loop run after each.
  void AddLines(int Count) {
    for (int i = 0; i < Count; ++i) {
      list->AddItem("C:\\found\\" + std::to_string(list->Count()));
      RunPending();
    }
  }

  // As AddLines, counting what the list box draws meanwhile.
  TRedraws AddLinesCountingRedraws(int Count) {
    const TPaintCounter paints(Window());
    TRedraws redraws;
    const Clock::time_point started = Clock::now();
    for (int range = ScrollMaximum(), i = 0; i < Count; ++i) {
      AddLines(1);
      if (ScrollMaximum() != range) ++redraws.ScrollRanges;
      range = ScrollMaximum();
    }
    redraws.Elapsed = Clock::now() - started;
    redraws.Paints = paints.Count();
    return redraws;
  }

  static void ExpectAtMostOnceAFrame(const TRedraws& Redraws) {
    EXPECT_LE(Redraws.Paints, Redraws.Allowed(vcl::kFrame));
    EXPECT_LE(Redraws.ScrollRanges, Redraws.Allowed(vcl::kFrame));
  }

  Lines Shown() const {
    Lines lines;
    const auto count = static_cast<int>(SendMessageA(Window(), LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      std::string text(static_cast<std::size_t>(SendMessageA(Window(), LB_GETTEXTLEN, i, 0)), ' ');
      SendMessageA(Window(), LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
      lines.push_back(text);
    }
    return lines;
  }

  int ScrollMaximum() const {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE;
    GetScrollInfo(Window(), SB_VERT, &info);
    return info.nMax;
  }

  bool AllPainted() const { return GetUpdateRect(Window(), nullptr, FALSE) == FALSE; }

  vcl::TForm form{nullptr};
  vcl::TListBox* list = new vcl::TListBox(&form);
};

TEST_F(ListBox, LinesPouringInAreDrawnAtMostOnceAFrameAndAllShownSoonAfter) {
  // Lines in sight are painted once a frame; once the list is full, each line only changes the
  // scroll bar, which has a slower frame (the rows in sight fill within the first few).
  const struct {
    int Lines;
    std::chrono::milliseconds ScrollBarFrame;
    long EarlyFrames;
  } cases[] = {{8, vcl::kFrame, 0}, {3000, vcl::kScrollBarFrame, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Lines) + " lines");
    list->Clear();
    Settle();
    const TRedraws redraws = AddLinesCountingRedraws(c.Lines);
    ExpectAtMostOnceAFrame(redraws);
    EXPECT_LE(redraws.ScrollRanges, redraws.Allowed(c.ScrollBarFrame) + c.EarlyFrames);
    const TPaintCounter settling(Window());
    Settle();
    EXPECT_TRUE(AllPainted()) << "the lines added last are shown";
    EXPECT_EQ(ScrollMaximum(), c.Lines - 1) << "the scroll bar counts every line";
    EXPECT_LE(settling.Count(), 2);
  }
}

TEST_F(ListBox, EveryLineStaysInTheOrderAdded) {
  AddLines(500);
  list->AddItem("C:\\last");
  Settle();
  Lines expected;
  for (int i = 0; i < 500; ++i) expected.push_back("C:\\found\\" + std::to_string(i));
  expected.push_back("C:\\last");
  EXPECT_EQ(list->Items(), expected);
  EXPECT_EQ(Shown(), expected);
}

TEST_F(ListBox, LinesAddedKeepTheScrollPosition) {
  AddLines(100);
  Settle();
  EXPECT_EQ(SendMessageA(Window(), LB_GETTOPINDEX, 0, 0), 0) << "a list at its top stays there";
  SendMessageA(Window(), LB_SETTOPINDEX, 40, 0);
  AddLines(200);
  Settle();
  EXPECT_EQ(SendMessageA(Window(), LB_GETTOPINDEX, 0, 0), 40);
  EXPECT_EQ(ScrollMaximum(), 299);
  EXPECT_TRUE(AllPainted());
}

TEST_F(ListBox, ReplacingTheLinesWhileTheyPourInShowsTheNewOnesAndPacesWhatFollows) {
  for (const bool replaceByClear : {true, false}) {
    SCOPED_TRACE(replaceByClear ? "Clear" : "SetItems");
    AddLines(50);
    if (replaceByClear)
      list->Clear();
    else
      list->SetItems({"C:\\new"});
    RunPending();
    ExpectAtMostOnceAFrame(AddLinesCountingRedraws(1000));
    Settle();
    EXPECT_TRUE(AllPainted());
    EXPECT_EQ(Shown(), list->Items());
    EXPECT_EQ(list->Count(), replaceByClear ? 1000 : 1001);
    list->Clear();
  }
}

}  // namespace
