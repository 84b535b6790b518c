// The Qt back end's peer: the widget behind a control. Qt destroys child widgets with their
// parent, so the pointer is guarded and a peer deletes only a widget that still exists.
// Tests include this header to drive the real widgets.
#pragma once

#include <QPointer>
#include <QWidget>

#include "vcl/Control.h"

namespace vcl {

struct TControlPeer {
  QPointer<QWidget> Widget;
};

TPeerPtr MakePeer(QWidget* Widget);

QWidget* WidgetOf(const TControl& Control);

template <class TWidget>
TWidget* WidgetOf(const TControl& Control) {
  return static_cast<TWidget*>(WidgetOf(Control));
}

}  // namespace vcl
