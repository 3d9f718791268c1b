#include "kestrow/base64.h"

#include <array>
#include <string>

namespace kestrow {
namespace {

constexpr std::array<int, 256> makeTable() {
  std::array<int, 256> table{};
  for (int& v : table) v = -1;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = i;
  return table;
}

constexpr std::array<int, 256> kTable = makeTable();

Error invalidSymbol(std::size_t offset, unsigned char byte) {
  return makeError("Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) +
                   ".");
}

}  // namespace

Expected<std::vector<std::uint8_t>> decodeBase64Strict(std::string_view text) {
  // Padding: only at the end, at most two "=", and the padded length must be a multiple of 4.
  std::size_t dataLen = text.size();
  while (dataLen > 0 && text[dataLen - 1] == '=') --dataLen;
  std::size_t padding = text.size() - dataLen;

  for (std::size_t i = 0; i < dataLen; ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (kTable[byte] < 0) return invalidSymbol(i, byte);
  }
  if (padding > 2) {
    // The first "=" that cannot be padding is where decoding stops making sense.
    return invalidSymbol(dataLen + 2, '=');
  }
  if (dataLen % 4 == 1) {
    return makeError("Invalid input length: " + std::to_string(text.size()));
  }
  std::size_t expectedPadding = (4 - dataLen % 4) % 4;
  if (padding != expectedPadding) return makeError("Invalid padding");

  std::vector<std::uint8_t> out;
  out.reserve(dataLen / 4 * 3 + 2);
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < dataLen; ++i) {
    acc = (acc << 6) | static_cast<std::uint32_t>(kTable[static_cast<unsigned char>(text[i])]);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xff));
    }
  }
  // Canonical form: the bits left over in the last symbol must be zero.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) {
    std::size_t last = dataLen - 1;
    return makeError("Invalid last symbol " +
                     std::to_string(static_cast<unsigned char>(text[last])) + ", offset " +
                     std::to_string(last) + ".");
  }
  return out;
}

}  // namespace kestrow
