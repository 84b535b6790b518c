// The Win32 back end's peer: the window behind a control, what the control keeps of its own (the
// lines of a list box as the bytes it was given, a label's caption) and the pacing of what it
// shows. Each window's user data points back at its control.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rtl/win32/Windows.h"
#include "vcl/Control.h"
#include "vcl/Font.h"
#include "vcl/win32/FramePacer.h"

namespace vcl {

struct TControlPeer {
  HWND Window = nullptr;
  std::vector<std::string> Lines;
  // What the control shows, handed to its window at most once a frame.
  std::unique_ptr<TFramePacer> Pacer{};
  int FirstHeld = -1;      // A list box's first line not yet in its window; -1: none.
  std::string Caption{};   // A label's, as set.
  HWND Focused = nullptr;  // A form's: where its focus was when another window took over.
};

// A child window of the given system class, parked on a hidden window until it is placed.
TPeerPtr MakePeer(const char* ClassName, DWORD Style, DWORD ExStyle = 0);

HWND WindowOf(const TControl& Control);
TControl* ControlOf(HWND Window);

// The class of the form's and the panel's windows; it runs the buttons' clicks.
const char* ContainerClass();

// The face of Font, made once and kept for the program's life.
HFONT FontHandle(const TFont& Font);

}  // namespace vcl
