/*
 * Turns fuzz input into a sparse file and back. Write places the number of bytes given by the
 * first two bytes at offset 0 and the rest at the second offset. Pack builds such an input from a
 * whole file.
 */
#include "PackedInput.h"

#include <algorithm>

#include "FuzzScratch.h"

namespace packedinput {

std::string Write(const std::string& name, const uint8_t* data, size_t size, int64_t second) {
    // An input under two bytes has no length prefix and is written as it is.
    if (size < 2)
        return FuzzScratch::Instance().Write(name, data, size);
    // Example: 0x10 0x00 then 100 bytes puts 16 bytes at 0 and 84 at second; a length larger than
    // the input is cut to it.
    size_t first = std::min<size_t>(static_cast<size_t>(data[0] | (data[1] << 8)), size - 2);
    const uint8_t* head = data + 2;
    std::vector<FuzzScratch::Piece> pieces{{0, head, first}};
    if (size - 2 > first)
        pieces.push_back({second, head + first, size - 2 - first});
    return FuzzScratch::Instance().WritePieces(name, pieces);
}

std::vector<uint8_t> Pack(const std::vector<uint8_t>& file, int64_t second, size_t maxRest) {
    size_t split = std::min<size_t>(file.size(), static_cast<size_t>(second));
    size_t first = split;
    // Zeros just before second are dropped, since the gap Write leaves reads as zeros anyway.
    while (first > 0 && file[first - 1] == 0)
        --first;
    first = std::min<size_t>(first, 0xFFFF);
    std::vector<uint8_t> out{static_cast<uint8_t>(first), static_cast<uint8_t>(first >> 8)};
    out.insert(out.end(), file.begin(), file.begin() + static_cast<std::ptrdiff_t>(first));
    if (file.size() > split) {
        size_t rest = std::min(file.size() - split, maxRest);
        auto from = file.begin() + static_cast<std::ptrdiff_t>(split);
        out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(rest));
    }
    return out;
}

}  // namespace packedinput
