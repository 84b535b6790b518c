// The mask matcher against a plain recursive matcher of the Windows wildcard rules. The listing
// first turns the mask into its wildcard steps: "*.*" alone matches every name; '?' is one
// character, or none before a dot or at the end; '*' before a '.' may not take the name's final
// dot; a '.' before '?' or '*' or at the end of the mask is a dot or nothing at the end of the
// name; any other '*' is any run; every other byte is itself, A-Z and a-z alike.
//
// Input: the mask up to a 0 byte, then names separated by 0 bytes. Every name is also tried with
// the case of its letters and of the mask's letters turned over, which must change nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "rtl/internal/Mask.h"

namespace {

enum class TWild { Char, Star, StarToLastDot, OneOrNone, DotOrEnd };

struct TStep {
  TWild Wild;
  char Char;
};

char Fold(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

std::string Flipped(std::string_view Text) {
  std::string result(Text);
  for (char& c : result)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) c = static_cast<char>(c ^ 0x20);
  return result;
}

std::vector<TStep> Translate(std::string_view Mask) {
  std::vector<TStep> steps;
  for (std::size_t i = 0; i < Mask.size(); ++i) {
    const char c = Mask[i];
    const bool last = i + 1 == Mask.size();
    const char next = last ? '\0' : Mask[i + 1];
    if (c == '?')
      steps.push_back({TWild::OneOrNone, 0});
    else if (c == '*')
      steps.push_back({!last && next == '.' ? TWild::StarToLastDot : TWild::Star, 0});
    else if (c == '.' && (last || next == '?' || next == '*'))
      steps.push_back({TWild::DotOrEnd, 0});
    else
      steps.push_back({TWild::Char, Fold(c)});
  }
  return steps;
}

// Whether Steps from Step on match Name from At on. Memo remembers the pairs that failed, which
// keeps runs of stars from taking exponential time.
class TReference {
 public:
  TReference(std::string_view Mask, std::string_view Name)
      : FSteps(Translate(Mask)),
        FName(Name),
        FLastDot(Name.rfind('.')),
        FFailed((FSteps.size() + 1) * (Name.size() + 1), false),
        FAll(Mask == "*.*") {}

  bool Matches() { return FAll || Match(0, 0); }

 private:
  bool Match(std::size_t Step, std::size_t At) {
    if (Step == FSteps.size()) return At == FName.size();
    const std::size_t key = Step * (FName.size() + 1) + At;
    if (FFailed[key]) return false;
    const bool matched = Try(FSteps[Step], Step + 1, At);
    if (!matched) FFailed[key] = true;
    return matched;
  }

  bool Try(const TStep& Step, std::size_t Next, std::size_t At) {
    const bool atEnd = At == FName.size();
    const char c = atEnd ? '\0' : FName[At];
    switch (Step.Wild) {
      case TWild::Char:
        return !atEnd && Fold(c) == Step.Char && Match(Next, At + 1);
      case TWild::Star:
        for (std::size_t end = At; end <= FName.size(); ++end)
          if (Match(Next, end)) return true;
        return false;
      case TWild::StarToLastDot:
        for (std::size_t end = At; end <= FName.size(); ++end) {
          if (Match(Next, end)) return true;
          if (end == FLastDot) return false;  // The run may not take the final dot.
        }
        return false;
      case TWild::OneOrNone:
        if (atEnd || c == '.') return Match(Next, At);
        return Match(Next, At + 1);
      case TWild::DotOrEnd:
        if (atEnd) return Match(Next, At);
        return c == '.' && Match(Next, At + 1);
    }
    return false;
  }

  std::vector<TStep> FSteps;
  std::string_view FName;
  std::size_t FLastDot;
  std::vector<bool> FFailed;
  bool FAll;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  fuzz::TFuzzInput input(Data, Size);
  const std::string mask(input.Upto('\0'));
  if (mask.size() > 64) return 0;
  const rtl::TMask compiled(mask);
  const rtl::TMask flippedMask(Flipped(mask));
  for (int names = 0; names < 16 && !input.Rest().empty(); ++names) {
    const std::string name(input.Upto('\0'));
    if (name.size() > 255) continue;
    const bool expected = TReference(mask, name).Matches();
    fuzz::Check(compiled.Matches(name) == expected, "the mask and the Windows rules disagree");
    fuzz::Check(compiled.Matches(Flipped(name)) == expected, "a name's letter case matters");
    fuzz::Check(flippedMask.Matches(name) == expected, "a mask's letter case matters");
  }
  return 0;
}
