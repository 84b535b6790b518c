#include "vcl/Control.h"

#include <map>
#include <utility>

#include "vcl/Button.h"
#include "vcl/Form.h"
#include "vcl/Label.h"
#include "vcl/win32/Peer.h"

namespace vcl {

namespace {

bool Within(HWND Window, HWND Other) {
  return Other != nullptr && (Other == Window || IsChild(Window, Other));
}

// A window that is not a dialog takes the focus itself when it becomes active, where the keyboard
// can do nothing with it: a form gives it to the control that had it, or else to the first in
// its tab order.
bool ActivateForm(HWND Window, WPARAM WParam) {
  const auto* form = dynamic_cast<const TForm*>(ControlOf(Window));
  if (form == nullptr) return false;
  TControlPeer& peer = form->Peer();
  if (LOWORD(WParam) == WA_INACTIVE) {
    const HWND focus = GetFocus();
    if (IsChild(Window, focus)) peer.Focused = focus;
    return false;
  }
  if (HIWORD(WParam) != 0) return false;  // Minimised: nothing to type into.
  HWND target = peer.Focused;
  if (!Within(Window, target) || !IsWindowEnabled(target) || !IsWindowVisible(target))
    target = GetNextDlgTabItem(Window, nullptr, FALSE);
  if (target == nullptr) return false;
  SetFocus(target);
  return true;
}

LRESULT CALLBACK ContainerProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  switch (Message) {
    case WM_ACTIVATE:
      if (ActivateForm(Window, WParam)) return 0;
      break;
    case WM_COMMAND:
      // The dialog manager turns Enter into IDOK where no button is the default one: it presses
      // the focused button, as Space does.
      if (WParam == IDOK && LParam == 0) {
        if (auto* button = dynamic_cast<TButton*>(ControlOf(GetFocus()))) {
          if (IsChild(Window, GetFocus())) button->Click();
          return 0;
        }
      }
      if (HIWORD(WParam) == BN_CLICKED && LParam != 0) {
        if (auto* button = dynamic_cast<TButton*>(ControlOf(reinterpret_cast<HWND>(LParam))))
          button->Click();
        return 0;
      }
      break;
    case WM_CLOSE:
      if (auto* form = dynamic_cast<TForm*>(ControlOf(Window))) {
        form->Close();
        return 0;
      }
      break;
    case WM_PAINT:
      // A panel is raised; the form's face needs no frame.
      if (GetParent(Window) != nullptr && (GetWindowLongA(Window, GWL_STYLE) & WS_CHILD) != 0) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(Window, &paint);
        RECT box;
        GetClientRect(Window, &box);
        DrawEdge(dc, &box, BDR_RAISEDINNER, BF_RECT);
        EndPaint(Window, &paint);
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(Window, Message, WParam, LParam);
}

// Where controls wait until they are placed on a parent.
HWND ParkingWindow() {
  static const HWND parking = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr,
                                              nullptr, GetModuleHandleA(nullptr), nullptr);
  return parking;
}

const TForm* FormOf(const TControl& Control) {
  const TControl* control = &Control;
  while (control->Parent() != nullptr) control = control->Parent();
  return dynamic_cast<const TForm*>(control);
}

}  // namespace

const char* ContainerClass() {
  static const char* const name = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ContainerProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = "KvnContainer";
    RegisterClassA(&windowClass);
    return "KvnContainer";
  }();
  return name;
}

HFONT FontHandle(const TFont& Font) {
  static std::map<std::pair<std::string, int>, HFONT> fonts;
  HFONT& font = fonts[{Font.Name, Font.Height}];
  if (font == nullptr)
    font = CreateFontA(-Font.Height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, Font.Name.c_str());
  return font;
}

void TPeerDeleter::operator()(TControlPeer* Peer) const {
  if (Peer->Window != nullptr && IsWindow(Peer->Window)) DestroyWindow(Peer->Window);
  delete Peer;
}

TPeerPtr MakePeer(const char* ClassName, DWORD Style, DWORD ExStyle) {
  HWND window = CreateWindowExA(ExStyle, ClassName, "", WS_CHILD | Style, 0, 0, 0, 0,
                                ParkingWindow(), nullptr, GetModuleHandleA(nullptr), nullptr);
  return TPeerPtr(new TControlPeer{window, {}});
}

HWND WindowOf(const TControl& Control) {
  return Control.Peer().Window;
}

TControl* ControlOf(HWND Window) {
  return reinterpret_cast<TControl*>(GetWindowLongPtrA(Window, GWLP_USERDATA));
}

static RECT BoundsOnParent(HWND Window) {
  RECT box;
  GetWindowRect(Window, &box);
  MapWindowPoints(HWND_DESKTOP, GetParent(Window), reinterpret_cast<POINT*>(&box), 2);
  return box;
}

int TControl::Left() const {
  return BoundsOnParent(WindowOf(*this)).left;
}
int TControl::Top() const {
  return BoundsOnParent(WindowOf(*this)).top;
}
int TControl::Width() const {
  const RECT box = BoundsOnParent(WindowOf(*this));
  return box.right - box.left;
}
int TControl::Height() const {
  const RECT box = BoundsOnParent(WindowOf(*this));
  return box.bottom - box.top;
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  SetWindowPos(WindowOf(*this), nullptr, ALeft, ATop, AWidth, AHeight,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// The window's own flag: a disabled parent takes input from its children without touching it.
bool TControl::Enabled() const {
  return IsWindowEnabled(WindowOf(*this)) != FALSE;
}

// A window disabled with the focus in it would leave the focus nowhere, where Tab cannot move it
// on: its form takes it first. Not the next control: a button that turns itself off when pressed
// would hand the key that pressed it to the next button, which the same key would press again.
void TControl::SetEnabled(bool Value) {
  HWND window = WindowOf(*this);
  const HWND root = GetAncestor(window, GA_ROOT);
  if (!Value && root != window && Within(window, GetFocus())) SetFocus(root);
  EnableWindow(window, Value ? TRUE : FALSE);
}

void TControl::PlaceOnParent() {
  HWND window = WindowOf(*this);
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetParent(window, FParent != nullptr ? WindowOf(*FParent) : ParkingWindow());
  if (const TForm* form = FormOf(*this))
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle(form->Font())), TRUE);
  ShowWindow(window, FParent != nullptr ? SW_SHOWNA : SW_HIDE);
}

// Windows names a control to assistive technology by the label that comes just before it.
void TWinControl::SetLabel(const TLabel&) {}

}  // namespace vcl
