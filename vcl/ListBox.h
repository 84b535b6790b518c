// TListBox: a list of text lines in the order they were added, one selectable at a time (selecting
// has no effect). Lines are byte strings and are kept exactly: one that is not valid UTF-8 is shown
// decoded as well as can be, yet reading it back gives its original bytes. It stays quick with a
// million lines.
#pragma once

#include <string>
#include <vector>

#include "vcl/Control.h"

namespace vcl {

class TListBox : public TWinControl {
 public:
  explicit TListBox(rtl::TComponent* AOwner);

  // All lines, in order.
  const std::vector<std::string>& Items() const;
  // Replaces all lines by the given ones.
  void SetItems(std::vector<std::string> Value);
  int Count() const { return static_cast<int>(Items().size()); }
  void AddItem(const std::string& Item);
  void Clear();
};

}  // namespace vcl
