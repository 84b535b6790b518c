// A file-name mask in the platform's wildcard form, compiled once into the cheapest test that
// serves it. '*' matches any run of characters, '?' one character (none at the end of a name or
// before a dot), "*.*" every name, and a trailing ".*" also names without a dot; letters match
// without regard to case (A-Z only).
#pragma once

#include <string>
#include <string_view>

namespace rtl {

class TMask {
 public:
  explicit TMask(std::string_view Mask);
  bool Matches(std::string_view Name) const;

 private:
  enum class TKind { All, Literal, Suffix, General };
  TKind FKind = TKind::General;
  std::string FPattern;  // Folded; for General, the wildcards in their platform form.
};

}  // namespace rtl
