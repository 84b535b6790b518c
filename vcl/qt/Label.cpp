#include "vcl/Label.h"

#include "vcl/qt/CaptionLabel.h"
#include "vcl/qt/Peer.h"

namespace vcl {

TLabel::TLabel(rtl::TComponent* AOwner) : TControl(AOwner, MakePeer(new TCaptionLabel)) {}

std::string TLabel::Caption() const {
  return WidgetOf<TCaptionLabel>(*this)->Caption();
}

// A label of fixed size shows its caption within a frame; one that sizes itself takes it at once,
// so that its size can be read right after.
void TLabel::SetCaption(const std::string& Value) {
  WidgetOf<TCaptionLabel>(*this)->SetCaption(Value);
  AdjustSize();
}

void TLabel::SetAutoSize(bool Value) {
  FAutoSize = Value;
  AdjustSize();
}

void TLabel::AdjustSize() {
  if (!FAutoSize) return;
  auto* label = WidgetOf<TCaptionLabel>(*this);
  label->ShowCaption();
  label->resize(label->sizeHint());
}

}  // namespace vcl
