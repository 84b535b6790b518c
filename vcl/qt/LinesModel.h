// The lines of a list box as byte strings, exactly as they were added; Qt's views see each line
// decoded for display. Appending a line costs one row insertion, whatever the count.
#pragma once

#include <string>
#include <vector>

#include <QAbstractListModel>

namespace vcl {

class TLinesModel : public QAbstractListModel {
 public:
  const std::vector<std::string>& Lines() const { return FLines; }
  void Append(const std::string& Line);
  void Assign(std::vector<std::string> Lines);

  int rowCount(const QModelIndex& Parent) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;

 private:
  std::vector<std::string> FLines;
};

}  // namespace vcl
