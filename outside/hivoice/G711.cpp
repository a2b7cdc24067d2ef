/*
 * Builds the two 256-entry G.711 expansion tables at compile time by running an expander over
 * every byte code. The static_asserts pin a few entries, so a change to either expander fails the
 * build.
 */
#include "G711.h"

namespace {

constexpr int16_t ALawExpand(uint8_t code) {
    int a = code ^ 0x55;
    int t = (a & 0x0F) << 4;
    int segment = (a & 0x70) >> 4;
    if (segment == 0)
        t += 8;
    else if (segment == 1)
        t += 0x108;
    else
        t = (t + 0x108) << (segment - 1);
    return static_cast<int16_t>((a & 0x80) ? t : -t);
}

constexpr int16_t MuLawExpand(uint8_t code) {
    if (code == 0x7F)
        return -2;
    if (code == 0xFF)
        return 2;
    int u = ~code & 0xFF;
    // Worked: code 0x80 gives u = 0x7F, so t = (120 + 132) << 7 = 32256; with the sign bit of u
    // clear the result is 32256 - 132 = 32124.
    int t = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
    return static_cast<int16_t>((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

template <int16_t (*Expand)(uint8_t)>
constexpr std::array<int16_t, 256> MakeTable() {
    std::array<int16_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = Expand(static_cast<uint8_t>(i));
    return table;
}

static_assert(MuLawExpand(0x00) == -32124 && MuLawExpand(0x80) == 32124);
static_assert(ALawExpand(0x55) == -8 && ALawExpand(0xD5) == 8 && ALawExpand(0x2A) == -32256);

}  // namespace

// Built at compile time: constant-initialised, so usable from any static constructor.
constinit const std::array<int16_t, 256> kG711ALawToLinear = MakeTable<ALawExpand>();
constinit const std::array<int16_t, 256> kG711MuLawToLinear = MakeTable<MuLawExpand>();
