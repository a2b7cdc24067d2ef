#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <ostream>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <csetjmp>
#include <cstddef>

#include "AVShow.h"
#include "ByteReader.h"
#include "DirList.h"
#include "FileUtil.h"
#include "TestSupport.h"
#include "VDEC.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;

namespace {

// A decoder that is only ever given pictures: the capture works on what Present kept.
class PictureHolder : public CVDEC {
public:
    int Open(int) override { return 1; }
    int Decode(int, const uint8_t*, int, uint32_t, uint32_t) override { return 0; }
};

// A smooth picture (JPEG keeps it within a few levels) that changes along both axes, so a
// sheared or flipped capture shows.
struct Yuv {
    int width, height;
    std::vector<uint8_t> y, u, v;
    Yuv(int w, int h) : width(w), height(h) {
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        y.resize(static_cast<size_t>(w) * h);
        u.resize(static_cast<size_t>(cw) * ch);
        v.resize(u.size());
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                y[r * w + c] = static_cast<uint8_t>(40 + c * 100 / w + r * 80 / h);
        for (int r = 0; r < ch; ++r)
            for (int c = 0; c < cw; ++c) {
                u[r * cw + c] = static_cast<uint8_t>(90 + r * 70 / ch);
                v[r * cw + c] = static_cast<uint8_t>(100 + c * 50 / cw);
            }
    }
    int Present(CVDEC* dec) const {
        return dec->Present(1, width, height, y.data(), width, u.data(), v.data(), (width + 1) / 2,
                            0, 0, 0);
    }
    // BT.601 studio range to packed B, G, R rows, top down: what the display library's
    // converter gives within a few levels.
    std::vector<uint8_t> Bgr() const {
        std::vector<uint8_t> out;
        const int cw = (width + 1) / 2;
        auto clamp = [](double x) {
            return static_cast<uint8_t>(std::lround(std::clamp(x, 0.0, 255.0)));
        };
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) {
                const double yy = 1.164 * (y[r * width + c] - 16);
                const double uu = u[(r / 2) * cw + c / 2] - 128.0;
                const double vv = v[(r / 2) * cw + c / 2] - 128.0;
                out.push_back(clamp(yy + 2.018 * uu));
                out.push_back(clamp(yy - 0.391 * uu - 0.813 * vv));
                out.push_back(clamp(yy + 1.596 * vv));
            }
        return out;
    }
};

// What ImageMagick reads from a file: "format width height".
std::string Identify(const std::string& path) {
    std::string cmd = "identify -format '%m %w %h' '" + path + "' 2>/dev/null";
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return "";
    char line[256] = {};
    std::string out;
    if (std::fgets(line, sizeof line, p))
        out = line;
    pclose(p);
    return out;
}

struct BmpCase {
    int width, height;
};

void PrintTo(const BmpCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height;
}

