/*
 * Add appends each key event to one run of bytes, and a Reader walks that run from the front to
 * rebuild the events. Both sides use kTypes and HasByte, so they agree on where a line ends
 * without a stored length. Periods are kept as differences, so a line's period is known only by
 * adding up those before it.
 */
#include "script/packed_keys.hpp"

#include <stdexcept>

namespace plonk {

namespace {

// The line's type in the top two bits, the key's kind in the other six.
constexpr int kTypeShift = 6;
constexpr unsigned kKindMask = (1u << kTypeShift) - 1;
static_assert(static_cast<unsigned>(KeyKind::Keypad) <= kKindMask, "a key's kind fits in six bits");

using Type = ScriptEvent::Type;
// A type's place here is its stored two-bit code: Add looks it up and Decode indexes with it, so
// both depend on this order.
constexpr Type kTypes[] = {Type::Key, Type::Down, Type::Up, Type::Alt};

unsigned TypeCode(Type type) {
  for (unsigned i = 0; i < 4; ++i) {
    if (kTypes[i] == type) return i;
  }
  throw std::invalid_argument("only key lines are packed");
}

bool HasByte(Type type, KeyKind kind) {
  return type == Type::Alt || kind == KeyKind::Char || kind == KeyKind::Keypad;
}

}  // namespace

void PackedKeys::Add(const ScriptEvent& event) {
  // Both refusals come before any member changes, so a rejected event leaves the packed lines as
  // they were.
  const unsigned type = TypeCode(event.type);
  if (event.period < lastPeriod_) throw std::invalid_argument("key lines out of order");
  auto step = static_cast<std::uint64_t>(event.period - lastPeriod_);
  lastPeriod_ = event.period;
  // Seven bits at a time, lowest first, the high bit meaning more follow: a step of 300 becomes
  // 0xAC, 0x02.
  while (step >= 0x80) {
    bytes_.push_back(static_cast<std::uint8_t>(step | 0x80));
    step >>= 7;
  }
  bytes_.push_back(static_cast<std::uint8_t>(step));
  const KeyKind kind = event.type == Type::Alt ? KeyKind::Char : event.key.kind;
  bytes_.push_back(static_cast<std::uint8_t>((type << kTypeShift) | static_cast<unsigned>(kind)));
  if (HasByte(event.type, kind)) {
    bytes_.push_back(event.type == Type::Alt ? static_cast<std::uint8_t>(event.code)
                                             : static_cast<std::uint8_t>(event.key.ch));
  }
  ++count_;
}

// The reader keeps a pointer into the vector and the count as it is now, so the keys must outlive
// it and stay unchanged meanwhile.
PackedKeys::Reader::Reader(const PackedKeys& keys) : next_(keys.bytes_.data()), end_(keys.count_) {
  if (end_ > 0) Decode();
}

void PackedKeys::Reader::Pop() {
  // At the end at_ stays put, so a further Pop decodes nothing.
  if (at_ < end_ && ++at_ < end_) Decode();
}

void PackedKeys::Reader::Decode() {
  std::uint64_t step = 0;
  for (int shift = 0;; shift += 7) {
    const std::uint8_t byte = *next_++;
    step |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) break;
  }
  const std::uint8_t head = *next_++;
  const Type type = kTypes[head >> kTypeShift];
  const auto kind = static_cast<KeyKind>(head & kKindMask);
  const std::uint8_t extra = HasByte(type, kind) ? *next_++ : 0;
  event_.period += static_cast<std::int64_t>(step);
  event_.type = type;
  event_.key = Key{kind, type == Type::Alt ? '\0' : static_cast<char>(extra)};
  event_.code = type == Type::Alt ? extra : 0;
}

}  // namespace plonk
