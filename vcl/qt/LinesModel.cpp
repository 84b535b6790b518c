/*
 * Stores lines as bytes and announces each change to the attached views; a line is decoded only
 * when a view asks.
 */
#include "vcl/qt/LinesModel.h"

#include <utility>

#include "vcl/qt/Text.h"

namespace vcl {

void TLinesModel::Append(const std::string& Line) {
  const int row = static_cast<int>(FLines.size());
  // Qt must hear of the row before the vector grows; with 3 lines held, the new one is row 3.
  beginInsertRows(QModelIndex(), row, row);
  FLines.push_back(Line);
  endInsertRows();
}

void TLinesModel::Assign(std::vector<std::string> Lines) {
  beginResetModel();
  FLines = std::move(Lines);
  endResetModel();
}

int TLinesModel::rowCount(const QModelIndex& Parent) const {
  // A valid parent is itself a line, and lines have no children.
  return Parent.isValid() ? 0 : static_cast<int>(FLines.size());
}

QVariant TLinesModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid() || Index.row() >= static_cast<int>(FLines.size())) return {};
  if (Role == Qt::DisplayRole) return ToQString(FLines[static_cast<std::size_t>(Index.row())]);
  return {};
}

}  // namespace vcl
