/*
 * Builds the text of one JSON object from a GameState, one field to a line. GameStateJson makes
 * one call per field on an ObjectWriter, whose value methods first write the separator and name
 * through Name, then append the value to a single shared string. Finish closes the object and
 * gives that string away, so it must be the last call.
 */
#include "replay/json_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <string_view>

namespace plonk {
namespace {

class ObjectWriter {
 public:
  ObjectWriter() { out_ = "{"; }

  void Integer(std::string_view name, long value) {
    Name(name);
    out_ += std::to_string(value);
  }
  void Single(std::string_view name, float value) {
    Name(name);
    AppendSingle(value);
  }
  void Integers(std::string_view name, std::span<const std::int16_t> values) {
    Name(name);
    IntegerArray(values.begin(), values.end());
  }
  void Bytes(std::string_view name, std::span<const std::uint8_t> values) {
    Name(name);
    IntegerArray(values.begin(), values.end());
  }
  // Two digits per byte, high half first, with leading zeros kept: 10 becomes 0a.
  void Hex(std::string_view name, std::span<const std::uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    Name(name);
    out_ += '"';
    for (std::uint8_t b : bytes) {
      out_ += kHex[b >> 4];
      out_ += kHex[b & 15];
    }
    out_ += '"';
  }
  std::string Finish() {
    out_ += "\n}\n";
    return std::move(out_);
  }

 private:
  // The comma goes before a field, not after it, so the last one leaves none trailing. The name is
  // copied without escaping, so it must hold no quotes, backslashes or control characters.
  void Name(std::string_view name) {
    out_ += first_ ? "\n  \"" : ",\n  \"";
    first_ = false;
    out_ += name;
    out_ += "\": ";
  }

  template <class It>
  void IntegerArray(It begin, It end) {
    out_ += '[';
    for (It it = begin; it != end; ++it) {
      if (it != begin) out_ += ", ";
      out_ += std::to_string(static_cast<long>(*it));
    }
    out_ += ']';
  }

  // %.9g, which always reads back as the same single; JSON has no infinities or NaNs, so
  // those (which the game never stores) are written as null.
  void AppendSingle(float value) {
    if (!std::isfinite(value)) {
      out_ += "null";
      return;
    }
    // Nine digits with sign, point and exponent, as in -1.17549435e-38, take far fewer than 32
    // characters. to_chars ignores the locale and adds no terminator, hence the append up to
    // result.ptr.
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 9);
    out_.append(buffer, result.ptr);
  }

  std::string out_;
  bool first_ = true;
};

}  // namespace

std::string GameStateJson(const GameState& s) {
  ObjectWriter w;
  w.Integers("bricks", s.bricks);
  w.Integer("fieldLeft", s.fieldLeft);
  w.Integer("fieldTop", s.fieldTop);
  w.Integer("paddleX", s.paddleX);
  w.Integer("missiles", s.missiles);
  w.Integer("lasers", s.lasers);
  w.Integer("level", s.level);
  w.Integer("column", s.column);
  w.Single("ballX", s.ballX);
  w.Single("ballY", s.ballY);
  w.Single("ballSpeed", s.ballSpeed);
  w.Single("ballAngle", s.ballAngle);
  w.Single("lives", s.lives);
  w.Single("ballSpin", s.ballSpin);
  w.Hex("laserIcon", s.laserIcon);
  w.Hex("missileIcon", s.missileIcon);
  w.Hex("warpIcon", s.warpIcon);
  w.Single("soundOn", s.soundOn);
  w.Single("brickY", s.brickY);
  w.Single("stage", s.stage);
  w.Single("stageCleared", s.stageCleared);
  w.Single("autoplay", s.autoplay);
  w.Single("fromHelp", s.fromHelp);
  // Capping the length at 2 keeps the span within the first two bytes; length 0 gives [].
  w.Bytes("key",
          std::span<const std::uint8_t>(s.key.bytes, std::min<std::size_t>(s.key.length, 2)));
  w.Single("fastPaddle", s.fastPaddle);
  return w.Finish();
}

}  // namespace plonk
