/*
 * Builds the panel on a QFrame that draws its own raised edge, one pixel wide.
 */
#include "vcl/Panel.h"

#include <QFrame>

#include "vcl/qt/Peer.h"

namespace vcl {

static QFrame* MakePanel() {
  auto* frame = new QFrame;
  frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
  frame->setLineWidth(1);
  return frame;
}

TPanel::TPanel(rtl::TComponent* AOwner) : TWinControl(AOwner, MakePeer(MakePanel())) {}

}  // namespace vcl
