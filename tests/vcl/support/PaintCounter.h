// Counts the paint events that a widget receives, to see what the window draws again.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace window_testing {

class TPaintCounter : public QObject {
 public:
  explicit TPaintCounter(QWidget* Widget) { Widget->installEventFilter(this); }
  int Count() const { return FCount; }

 protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) ++FCount;
    return false;
  }

 private:
  int FCount = 0;
};

}  // namespace window_testing
