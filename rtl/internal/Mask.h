// A file-name mask in the platform's wildcard form, compiled once into the cheapest test that
// serves it. '*' matches any run of characters, '?' one character (none at the end of a name or
// before a dot), "*.*" every name, and a trailing ".*" also names without a dot; letters match
// without regard to case (A-Z only). The rules are those of the Windows listing: a '*' directly
// before a '.' stops at the name's final dot, and a '.' before '?' or '*' or at the end of the
// mask matches a dot or nothing at the end of the name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

class TMask {
 public:
  explicit TMask(std::string_view Mask);
  bool Matches(std::string_view Name) const;

 private:
  enum class TKind { All, Literal, Suffix, General };
  enum class TOp : unsigned char { Char, Star, StarToLastDot, OneOrNone, DotOrEnd };
  struct TStep {
    TOp Op;
    char Char;  // Folded; for TOp::Char only.
  };

  bool MatchSteps(std::string_view Name) const;
  bool MatchLongSteps(std::string_view Name) const;

  TKind FKind = TKind::General;
  std::string FPattern;       // Folded: the whole name (Literal) or its end (Suffix).
  std::vector<TStep> FSteps;  // General only.
  // General only: how many steps at each end are plain characters, checked before the steps run.
  std::size_t FHead = 0;
  std::size_t FTail = 0;
  // General masks of fewer than 64 steps run as bit sets: one bit per step of each kind.
  uint64_t FCharSteps = 0, FStarSteps = 0, FLastDotSteps = 0, FOneSteps = 0, FDotSteps = 0;
};

}  // namespace rtl
