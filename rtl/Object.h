// The root of the class tree and the plain notification event. Every component, list and thread
// derives from TObject, so that an event's Sender can be any of them.
#pragma once

#include <functional>

namespace rtl {

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// A handler bound to an object: a lambda or a bound member function. Empty means "none".
using TNotifyEvent = std::function<void(TObject* Sender)>;

}  // namespace rtl
