#pragma once

#include <array>
#include <cstdint>

// G.711 expansion to 16-bit linear samples. The µ-law table differs from the standard in two
// codes that recorders rely on: 0x7F gives -2 and 0xFF gives 2 (the standard gives 0).
extern const std::array<int16_t, 256> kG711ALawToLinear;
extern const std::array<int16_t, 256> kG711MuLawToLinear;
