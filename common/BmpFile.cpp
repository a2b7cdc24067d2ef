/*
 * Builds a 24-bit BMP file in memory from a packed B, G, R picture and writes it to disk.
 * EncodeBmp24 pads each row to 4 bytes, fills both headers, and copies the rows bottom up.
 * WriteBmpFile hands the finished bytes to ReplaceRegularFile, and reports an encoding refusal as
 * kOpenFailed.
 */
#include "BmpFile.h"

#include <cstring>

#include "ByteReader.h"

namespace {

// 14 bytes of file header plus 40 of information header; the same value is stored as the offset of
// the pixel data.
constexpr size_t kHeaderBytes = 54;

}  // namespace

std::vector<uint8_t> EncodeBmp24(const uint8_t* bgr, int width, int height, BmpRows rows) {
    std::vector<uint8_t> file;
    if (!bgr || width <= 0 || height <= 0)
        return file;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    // Rounds up to a multiple of 4: a width of 5 gives 15 bytes, padded to 16.
    const size_t rowSize = (rowBytes + 3) & ~size_t{3};
    // Computed in 64 bits so an oversized picture is caught by the check below instead of
    // wrapping.
    const uint64_t imageSize = uint64_t{rowSize} * static_cast<uint64_t>(height);
    // The file size is a 32-bit field.
    if (imageSize > 0xFFFFFFFFu - kHeaderBytes)
        return file;
    // Zero-filled, so the row padding and the header fields never set (compression, resolution,
    // palette counts) stay 0.
    file.assign(kHeaderBytes + static_cast<size_t>(imageSize), 0);
    uint8_t* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    StoreLE32(h + 2, static_cast<uint32_t>(kHeaderBytes + imageSize));
    StoreLE32(h + 10, static_cast<uint32_t>(kHeaderBytes));
    StoreLE32(h + 14, 40);
    StoreLE32(h + 18, static_cast<uint32_t>(width));
    StoreLE32(h + 22, static_cast<uint32_t>(height));  // positive: bottom up
    StoreLE16(h + 26, 1);
    StoreLE16(h + 28, 24);
    StoreLE32(h + 34, static_cast<uint32_t>(imageSize));
    for (int row = 0; row < height; ++row) {
        // File row 0 is the bottom, so a top-down picture of height 3 fills rows 0, 1, 2 from the
        // caller's rows 2, 1, 0.
        const int from = rows == BmpRows::kTopDown ? height - 1 - row : row;
        std::memcpy(h + kHeaderBytes + static_cast<size_t>(row) * rowSize,
                    bgr + static_cast<size_t>(from) * rowBytes, rowBytes);
    }
    return file;
}

FileReplace WriteBmpFile(const std::string& path, const uint8_t* bgr, int width, int height,
                         BmpRows rows) {
    const std::vector<uint8_t> file = EncodeBmp24(bgr, width, height, rows);
    if (file.empty())
        return FileReplace::kOpenFailed;
    return ReplaceRegularFile(path, file.data(), file.size());
}
