#pragma once

#include <cstdint>
#include <vector>

// A baseline JPEG file from packed 24-bit BGR rows (width * 3 bytes each, top down), with
// libjpeg-turbo's defaults at the given quality; false (and nothing in `out`) when the
// picture cannot be encoded.
bool EncodeJpeg(const uint8_t* bgr, int width, int height, int quality, std::vector<uint8_t>* out);
