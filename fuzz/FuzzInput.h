// Reads a fuzz input from its front: numbers for the parameters of a case, then texts. Reading
// past the end gives zeros and empty texts, so every input, however short, makes a case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

class TFuzzInput {
 public:
  TFuzzInput(const uint8_t* Data, std::size_t Size)
      : FRest(reinterpret_cast<const char*>(Data), Size) {}

  uint8_t Byte();
  // Little-endian, from the next Bytes bytes.
  uint32_t Number(int Bytes);
  // The text up to the next Separator (which is consumed), or the whole rest.
  std::string_view Upto(char Separator);
  std::string_view Rest() const { return FRest; }

 private:
  std::string_view FRest;
};

}  // namespace fuzz