std::string SizeName(const ::testing::TestParamInfo<BmpCase>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// Presents the picture of the case's size and captures it into the temporary folder.
class CaptureSizeTest : public ::testing::TestWithParam<BmpCase> {
protected:
    void SetUp() override { ASSERT_EQ(pic.Present(&dec), 1); }
    BmpCase c = GetParam();
    TempDir dir;
    PictureHolder dec;
    Yuv pic{GetParam().width, GetParam().height};
};

class CaptureBmpTest : public CaptureSizeTest {};

TEST_P(CaptureBmpTest, LayoutIsHeaderThenPaddedRowsBottomUp) {
    const std::string path = dir.file("shot.bmp");
    ASSERT_EQ(dec.CaptureBMP(path.c_str()), 1);

    const std::vector<uint8_t> file = ReadFileBytes(path);
    const size_t rowSize = (static_cast<size_t>(c.width) * 3 + 3) / 4 * 4;
    ASSERT_EQ(file.size(), 54 + rowSize * c.height);
    ByteReader r(file.data(), file.size());
    EXPECT_EQ(r.u8(), 'B');
    EXPECT_EQ(r.u8(), 'M');
    EXPECT_EQ(r.u32(), file.size());
    EXPECT_EQ(r.u32(), 0u);   // reserved
    EXPECT_EQ(r.u32(), 54u);  // data offset
    EXPECT_EQ(r.u32(), 40u);
    EXPECT_EQ(r.u32(), static_cast<uint32_t>(c.width));
    EXPECT_EQ(r.u32(), static_cast<uint32_t>(c.height));  // positive: bottom-up
    EXPECT_EQ(r.u16(), 1);
    EXPECT_EQ(r.u16(), 24);
    EXPECT_EQ(r.u32(), 0u);  // no compression
    EXPECT_EQ(r.u32(), rowSize * c.height);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r.u32(), 0u);

    const std::vector<uint8_t> bgr = pic.Bgr();
    const size_t rowBytes = static_cast<size_t>(c.width) * 3;
    for (int row = 0; row < c.height; ++row) {
        const uint8_t* stored = file.data() + 54 + row * rowSize;
        const uint8_t* want = bgr.data() + (c.height - 1 - row) * rowBytes;
        for (size_t i = 0; i < rowBytes; ++i)
            ASSERT_NEAR(stored[i], want[i], 4) << "file row " << row << " byte " << i;
        for (size_t pad = rowBytes; pad < rowSize; ++pad)
            ASSERT_EQ(stored[pad], 0);
    }
    EXPECT_EQ(Identify(path), "BMP3 " + std::to_string(c.width) + " " + std::to_string(c.height));
}

INSTANTIATE_TEST_SUITE_P(Sizes, CaptureBmpTest,
                         ::testing::Values(BmpCase{352, 288}, BmpCase{174, 144}, BmpCase{178, 100},
                                           BmpCase{175, 99}, BmpCase{2, 2}, BmpCase{9, 5}),
                         SizeName);

// Decodes a JPEG file to packed B, G, R rows.
bool ReadJpeg(const std::string& path, int* width, int* height, std::vector<uint8_t>* bgr) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    *width = static_cast<int>(cinfo.output_width);
    *height = static_cast<int>(cinfo.output_height);
    bgr->assign(static_cast<size_t>(*width) * *height * 3, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = bgr->data() + static_cast<size_t>(cinfo.output_scanline) * *width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return true;
}

class CaptureJpegTest : public CaptureSizeTest {};

