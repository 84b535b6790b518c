// The Win32 back end's peer: the window behind a control, and the lines of a list box, which the
// control keeps as the bytes it was given, with the pacing of their painting. Each window's user
// data points back at its control.
#pragma once

#include <string>
#include <vector>

#include "rtl/win32/Windows.h"
#include "vcl/Control.h"
#include "vcl/Font.h"
#include "vcl/win32/LinePacer.h"

namespace vcl {

struct TControlPeer {
  HWND Window = nullptr;
  std::vector<std::string> Lines;
  TLinePacer LinePacer{};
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
