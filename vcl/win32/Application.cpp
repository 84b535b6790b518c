#include "vcl/Application.h"

#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "rtl/MainThread.h"
#include "vcl/win32/Peer.h"

namespace vcl {

TApplication* Application = nullptr;

namespace {

using namespace std::chrono_literals;

// How long one wake-up serves calls, waiting for each next one, before the loop gets its turn
// again. A worker that lists a directory between two calls comes back after the serve would have
// given up on it, and waking the loop again through a posted message costs more than waiting;
// input waits no longer than this.
constexpr std::chrono::microseconds kServeBudget = 5ms;

void ServeForABudget() {
  using TClock = std::chrono::steady_clock;
  const TClock::time_point end = TClock::now() + kServeBudget;
  for (TClock::time_point now = TClock::now(); now < end; now = TClock::now()) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - now);
    if (rtl::ServeSynchronized(left) == 0) return;
  }
}

constexpr UINT WM_SERVE = WM_APP + 1;
constexpr UINT WM_UNHANDLED = WM_APP + 2;

// Where the host layer's wake-up hook posts to. The hook runs on worker threads and may outlive
// the application, so the target is cleared, under the lock, before it goes.
struct TWakeTarget {
  std::mutex Lock;
  HWND Target = nullptr;
};

std::string MessageOf(const std::exception_ptr& Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "An exception of unknown type was raised.";
  }
}

// The application's title: the program's file name without folder and extension.
std::string Title() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string name(path);
  name.erase(0, name.find_last_of("\\/") + 1);
  return name.substr(0, name.rfind('.'));
}

}  // namespace

struct TApplication::TSystem {
  HWND Server = nullptr;
  std::shared_ptr<TWakeTarget> WakeTarget = std::make_shared<TWakeTarget>();
  std::string Error;  // the message of the exception that ends the program
};

// The message-only window that serves synchronised calls and shows the last-resort error box.
static LRESULT CALLBACK ServerProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  if (Message == WM_SERVE) {
    ServeForABudget();
    return 0;
  }
  if (Message == WM_UNHANDLED) {
    const auto* error = reinterpret_cast<const std::string*>(LParam);
    TForm* form = Application != nullptr ? Application->MainForm() : nullptr;
    MessageBoxA(form != nullptr ? WindowOf(*form) : nullptr, error->c_str(), Title().c_str(),
                MB_OK | MB_ICONERROR);
    PostQuitMessage(1);
    return 0;
  }
  return DefWindowProcA(Window, Message, WParam, LParam);
}

TApplication::TApplication(char** argv) : rtl::TComponent(nullptr), FArgv(argv) {
  Application = this;
}

TApplication::~TApplication() {
  DestroyComponents();
  if (FSystem != nullptr) {
    {
      std::lock_guard lock(FSystem->WakeTarget->Lock);
      FSystem->WakeTarget->Target = nullptr;
    }
    rtl::SetWakeMainThreadHook({});
    rtl::SetUnhandledExceptionHandler({});
    DestroyWindow(FSystem->Server);
  }
  FSystem.reset();
  Application = nullptr;
}

// A Windows desktop is always there to show a window on.
bool TApplication::Initialize() {
  FSystem = std::make_unique<TSystem>();
  WNDCLASSA serverClass{};
  serverClass.lpfnWndProc = ServerProc;
  serverClass.hInstance = GetModuleHandleA(nullptr);
  serverClass.lpszClassName = "KvnServer";
  RegisterClassA(&serverClass);
  FSystem->Server = CreateWindowExA(0, "KvnServer", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);

  rtl::SetMainThread();
  FSystem->WakeTarget->Target = FSystem->Server;
  rtl::SetWakeMainThreadHook([target = FSystem->WakeTarget] {
    std::lock_guard lock(target->Lock);
    if (target->Target != nullptr) PostMessageA(target->Target, WM_SERVE, 0, 0);
  });
  // The box is shown from the loop, not from inside the call that delivers the exception.
  rtl::SetUnhandledExceptionHandler([this](std::exception_ptr Error) {
    FSystem->Error = MessageOf(Error);
    PostMessageA(FSystem->Server, WM_UNHANDLED, 0, reinterpret_cast<LPARAM>(&FSystem->Error));
  });
  return true;
}

int TApplication::Run() {
  if (FMainForm != nullptr) FMainForm->Show();
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    // The dialog manager moves the focus with Tab and the arrow keys.
    if (FMainForm != nullptr && IsDialogMessageA(WindowOf(*FMainForm), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}

void TApplication::Terminate() {
  PostQuitMessage(0);
}

}  // namespace vcl
