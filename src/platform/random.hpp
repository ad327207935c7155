#pragma once

#include <cstdint>

namespace plonk {

// The 24-bit linear congruential generator of the game.
class Random {
 public:
  // Next value, 0 or more and below 1, exact in a single.
  float NextRandom();
  // Mixes the high words of the double's bytes into bits 8..23 of the seed.
  void SeedRandom(double value);
  std::uint32_t Seed() const { return seed_; }

 private:
  std::uint32_t seed_ = 327680;
};

}  // namespace plonk
