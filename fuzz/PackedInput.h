#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Some recordings keep their header and index in the first megabytes and their frames from
// a fixed offset on (the packet container at 0x500000, ".mdv" files at 0x401000); a fuzzer
// cannot work on inputs that large. Their inputs are therefore packed:
//
//   u16 n, then n bytes that go to offset 0, then the rest, which goes to `second`.
//
// Everything between the two pieces reads as zeros, as in a recorder's file.
namespace packedinput {

// The packet container's second piece starts with the "data" chunk's header, 8 bytes before
// the packets.
constexpr int64_t kBirchSecondPiece = 0x500000 - 8;
// ".mdv" frames.
constexpr int64_t kMdvSecondPiece = 0x401000;

// Writes the packed input as the file `name`; its path, or empty.
std::string Write(const std::string& name, const uint8_t* data, size_t size, int64_t second);
// Packs a whole file (a seed): its bytes before `second` without the zeros that end them,
// then at most `maxRest` bytes from `second` on.
std::vector<uint8_t> Pack(const std::vector<uint8_t>& file, int64_t second, size_t maxRest);

}  // namespace packedinput
