// The widget behind a TLabel. It keeps the caption's bytes as set, so that they read back at
// once and exactly, and names itself by the caption at once for assistive technology; QLabel gets
// the caption to draw at most once a frame. Shaping and painting a text costs far more than
// storing it, and a label re-captioned for every directory that a search enters would otherwise
// do both for each caption while the search waits. ShowCaption hands the caption over now, for a
// reader of the widget's size.
#pragma once

#include <string>

#include <QLabel>

#include "vcl/qt/FramePacer.h"

namespace vcl {

class TCaptionLabel : public QLabel {
 public:
  TCaptionLabel();

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  void ShowCaption();

 private:
  std::string FCaption;
  TFramePacer FShowPacer{[this] { ShowCaption(); }};
};

}  // namespace vcl
