// The platform's classic look: Qt's Windows style in the grey of the platform's dialogs, with a
// navy selection, whatever the desktop's theme.
#pragma once

namespace vcl {

void UseClassicLook();

}  // namespace vcl
