#include "vcl/Application.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "rtl/MainThread.h"
#include "vcl/qt/Fonts.h"
#include "vcl/qt/Look.h"
#include "vcl/qt/Peer.h"
#include "vcl/qt/Text.h"

namespace vcl {

TApplication* Application = nullptr;

namespace {

using namespace std::chrono_literals;

// How long one wake-up may serve calls before the loop gets its turn again: a quarter of a frame,
// so that while a search runs, input waits at most that long and the window paints at its pace.
constexpr std::chrono::microseconds kServeBudget = 4ms;
// How long it waits for the next call before it gives the loop its turn early. A worker that
// lists a directory or reads a file between two calls is served sooner by a main thread that
// waits for it than by one that has gone back to the loop and must be woken through Qt's queue.
constexpr std::chrono::microseconds kServeGap = 1ms;

// Serves calls for up to kServeBudget, for as long as each comes within kServeGap of the last.
void ServeBurst() {
  using TClock = std::chrono::steady_clock;
  const TClock::time_point end = TClock::now() + kServeBudget;
  for (auto left = kServeBudget; left > 0us;
       left = std::chrono::duration_cast<std::chrono::microseconds>(end - TClock::now()))
    if (rtl::ServeSynchronized(std::min(left, kServeGap)) == 0) return;
}

// Where the host layer's wake-up hook posts to. The hook runs on worker threads and may outlive
// the application, so the target is cleared, under the lock, before it goes.
//
// One wake-up at a time waits in Qt's queue. The host layer asks for another each time a serve
// ends with nothing pending and a call comes after, which happens many times within one burst;
// a wake-up that the burst has made stale would still hold the loop for a gap, and a queue of
// them would keep every other event waiting.
struct TWakeTarget {
  std::mutex Lock;
  QObject* Target = nullptr;
  std::atomic<bool> Queued{false};
};

void Wake(const std::shared_ptr<TWakeTarget>& Wake) {
  std::lock_guard lock(Wake->Lock);
  if (Wake->Target == nullptr || Wake->Queued.exchange(true)) return;
  QMetaObject::invokeMethod(
      Wake->Target,
      [Wake] {
        // Cleared first: a call that comes once the burst has ended must post a wake-up again.
        Wake->Queued.store(false);
        ServeBurst();
      },
      Qt::QueuedConnection);
}

std::string MessageOf(const std::exception_ptr& Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "An exception of unknown type was raised.";
  }
}

constexpr const char* kDisplayVariables[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};

// The variables that name a display, as NAME=VALUE, those set only, separated by commas.
std::string NamedDisplays() {
  std::string named;
  for (const char* name : kDisplayVariables) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    if (!named.empty()) named += ", ";
    named += std::string(name) + "=" + value;
  }
  return named;
}

// What Qt says while its window system starts. Where it cannot start (a display that does not
// answer), Qt tells of platform plugins and of reinstalling the program and then calls abort();
// the program says instead which display it could not open, and ends plainly. Otherwise what
// Qt said is passed on once it has started.
struct TStartMessage {
  QtMsgType Type;
  std::string Category;
  QString Text;
};

std::mutex StartMessagesLock;
std::vector<TStartMessage> StartMessages;
std::string StartingProgram;

void HoldStartMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
  if (Type == QtFatalMsg) {
    std::fprintf(stderr, "%s: could not open the display named by %s\n", StartingProgram.c_str(),
                 NamedDisplays().c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  std::lock_guard lock(StartMessagesLock);
  StartMessages.push_back({Type, Context.category != nullptr ? Context.category : "", Text});
}

void PassOnStartMessages(QtMessageHandler Handler) {
  std::lock_guard lock(StartMessagesLock);
  for (const TStartMessage& message : StartMessages)
    Handler(message.Type, QMessageLogContext(nullptr, 0, nullptr, message.Category.c_str()),
            message.Text);
  StartMessages.clear();
}

}  // namespace

struct TApplication::TSystem {
  // The toolkit sees only the program's name, so that its own options (a geometry, a style sheet,
  // a platform) cannot change the window.
  int ToolkitArgc = 1;
  std::unique_ptr<QApplication> App;
  QObject Server;
  std::shared_ptr<TWakeTarget> WakeTarget = std::make_shared<TWakeTarget>();
};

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
  }
  FSystem.reset();
  Application = nullptr;
}

bool TApplication::Initialize() {
  const std::string program = QFileInfo(QString::fromLocal8Bit(FArgv[0])).fileName().toStdString();
  if (NamedDisplays().empty()) {
    std::fprintf(stderr,
                 "%s: no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set\n",
                 program.c_str());
    return false;
  }
  FSystem = std::make_unique<TSystem>();
  StartingProgram = program;
  const QtMessageHandler previous = qInstallMessageHandler(HoldStartMessage);
  FSystem->App = std::make_unique<QApplication>(FSystem->ToolkitArgc, FArgv);
  qInstallMessageHandler(previous);
  PassOnStartMessages(previous);

  // The main form ends the loop when it closes, whatever other windows are open.
  QApplication::setQuitOnLastWindowClosed(false);
  UseClassicLook();
  LoadPlatformFonts();

  rtl::SetMainThread();
  FSystem->WakeTarget->Target = &FSystem->Server;
  rtl::SetWakeMainThreadHook([target = FSystem->WakeTarget] { Wake(target); });
  // The box is shown from the loop, not from inside the call that delivers the exception.
  rtl::SetUnhandledExceptionHandler([this](std::exception_ptr Error) {
    QMetaObject::invokeMethod(
        &FSystem->Server,
        [this, message = MessageOf(Error)] {
          QWidget* parent = FMainForm != nullptr ? WidgetOf(*FMainForm) : nullptr;
          QMessageBox::critical(parent, QApplication::applicationName(), ToQString(message));
          QApplication::exit(1);
        },
        Qt::QueuedConnection);
  });
  return true;
}

int TApplication::Run() {
  if (FMainForm != nullptr) FMainForm->Show();
  return QApplication::exec();
}

void TApplication::Terminate() {
  QApplication::exit(0);
}

}  // namespace vcl
