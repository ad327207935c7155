#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "script/script.hpp"

namespace plonk {

// A script's key lines (key, down, up, alt) kept packed, for a recording watched for hours:
// each is the step from the period before (a base-128 number, one byte up to 127 periods), a
// byte of its type and key, and a byte of the character, keypad digit or Alt code when it has
// one. Two or three bytes a line where a ScriptEvent takes 72. Read in order only.
class PackedKeys {
 public:
  // Key lines only, in order of period (never decreasing).
  void Add(const ScriptEvent& event);
  // Gives back the room kept for growing, once every line is in.
  void Shrink() { bytes_.shrink_to_fit(); }

  std::size_t Count() const { return count_; }
  // The memory the lines take.
  std::size_t Bytes() const { return bytes_.capacity(); }

  // The lines from the first, one at a time, as ScriptEvents (their line numbers 0).
  class Reader {
   public:
    explicit Reader(const PackedKeys& keys);
    // The next line, or nullptr when none is left; valid until Pop.
    const ScriptEvent* Peek() const { return at_ < end_ ? &event_ : nullptr; }
    void Pop();

   private:
    void Decode();

    const std::uint8_t* next_;
    std::size_t at_ = 0;
    std::size_t end_;
    ScriptEvent event_;
  };

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t count_ = 0;
  std::int64_t lastPeriod_ = 0;
};

}  // namespace plonk
