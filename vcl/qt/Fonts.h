// The platform's dialog face, "MS Sans Serif". Debian ships it in fonts-wine, in a folder that
// fontconfig does not scan, so the application loads the file itself at start. Where it is
// missing, a small sans face that fits the same boxes stands in.
#pragma once

#include <QFont>

#include "vcl/Font.h"

namespace vcl {

void LoadPlatformFonts();

// The face that draws Font: Font itself when it is installed and scales to the screen's pixel
// density, else the stand-in.
QFont ResolveFont(const TFont& Font);

QFont StandInFont(int Height);

}  // namespace vcl
