#include "vcl/qt/CaptionLabel.h"

#include "vcl/qt/Text.h"

namespace vcl {

TCaptionLabel::TCaptionLabel() {
  // A caption is plain text, never markup, and sits at the top left like the platform's labels.
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setContentsMargins(0, 0, 0, 0);
}

void TCaptionLabel::SetCaption(const std::string& Value) {
  FCaption = Value;
  setAccessibleName(ToQString(Value));
  FShowPacer.Request();
}

void TCaptionLabel::ShowCaption() {
  setText(ToQString(FCaption));
}

}  // namespace vcl
