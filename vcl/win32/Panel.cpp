#include "vcl/Panel.h"

#include "vcl/win32/Peer.h"

namespace vcl {

// Of the containers' class, so that its buttons' clicks are run; it draws its raised edge.
TPanel::TPanel(rtl::TComponent* AOwner)
    : TWinControl(AOwner, MakePeer(ContainerClass(), 0, WS_EX_CONTROLPARENT)) {}

}  // namespace vcl
