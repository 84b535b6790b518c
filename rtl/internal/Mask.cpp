/*
 * Compiles a wildcard mask into steps once, in the constructor, and keeps the cheapest form that
 * gives the same answer: every name, a whole name, a name's end, or the steps themselves. Matches
 * picks its test by that kind. The step form first compares the plain characters at both ends,
 * then follows all live positions side by side, so it never backtracks; they sit in one 64-bit
 * word, or in byte arrays for longer masks.
 */
#include "rtl/internal/Mask.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace rtl {

namespace {

constexpr std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return table;
}

constexpr std::array<unsigned char, 256> FoldTable = MakeFoldTable();

// One bit is needed for each step and one more for the end of the mask, so 63 steps are the most
// that fit.
constexpr std::size_t BitSteps = 64;

char Fold(char c) {
  // The cast matters where char is signed: a byte of 0x80 or above would otherwise give a negative
  // index.
  return static_cast<char>(FoldTable[static_cast<unsigned char>(c)]);
}

// Folded is already folded; Text is compared as folded.
bool EqualFolded(std::string_view Text, std::string_view Folded) {
  // The index runs over Text alone, so Folded must be at least as long; both calls in Matches
  // settle the lengths first.
  for (std::size_t i = 0; i < Text.size(); ++i)
    if (Fold(Text[i]) != Folded[i]) return false;
  return true;
}

}  // namespace

TMask::TMask(std::string_view Mask) {
  if (Mask == "*.*") {
    FKind = TKind::All;
    return;
  }
  // The listing's own translation of the mask into its wildcard steps.
  for (std::size_t i = 0; i < Mask.size(); ++i) {
    const char c = Mask[i];
    const char next = i + 1 < Mask.size() ? Mask[i + 1] : '\0';
    const bool last = i + 1 == Mask.size();
    TStep step{TOp::Char, Fold(c)};
    if (c == '?') {
      step.Op = TOp::OneOrNone;
    } else if (c == '*') {
      step.Op = !last && next == '.' ? TOp::StarToLastDot : TOp::Star;
    } else if (c == '.' && (last || next == '?' || next == '*')) {
      // "readme.*" thus takes "README" too: at the end of the name the dot matches nothing, and so
      // does the star after it.
      step.Op = TOp::DotOrEnd;
    }
    // After a '*' any further star adds nothing: the first already takes every run it could.
    const bool afterStar = !FSteps.empty() && FSteps.back().Op == TOp::Star;
    if (afterStar && (step.Op == TOp::Star || step.Op == TOp::StarToLastDot)) continue;
    FSteps.push_back(step);
  }

  const auto isChar = [](const TStep& step) { return step.Op == TOp::Char; };
  const auto firstWild = std::find_if_not(FSteps.begin(), FSteps.end(), isChar);
  const bool leadingStar =
      !FSteps.empty() && (FSteps[0].Op == TOp::Star || FSteps[0].Op == TOp::StarToLastDot);
  if (FSteps.size() == 1 && FSteps[0].Op == TOp::Star) {
    FKind = TKind::All;
  } else if (firstWild == FSteps.end()) {
    // An empty mask has no steps and lands here too, with an empty pattern that only an empty name
    // equals.
    FKind = TKind::Literal;
  } else if (leadingStar && std::all_of(FSteps.begin() + 1, FSteps.end(), isChar)) {
    // A star before a dot may not pass the name's final dot, but the end it must leave holds
    // that dot, so it behaves as a plain star.
    FKind = TKind::Suffix;
  } else {
    FKind = TKind::General;
    FHead = static_cast<std::size_t>(firstWild - FSteps.begin());
    FTail = static_cast<std::size_t>(std::find_if_not(FSteps.rbegin(), FSteps.rend(), isChar) -
                                     FSteps.rbegin());
    if (FSteps.size() < BitSteps) {
      for (std::size_t p = 0; p < FSteps.size(); ++p) {
        const uint64_t bit = uint64_t{1} << p;
        switch (FSteps[p].Op) {
          case TOp::Char:
            FCharSteps |= bit;
            break;
          case TOp::Star:
            FStarSteps |= bit;
            break;
          case TOp::StarToLastDot:
            FLastDotSteps |= bit;
            break;
          case TOp::OneOrNone:
            FOneSteps |= bit;
            break;
          case TOp::DotOrEnd:
            FDotSteps |= bit;
            break;
        }
      }
    }
    return;
  }
  for (const TStep& step : FSteps)
    if (step.Op == TOp::Char) FPattern += step.Char;
  FSteps.clear();
}

bool TMask::Matches(std::string_view Name) const {
  switch (FKind) {
    case TKind::All:
      return true;
    case TKind::Literal:
      return Name.size() == FPattern.size() && EqualFolded(Name, FPattern);
    case TKind::Suffix:
      return Name.size() >= FPattern.size() &&
             EqualFolded(Name.substr(Name.size() - FPattern.size()), FPattern);
    case TKind::General:
      return MatchSteps(Name);
  }
  return false;
}

