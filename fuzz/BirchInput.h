#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The container keeps its header chunks in the first 5 MB and its packets from 0x500000 on;
// a fuzzer cannot work on inputs that large. Its input is therefore packed:
//
//   u16 n, then n bytes that go to offset 0 (signature, "head", "idx1", the "zero" chunk's
//   header), then the rest, which goes to 0x500000 - 8 (the "data" chunk's header, then the
//   packets).
//
// Everything between the two pieces reads as zeros, as in a recorder's file.
namespace birchinput {

constexpr int64_t kSecondPieceOffset = 0x500000 - 8;

// Writes the packed input as a container file; its path, or empty.
std::string Write(const std::string& name, const uint8_t* data, size_t size);
// Packs a whole container file (a seed), dropping the zeros before the second piece and
// packets past `maxDataBytes`.
std::vector<uint8_t> Pack(const std::vector<uint8_t>& file, size_t maxDataBytes);

}  // namespace birchinput
