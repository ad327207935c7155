#pragma once

#include <cstdint>

namespace plonk {

// Largest whole number not above x.
double Floor(double x);
// x with its fraction dropped towards zero.
double Truncate(double x);
// Nearest integer, ties to the even one; outside -32768..32767 it is an "Overflow".
std::int16_t RoundToInteger(double x);

}  // namespace plonk
