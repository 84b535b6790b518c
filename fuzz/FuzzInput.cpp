/*
 * Reads consume the front of one shared view, so call order decides each value.
 */
#include "FuzzInput.h"

namespace fuzz {

uint8_t TFuzzInput::Byte() {
  if (FRest.empty()) return 0;
  const auto value = static_cast<uint8_t>(FRest.front());
  FRest.remove_prefix(1);
  return value;
}

uint32_t TFuzzInput::Number(int Bytes) {
  uint32_t value = 0;
  for (int i = 0; i < Bytes; ++i) value |= static_cast<uint32_t>(Byte()) << (8 * i);
  return value;
}

std::string_view TFuzzInput::Upto(char Separator) {
  const std::size_t end = FRest.find(Separator);
  const std::string_view text = FRest.substr(0, end);
  // With no separator, end is npos and end + 1 would wrap to 0, consuming nothing.
  FRest.remove_prefix(end == std::string_view::npos ? FRest.size() : end + 1);
  return text;
}

}  // namespace fuzz
