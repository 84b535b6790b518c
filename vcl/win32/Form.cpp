#include "vcl/Form.h"

#include <map>

#include "vcl/Application.h"
#include "vcl/TabOrder.h"
#include "vcl/win32/Peer.h"
#include "vcl/win32/Text.h"

namespace vcl {

// A single, fixed border: no sizing frame, but the system menu and both boxes.
constexpr DWORD FormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD FormExStyle = WS_EX_CONTROLPARENT;

namespace {

struct TProgramIcons {
  HICON Large = nullptr;
  HICON Small = nullptr;
};

BOOL CALLBACK LoadFirstIcon(HMODULE Program, LPCSTR, LPSTR Name, LONG_PTR Icons) {
  auto& icons = *reinterpret_cast<TProgramIcons*>(Icons);
  icons.Large = LoadIconA(Program, Name);
  icons.Small = static_cast<HICON>(LoadImageA(
      Program, Name, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  return FALSE;
}

// The program's one icon resource, whatever its name, in the task switcher's size and in the
// caption's; a program without one leaves the system's default.
const TProgramIcons& ProgramIcons() {
  static const TProgramIcons icons = [] {
    TProgramIcons found;
    EnumResourceNamesA(GetModuleHandleA(nullptr), RT_GROUP_ICON, LoadFirstIcon,
                       reinterpret_cast<LONG_PTR>(&found));
    return found;
  }();
  return icons;
}

}  // namespace

static TPeerPtr MakeFormPeer() {
  HWND window =
      CreateWindowExA(FormExStyle, ContainerClass(), "", FormStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0,
                      0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  const TProgramIcons& icons = ProgramIcons();
  if (icons.Large != nullptr)
    SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons.Large));
  if (icons.Small != nullptr)
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons.Small));
  return TPeerPtr(new TControlPeer{window, {}});
}

TForm::TForm(rtl::TComponent* AOwner) : TWinControl(AOwner, MakeFormPeer()) {
  SetWindowLongPtrA(WindowOf(*this), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TForm::~TForm() {
  DestroyComponents();
}

std::string TForm::Caption() const {
  return WindowText(WindowOf(*this));
}

void TForm::SetCaption(const std::string& Value) {
  SetWindowTextA(WindowOf(*this), Value.c_str());
}

int TForm::ClientWidth() const {
  RECT client;
  GetClientRect(WindowOf(*this), &client);
  return client.right;
}

int TForm::ClientHeight() const {
  RECT client;
  GetClientRect(WindowOf(*this), &client);
  return client.bottom;
}

void TForm::SetClientSize(int AWidth, int AHeight) {
  RECT frame{0, 0, AWidth, AHeight};
  AdjustWindowRectEx(&frame, FormStyle, FALSE, FormExStyle);
  SetWindowPos(WindowOf(*this), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetPosition(int ALeft, int ATop) {
  SetWindowPos(WindowOf(*this), nullptr, ALeft, ATop, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetFont(const TFont& Value) {
  FFont = Value;
  const HFONT font = FontHandle(Value);
  SendMessageA(WindowOf(*this), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  for (TWinControl* control : TabChain(*this))
    SendMessageA(WindowOf(*control), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

// The dialog manager moves the focus in the order of the windows among their siblings. The chain
// leaves a parent for a panel's controls and comes back to it: each window goes after the last
// one placed among its own siblings.
void TForm::UpdateTabOrder() {
  std::map<HWND, HWND> lastAmongSiblings;
  for (TWinControl* control : TabChain(*this)) {
    HWND window = WindowOf(*control);
    const auto last = lastAmongSiblings.try_emplace(GetParent(window), HWND_TOP).first;
    SetWindowPos(window, last->second, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowLongA(window, GWL_STYLE, GetWindowLongA(window, GWL_STYLE) | WS_TABSTOP);
    last->second = window;
  }
}

void TForm::Show() {
  ShowWindow(WindowOf(*this), SW_SHOW);
}

bool TForm::Visible() const {
  return IsWindowVisible(WindowOf(*this)) != FALSE;
}

// Closing the main form, by Close or from the title bar, ends the application's loop.
void TForm::Close() {
  ShowWindow(WindowOf(*this), SW_HIDE);
  if (Application != nullptr && Application->MainForm() == this) Application->Terminate();
}

void TForm::DoCreate() {
  if (FOnCreate) FOnCreate(this);
}

}  // namespace vcl