// Runs the steps as a set of live positions over the name, one character at a time: bit p is set
// while step p is the next to match.
bool TMask::MatchSteps(std::string_view Name) const {
  const std::size_t count = FSteps.size();
  // Each plain step takes exactly one character; this also keeps the two loops below within the
  // name.
  if (Name.size() < FHead + FTail) return false;
  for (std::size_t i = 0; i < FHead; ++i)
    if (Fold(Name[i]) != FSteps[i].Char) return false;
  for (std::size_t i = 0; i < FTail; ++i)
    if (Fold(Name[Name.size() - 1 - i]) != FSteps[count - 1 - i].Char) return false;
  if (count >= BitSteps) return MatchLongSteps(Name);

  const std::size_t lastDot = Name.rfind('.');
  // Adds the steps reached by matching nothing at name position At.
  const auto closeOver = [&](uint64_t States, std::size_t At) {
    const bool atEnd = At == Name.size();
    const bool atDot = !atEnd && Name[At] == '.';
    const uint64_t empty =
        FStarSteps | FLastDotSteps | (atEnd || atDot ? FOneSteps : 0) | (atEnd ? FDotSteps : 0);
    // One round moves a position by one step, so it repeats until nothing new appears; bits are
    // only added, so it ends.
    for (;;) {
      const uint64_t reached = States | ((States & empty) << 1);
      if (reached == States) return States;
      States = reached;
    }
  };

  uint64_t live = closeOver(1, 0);
  for (std::size_t i = 0; i < Name.size(); ++i) {
    const char c = Name[i];
    uint64_t next = live & FStarSteps;
    // In "a.b.c" such a star may take the dot at index 1 but must leave the one at index 3.
    if (c != '.' || i < lastDot) next |= live & FLastDotSteps;
    next |= (live & (c == '.' ? FDotSteps : FOneSteps)) << 1;
    const char folded = Fold(c);
    // Visits each live character step, lowest first, clearing its bit after the test; 2 << p is
    // the bit of the step after p.
    for (uint64_t chars = live & FCharSteps; chars != 0; chars &= chars - 1) {
      const int p = std::countr_zero(chars);
      if (FSteps[p].Char == folded) next |= uint64_t{2} << p;
    }
    if (next == 0) return false;
    live = closeOver(next, i + 1);
  }
  // Bit count stands for the end of the mask. "a?.*" has four steps: over "A" the live set goes
  // from 1 to 2, then closes over the last three steps to 30, whose bit 4 is set. No step kind
  // owns that bit, so it is lost if the name goes on.
  return (live >> count) & 1;
}

// The same over a mask too long for one bit set.
bool TMask::MatchLongSteps(std::string_view Name) const {
  const std::size_t count = FSteps.size();

  // Two rows of count + 1 flags, one for the current character and one for the next; the extra
  // flag is the end of the mask.
  std::vector<uint8_t> states(2 * (count + 1), 0);
  uint8_t* live = states.data();
  uint8_t* next = live + (count + 1);
  const std::size_t lastDot = Name.rfind('.');

  // Steps that may match nothing at name position At.
  const auto closeOver = [&](uint8_t* states, std::size_t At) {
    const bool atEnd = At == Name.size();
    const bool atDot = !atEnd && Name[At] == '.';
    // A single upward pass is enough, since a step that matches nothing only reaches the one after
    // it.
    for (std::size_t p = 0; p < count; ++p) {
      if (!states[p]) continue;
      switch (FSteps[p].Op) {
        case TOp::Star:
        case TOp::StarToLastDot:
          states[p + 1] = 1;
          break;
        case TOp::OneOrNone:
          if (atEnd || atDot) states[p + 1] = 1;
          break;
        case TOp::DotOrEnd:
          if (atEnd) states[p + 1] = 1;
          break;
        case TOp::Char:
          break;
      }
    }
  };

  live[0] = 1;
  closeOver(live, 0);
  for (std::size_t i = 0; i < Name.size(); ++i) {
    const char c = Name[i];
    const char folded = Fold(c);
    // After a swap this row still holds the positions of an earlier character.
    std::fill(next, next + count + 1, uint8_t{0});
    bool any = false;
    for (std::size_t p = 0; p < count; ++p) {
      if (!live[p]) continue;
      const TStep& step = FSteps[p];
      std::size_t to = count + 1;  // none
      switch (step.Op) {
        case TOp::Char:
          if (folded == step.Char) to = p + 1;
          break;
        case TOp::Star:
          to = p;
          break;
        case TOp::StarToLastDot:
          if (c != '.' || i < lastDot) to = p;
          break;
        case TOp::OneOrNone:
          if (c != '.') to = p + 1;
          break;
        case TOp::DotOrEnd:
          if (c == '.') to = p + 1;
          break;
      }
      if (to <= count) {
        next[to] = 1;
        any = true;
      }
    }
    if (!any) return false;
    closeOver(next, i + 1);
    std::swap(live, next);
  }
  return live[count] != 0;
}

}  // namespace rtl
