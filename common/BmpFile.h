#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FileUtil.h"

// 24-bit BMP files from packed B, G, R pictures (rows of width * 3 bytes, no gaps): a 14-byte
// file header, a 40-byte information header, and the rows bottom up, each padded with zeros to
// a multiple of 4 bytes.

// The order of the rows in the caller's picture.
enum class BmpRows { kTopDown, kBottomUp };

// The whole file; empty for a null picture or a size that is not positive or too large for
// the format.
std::vector<uint8_t> EncodeBmp24(const uint8_t* bgr, int width, int height, BmpRows rows);

// Writes the file at `path` through ReplaceRegularFile: a file that cannot be written whole
// leaves what was there before. A picture EncodeBmp24 refuses gives kOpenFailed.
FileReplace WriteBmpFile(const std::string& path, const uint8_t* bgr, int width, int height,
                         BmpRows rows);
