// Drives the running finder window from outside, through the messages that a user's typing and
// clicks produce. "search": fills the fields, adds a path, presses Start, waits until the search
// has ended and prints the results, one line each, then the directory label. "exit": presses Exit.
// "dismiss TITLE": prints the message of the error box of that title and closes it.
#include <cstdio>
#include <string>
#include <vector>

#include "rtl/win32/Windows.h"

namespace {

// The descendant of Parent of the given class whose top left corner lies at Left, Top in its own
// parent's client area, as the window's layout places it.
HWND Find(HWND Parent, const char* ClassName, int Left, int Top) {
  for (HWND child = GetWindow(Parent, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    char className[32] = {};
    GetClassNameA(child, className, sizeof className);
    RECT box;
    GetWindowRect(child, &box);
    POINT corner{box.left, box.top};
    ScreenToClient(Parent, &corner);
    if (lstrcmpiA(className, ClassName) == 0 && corner.x == Left && corner.y == Top) return child;
    if (HWND inside = Find(child, ClassName, Left, Top)) return inside;
  }
  return nullptr;
}

HWND Control(HWND Form, const char* ClassName, int Left, int Top) {
  HWND window = Find(Form, ClassName, Left, Top);
  if (window == nullptr) std::fprintf(stderr, "no %s at %d,%d\n", ClassName, Left, Top);
  return window;
}

std::string Text(HWND Window) {
  char text[1024] = {};
  GetWindowTextA(Window, text, sizeof text);
  return text;
}

// Waits for the box, as the system's message box makes it (dialog class "#32770").
int Dismiss(const char* Title) {
  HWND box = nullptr;
  for (int tries = 0; box == nullptr && tries < 300; ++tries) {
    box = FindWindowA("#32770", Title);
    if (box == nullptr) Sleep(100);
  }
  if (box == nullptr) {
    std::fprintf(stderr, "no error box \"%s\" appeared\n", Title);
    return 2;
  }
  char message[1024] = {};
  GetDlgItemTextA(box, 0xFFFF, message, sizeof message);  // the box's text has this id
  std::printf("%s\n", message);
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string phase = argc > 1 ? argv[1] : "";
  if (phase == "dismiss" && argc > 2) return Dismiss(argv[2]);
  HWND form = nullptr;
  // The window has its caption before its controls are made; it is shown once they all are.
  for (int tries = 0; form == nullptr && tries < 300; ++tries) {
    form = FindWindowA(nullptr, "Korvane File Finder Component Example");
    if (form == nullptr || !IsWindowVisible(form)) {
      form = nullptr;
      Sleep(100);
    }
  }
  if (form == nullptr) {
    std::fprintf(stderr, "the finder window did not appear\n");
    return 2;
  }
  HWND start = Control(form, "Button", 6, 428);
  if (phase == "exit") {
    PostMessageA(Control(form, "Button", 542, 428), BM_CLICK, 0, 0);
    return 0;
  }
  const struct {
    int Left, Top;
    const char* Text;
  } fields[] = {{87, 31, "C"}, {87, 63, "*.txt"}, {87, 95, "pellorn"}, {278, 128, "kvn-e2e"}};
  for (const auto& field : fields)
    SendMessageA(Control(form, "Edit", field.Left, field.Top), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(field.Text));
  SendMessageA(Control(form, "Button", 277, 156), BM_CLICK, 0, 0);
  SendMessageA(start, BM_CLICK, 0, 0);
  for (int tries = 0; !IsWindowEnabled(start) && tries < 600; ++tries) Sleep(100);
  if (!IsWindowEnabled(start)) {
    std::fprintf(stderr, "the search did not end\n");
    return 3;
  }
  HWND results = Control(form, "ListBox", 7, 240);
  const int count = static_cast<int>(SendMessageA(results, LB_GETCOUNT, 0, 0));
  // Read in UTF-16 and turned into the code page here: Wine mishandles the code-page form of
  // LB_GETTEXT when it crosses into another process.
  for (int i = 0; i < count; ++i) {
    const auto length = static_cast<int>(SendMessageW(results, LB_GETTEXTLEN, i, 0));
    std::vector<wchar_t> line(static_cast<std::size_t>(length) + 1);
    SendMessageW(results, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()));
    std::string bytes(static_cast<std::size_t>(length) * 2 + 1, '\0');
    bytes.resize(static_cast<std::size_t>(
        WideCharToMultiByte(CP_ACP, 0, line.data(), length, bytes.data(),
                            static_cast<int>(bytes.size()), nullptr, nullptr)));
    std::printf("%s\n", bytes.c_str());
  }
  std::printf("%s\n", Text(Control(form, "Static", 10, 401)).c_str());
  return 0;
}
