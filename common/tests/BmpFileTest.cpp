// The shared 24-bit BMP writer: its headers and row layout for both row orders and for row
// lengths that need padding, and what it refuses.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "BmpFile.h"
#include "ByteReader.h"
#include "DirList.h"
#include "FileUtil.h"
#include "TestSupport.h"

using testsupport::TempDir;

namespace {

struct LayoutCase {
    int width, height;
    BmpRows rows;
};

// gtest prints a failing parameter through PrintTo, so a failure names the picture size and row
// order instead of dumping the struct's raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << (c.rows == BmpRows::kTopDown ? " top-down" : " bottom-up");
}

// Names each instantiation from its parameter, e.g. "9x5TopDown", which keeps to the letters and
// digits gtest accepts in test names.
std::string LayoutName(const ::testing::TestParamInfo<LayoutCase>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
           (info.param.rows == BmpRows::kTopDown ? "TopDown" : "BottomUp");
}

class BmpLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BmpLayout, HeadersThenPaddedRowsBottomUp) {
    const LayoutCase& c = GetParam();
    // Every byte of the picture differs from its neighbours' rows, so a flipped, sheared or
    // shifted row shows.
    const size_t rowBytes = static_cast<size_t>(c.width) * 3;
    // The buffer is tightly packed, 3 bytes a pixel with no row padding; the padding exists only
    // in the file.
    std::vector<uint8_t> bgr(rowBytes * c.height);
    for (size_t i = 0; i < bgr.size(); ++i)
        bgr[i] = static_cast<uint8_t>(1 + i * 7 % 251);
    TempDir dir;
    const std::string path = dir.file("p.bmp");
    ASSERT_EQ(WriteBmpFile(path, bgr.data(), c.width, c.height, c.rows), FileReplace::kWritten);

    const std::vector<uint8_t> file = testsupport::ReadFileBytes(path);
    // The written file and the in-memory encoder must agree byte for byte, so checking the file's
    // layout checks both.
    EXPECT_EQ(file, EncodeBmp24(bgr.data(), c.width, c.height, c.rows));
    // Rows round up to a multiple of 4 bytes: width 9 gives 27 → 28, width 174 gives 522 → 524,
    // width 640 gives 1920 with no padding.
    const size_t rowSize = (rowBytes + 3) / 4 * 4;
    // 54 is the 14-byte file header plus the 40-byte info header; the pixel rows follow at once.
    ASSERT_EQ(file.size(), 54 + rowSize * c.height);
    const uint32_t imageSize = static_cast<uint32_t>(rowSize * c.height);
    // Every 16- and 32-bit field of both headers; those not listed are zero.
    const struct {
        // Offset in the file, field width (2 or 4 bytes, read little-endian) and expected value.
        size_t at, bytes;
        uint32_t value;
    } fields[] = {{0, 2, 0x4D42},  // "BM"
                  {2, 4, 54 + imageSize},
                  {6, 4, 0},
                  {10, 4, 54},
                  {14, 4, 40},
                  {18, 4, static_cast<uint32_t>(c.width)},
                  {22, 4, static_cast<uint32_t>(c.height)},  // positive: bottom up
                  {26, 2, 1},
                  {28, 2, 24},
                  {30, 4, 0},  // no compression
                  {34, 4, imageSize},
                  {38, 4, 0},
                  {42, 4, 0},
                  {46, 4, 0},
                  {50, 4, 0}};
    for (const auto& f : fields) {
        const uint32_t stored = f.bytes == 2 ? LoadLE16(&file[f.at]) : LoadLE32(&file[f.at]);
        EXPECT_EQ(stored, f.value) << "header offset " << f.at;
    }
    for (int row = 0; row < c.height; ++row) {
        // The file's first row is the picture's bottom row.
        const int from = c.rows == BmpRows::kTopDown ? c.height - 1 - row : row;
        const uint8_t* stored = file.data() + 54 + row * rowSize;
        EXPECT_EQ(std::vector<uint8_t>(stored, stored + rowBytes),
                  std::vector<uint8_t>(bgr.begin() + from * rowBytes,
                                       bgr.begin() + (from + 1) * rowBytes))
            << "file row " << row;
        // The pad bytes between rowBytes and rowSize must be zero, e.g. byte 27 of each 28-byte
        // row when the width is 9.
        for (size_t pad = rowBytes; pad < rowSize; ++pad)
            EXPECT_EQ(stored[pad], 0) << "file row " << row;
    }
}

// Pad lengths across the cases are 2, 2, 2, 1, 2 and 0 bytes, in both row orders.
INSTANTIATE_TEST_SUITE_P(Sizes, BmpLayout,
                         ::testing::Values(LayoutCase{2, 2, BmpRows::kTopDown},
                                           LayoutCase{2, 2, BmpRows::kBottomUp},
                                           LayoutCase{30, 3, BmpRows::kBottomUp},
                                           LayoutCase{9, 5, BmpRows::kTopDown},
                                           LayoutCase{174, 4, BmpRows::kTopDown},
                                           LayoutCase{640, 480, BmpRows::kBottomUp}),
                         LayoutName);

TEST(BmpFile, RefusesPicturesItCannotWriteWithoutMakingAFile) {
    TempDir dir;
    // 12 bytes is one 2x2 picture at 3 bytes a pixel.
    const std::vector<uint8_t> bgr(12, 9);
    struct Bad {
        const char* name;
        std::string path;
        const uint8_t* bgr;
        int width, height;
    };
    // 40000 by 40000 at 3 bytes a pixel is 4,800,000,000 bytes, more than the 4,294,967,295 a
    // 32-bit size field can hold.
    const Bad bad[] = {
        {"EmptyPath", "", bgr.data(), 2, 2},
        {"NoPicture", dir.file("a.bmp"), nullptr, 2, 2},
        {"NoWidth", dir.file("a.bmp"), bgr.data(), 0, 2},
        {"NegativeHeight", dir.file("a.bmp"), bgr.data(), 2, -2},
        // Larger than the 32-bit size fields can state (the picture is never read).
        {"TooLarge", dir.file("a.bmp"), bgr.data(), 40000, 40000},
        {"MissingFolder", dir.path() + "missing/a.bmp", bgr.data(), 2, 2},
    };
    for (const Bad& b : bad) {
        EXPECT_EQ(WriteBmpFile(b.path, b.bgr, b.width, b.height, BmpRows::kTopDown),
                  FileReplace::kOpenFailed)
            << b.name;
    }
    // The encoder refuses the oversized picture too and returns no bytes.
    EXPECT_TRUE(EncodeBmp24(bgr.data(), 40000, 40000, BmpRows::kTopDown).empty());
    std::vector<DirEntry> entries;
    // A listing of "*" shows that no refused call left a file, final or temporary, in the folder.
    ASSERT_TRUE(ListDirectory(dir.path(), "*", &entries));
    EXPECT_TRUE(entries.empty());
}

}  // namespace
