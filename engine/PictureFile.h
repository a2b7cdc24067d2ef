#pragma once

#include <cstdint>
#include <vector>

// Still pictures from packed 24-bit BGR rows (width * 3 bytes each, top down).

// A complete 24-bit BMP file: 14-byte file header, 40-byte information header, rows bottom
// up, each padded to a multiple of 4 bytes. Empty for a size that is not positive.
std::vector<uint8_t> EncodeBmp24(const uint8_t* bgr, int width, int height);

// A baseline JPEG file with libjpeg-turbo's defaults at the given quality; false (and
// nothing in `out`) when the picture cannot be encoded.
bool EncodeJpeg(const uint8_t* bgr, int width, int height, int quality, std::vector<uint8_t>* out);

// Result of WritePictureFile.
enum class PictureWrite { kWritten, kOpenFailed, kWriteFailed };

// Creates or overwrites the regular file `path` with the bytes. Anything else at the path
// (a folder, a device, a FIFO) is refused untouched; a file this call created and could not
// write whole is removed again.
PictureWrite WritePictureFile(const char* path, const std::vector<uint8_t>& bytes);
