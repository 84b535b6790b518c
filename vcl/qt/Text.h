// Texts cross into Qt as UTF-8; bytes that are not valid UTF-8 are shown as replacement
// characters.
#pragma once

#include <string>

#include <QString>

namespace vcl {

inline QString ToQString(const std::string& Text) {
  return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

inline std::string FromQString(const QString& Text) {
  return Text.toUtf8().toStdString();
}

}  // namespace vcl
