// The base of every visual control. A TControl is a component (its owner destroys it) placed on a
// parent TWinControl at a position in the parent's client area. A TWinControl can take the focus
// and hold other controls; its tab order ranks it among its parent's windowed controls.
//
// The native control behind each object is its peer, which the back end defines; nothing here
// depends on a particular toolkit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rtl/Component.h"

namespace vcl {

class TWinControl;
class TLabel;
struct TControlPeer;

// Defined by the back end, which alone knows what a peer holds.
struct TPeerDeleter {
  void operator()(TControlPeer* Peer) const;
};
using TPeerPtr = std::unique_ptr<TControlPeer, TPeerDeleter>;

class TControl : public rtl::TComponent {
 public:
  ~TControl() override;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }

  TWinControl* Parent() const { return FParent; }
  void SetParent(TWinControl* AParent);

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

  // The control's own flag. A control whose parent is disabled takes no input, yet keeps its flag.
  bool Enabled() const;
  void SetEnabled(bool Value);

  TControlPeer& Peer() const { return *FPeer; }

 protected:
  TControl(rtl::TComponent* AOwner, TPeerPtr APeer);

 private:
  friend class TWinControl;

  // The back end moves the native control onto the new parent's native control.
  void PlaceOnParent();

  std::string FName;
  TWinControl* FParent = nullptr;
  TPeerPtr FPeer;
};

class TWinControl : public TControl {
 public:
  ~TWinControl() override;

  // The controls placed on this one, in the order they were placed.
  const std::vector<TControl*>& Controls() const { return FControls; }

  // Rank among the parent's windowed controls; -1 until set. The focus moves by this rank.
  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int Value) { FTabOrder = Value; }

  // The label whose caption names this control to assistive technology.
  void SetLabel(const TLabel& ALabel);

 protected:
  using TControl::TControl;

 private:
  friend class TControl;

  std::vector<TControl*> FControls;
  int FTabOrder = -1;
};

}  // namespace vcl