TEST_P(CaptureJpegTest, ReadsBackWithItsSizeAndClosePixels) {
    const std::string path = dir.file("shot.jpg");
    ASSERT_EQ(dec.CaptureJPEG(path.c_str()), 1);
    EXPECT_EQ(Identify(path), "JPEG " + std::to_string(c.width) + " " + std::to_string(c.height));

    int w = 0, h = 0;
    std::vector<uint8_t> got;
    ASSERT_TRUE(ReadJpeg(path, &w, &h, &got));
    ASSERT_EQ(w, c.width);
    ASSERT_EQ(h, c.height);
    const std::vector<uint8_t> want = pic.Bgr();
    ASSERT_EQ(got.size(), want.size());
    // Compared per row, so a sheared row (a wrong row length) cannot hide in the average.
    const size_t rowBytes = static_cast<size_t>(c.width) * 3;
    for (int row = 0; row < c.height; ++row) {
        long sum = 0;
        for (size_t i = 0; i < rowBytes; ++i)
            sum += std::abs(int(got[row * rowBytes + i]) - int(want[row * rowBytes + i]));
        EXPECT_LT(double(sum) / rowBytes, 6.0) << "row " << row;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CaptureJpegTest,
                         ::testing::Values(BmpCase{174, 144}, BmpCase{178, 100}, BmpCase{352, 288}),
                         SizeName);

TEST(CaptureTest, NoPictureWritesNothing) {
    TempDir dir;
    PictureHolder dec;
    EXPECT_EQ(dec.CaptureBMP(dir.file("a.bmp").c_str()), 0);
    EXPECT_EQ(dec.CaptureJPEG(dir.file("a.jpg").c_str()), 0);
    EXPECT_FALSE(FileExists(dir.file("a.bmp")));
    EXPECT_FALSE(FileExists(dir.file("a.jpg")));
}

TEST(CaptureTest, AFileThatCannotBeWrittenReportsFailure) {
    TempDir dir;
    PictureHolder dec;
    Yuv pic(64, 48);
    ASSERT_EQ(pic.Present(&dec), 1);
    const std::string missingFolder = dir.file("no/such/folder/x.bmp");
    const std::vector<std::string> paths = {"", missingFolder, dir.path()};
    for (const std::string& p : paths) {
        EXPECT_EQ(dec.CaptureBMP(p.c_str()), 0) << p;
        EXPECT_EQ(dec.CaptureJPEG(p.c_str()), 0) << p;
    }
    EXPECT_EQ(dec.CaptureBMP(nullptr), 0);
    EXPECT_EQ(dec.CaptureJPEG(nullptr), 0);
    EXPECT_FALSE(FileExists(missingFolder));
    // Only regular files are written: a device is refused untouched, and a FIFO without a
    // reader never blocks the capture.
    if (FileExists("/dev/null")) {
        EXPECT_EQ(dec.CaptureBMP("/dev/null"), 0);
        EXPECT_TRUE(FileExists("/dev/null"));
    }
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(dec.CaptureJPEG(fifo.c_str()), 0);
}

// Captures a 320 x 240 picture as BMP and as JPEG at `path` with a file-size limit of 1 KiB,
// below the size of either file (the smooth picture's JPEG takes a few KiB); exits 0 when
// both reported failure, `path` holds what it held before (nothing, or an earlier capture)
// and the folder holds nothing else.
[[noreturn]] void CaptureBeyondSizeLimit(const std::string& folder, const std::string& path) {
    const bool existed = FileExists(path);
    const std::vector<uint8_t> earlier = existed ? ReadFileBytes(path) : std::vector<uint8_t>{};
    PictureHolder dec;
    Yuv pic(320, 240);
    pic.Present(&dec);
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool failed = dec.CaptureBMP(path.c_str()) == 0 && dec.CaptureJPEG(path.c_str()) == 0;
    const bool kept = existed ? ReadFileBytes(path) == earlier : !FileExists(path);
    std::vector<DirEntry> entries;
    ListDirectory(folder, "*", &entries);
    std::_Exit(failed && kept && entries.size() == (existed ? 1u : 0u) ? 0 : 1);
}

// A disk that fills up half-way: the capture fails and leaves no half-written file.
TEST(CaptureTest, AWriteThatStopsHalfWayLeavesNoFile) {
    TempDir dir;
    EXPECT_EXIT(CaptureBeyondSizeLimit(dir.path(), dir.file("big.bmp")),
                ::testing::ExitedWithCode(0), "");
}

// The same over an earlier capture of the name: that one stays whole.
TEST(CaptureTest, AFailedCaptureKeepsTheEarlierFileOfItsName) {
    TempDir dir;
    PictureHolder dec;
    Yuv pic(16, 8);
    ASSERT_EQ(pic.Present(&dec), 1);
    const std::string path = dir.file("shot.bmp");
    ASSERT_EQ(dec.CaptureBMP(path.c_str()), 1);
    EXPECT_EXIT(CaptureBeyondSizeLimit(dir.path(), path), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFileBytes(path).size(), 54u + 16 * 3 * 8);
}

TEST(CaptureTest, RefusedPicturesLeaveTheLastOneInPlace) {
    TempDir dir;
    PictureHolder dec;
    Yuv pic(64, 48);
    ASSERT_EQ(pic.Present(&dec), 1);
    EXPECT_EQ(dec.Present(1, 0, 48, pic.y.data(), 64, pic.u.data(), pic.v.data(), 32, 0, 0, 0), 0);
    EXPECT_EQ(dec.Present(1, 64, 48, nullptr, 64, pic.u.data(), pic.v.data(), 32, 0, 0, 0), 0);
    EXPECT_EQ(dec.Present(1, 64, 48, pic.y.data(), 10, pic.u.data(), pic.v.data(), 32, 0, 0, 0), 0);
    int w = 0, h = 0;
    dec.GetPictureSize(&w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    ASSERT_EQ(dec.CaptureBMP(dir.file("a.bmp").c_str()), 1);
    EXPECT_EQ(ReadFileBytes(dir.file("a.bmp")).size(), 54u + 64 * 3 * 48);
}

// Flat pictures of two sizes and two greys, presented on one thread while another
// captures: every file must show one whole picture, never one size with the other's copy.
TEST(CaptureTest, SizeAndCopyChangeTogether) {
    TempDir dir;
    PictureHolder dec;
    struct Flat {
        int w, h;
        uint8_t luma;
        std::vector<uint8_t> y, c;
        std::vector<uint8_t> bgr;  // what the capture shows, top row first
    };
    Flat flats[2] = {{96, 64, 40, {}, {}, {}}, {200, 120, 220, {}, {}, {}}};
    for (Flat& f : flats) {
        f.y.assign(static_cast<size_t>(f.w) * f.h, f.luma);
        f.c.assign(static_cast<size_t>(f.w / 2) * (f.h / 2), 128);
        f.bgr.resize(static_cast<size_t>(f.w) * f.h * 3);
        _AVSHOW_yv12_to_rgb24_c(f.bgr.data(), f.w, f.y.data(), f.c.data(), f.c.data(), f.w, f.w / 2,
                                f.w, f.h);
    }
    ASSERT_NE(flats[0].bgr[0], flats[1].bgr[0]);
    dec.Present(1, flats[0].w, flats[0].h, flats[0].y.data(), flats[0].w, flats[0].c.data(),
                flats[0].c.data(), flats[0].w / 2, 0, 0, 0);
    std::atomic<bool> stop{false};
    std::thread presenter([&] {
        for (int i = 0; !stop.load(); ++i) {
            const Flat& f = flats[i & 1];
            dec.Present(1, f.w, f.h, f.y.data(), f.w, f.c.data(), f.c.data(), f.w / 2, 0, 0, 0);
        }
    });
    const std::string path = dir.file("race.bmp");
    int checked = 0;
    std::string problem;
    for (int i = 0; i < 200 && problem.empty(); ++i) {
        if (!dec.CaptureBMP(path.c_str()))
            continue;
        const std::vector<uint8_t> file = ReadFileBytes(path);
        const int w = file.size() >= 54 ? static_cast<int>(LoadLE32(file.data() + 18)) : 0;
        const Flat& f = w == flats[0].w ? flats[0] : flats[1];
        if (w != f.w || file.size() != 54u + static_cast<size_t>(f.w) * 3 * f.h ||
            static_cast<int>(LoadLE32(file.data() + 22)) != f.h) {
            problem = "header and size disagree in capture " + std::to_string(i);
            break;
        }
        // Every row is the picture of this size (rows are whole multiples of 4 bytes here).
        const size_t rowBytes = static_cast<size_t>(f.w) * 3;
        for (int row = 0; row < f.h && problem.empty(); ++row)
            if (std::memcmp(file.data() + 54 + row * rowBytes,
                            f.bgr.data() + (f.h - 1 - row) * rowBytes, rowBytes) != 0)
                problem = "row " + std::to_string(row) + " of capture " + std::to_string(i) +
                          " is not from the picture of its size";
        ++checked;
    }
    stop = true;
    presenter.join();
    EXPECT_EQ(problem, "");
    EXPECT_GT(checked, 0);
}

}  // namespace
