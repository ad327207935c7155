#pragma once

#include <cstdint>
#include <string_view>

namespace plonk {

// What ReadKey returns: empty, one character, or character 0 followed by a scan code.
struct KeyText {
  std::uint8_t length = 0;
  std::uint8_t bytes[2] = {0, 0};

  static constexpr KeyText Char(std::uint8_t c) { return KeyText{1, {c, 0}}; }
  static constexpr KeyText Extended(std::uint8_t scan) { return KeyText{2, {0, scan}}; }
  bool Empty() const { return length == 0; }
  std::string_view View() const { return {reinterpret_cast<const char*>(bytes), length}; }
  friend bool operator==(const KeyText& a, const KeyText& b) {
    return a.length == b.length && (a.length < 1 || a.bytes[0] == b.bytes[0]) &&
           (a.length < 2 || a.bytes[1] == b.bytes[1]);
  }
};

// Scan codes of the extended keys the game knows.
namespace scan {
inline constexpr std::uint8_t kUp = 72, kDown = 80, kLeft = 75, kRight = 77;
inline constexpr std::uint8_t kHome = 71, kEnd = 79, kPageUp = 73, kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82, kDelete = 83, kF1 = 59;  // F1..F10 are 59..68
}  // namespace scan

}  // namespace plonk
