#include "platform/random.hpp"

#include <cstdint>
#include <cstring>

namespace plonk {

namespace {
constexpr std::uint32_t kMultiplier = 16598013;
constexpr std::uint32_t kIncrement = 12820163;
constexpr std::uint32_t kSeedMask = 0xFFFFFF;
constexpr float kSeedRange = 16777216.0f;
}  // namespace

float Random::NextRandom() {
  // Unsigned wrap-around modulo 2^32 keeps the low 24 bits exact.
  seed_ = (seed_ * kMultiplier + kIncrement) & kSeedMask;
  return static_cast<float>(seed_) / kSeedRange;
}

void Random::SeedRandom(double value) {
  // Bytes 4..7 of the little-endian double are bits 32..63 of its pattern.
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const auto w2 = static_cast<std::uint32_t>((bits >> 32) & 0xFFFF);
  const auto w3 = static_cast<std::uint32_t>((bits >> 48) & 0xFFFF);
  seed_ = (seed_ & 0xFF) | ((w2 ^ w3) << 8);
}

}  // namespace plonk
