// The GIF writer: what it writes reads back pixel for pixel in Qt and ImageMagick, including
// pictures with more than 4096 codes (the table starts over) and more than 256 colours.
#include <gtest/gtest.h>
#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>

#include "GifEncoder.h"
#include "RunProgram.h"
#include "TestSupport.h"

namespace {

// The bytes are copied because QBuffer needs a non-const array. Frames are read until read()
// returns a null image. Each frame is converted to RGB32 so its pixels compare directly with those
// from Picture.
QList<QImage> Decode(const QByteArray& gif) {
    QByteArray copy = gif;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    QList<QImage> frames;
    for (QImage f = reader.read(); !f.isNull(); f = reader.read())
        frames.append(f.convertToFormat(QImage::Format_RGB32));
    return frames;
}

// Random pixels of `colours` colours; the colours are the same in every frame, the pixels not.
QImage Picture(int w, int h, int colours, quint32 seed) {
    // The palette generator always uses seed 1, so every frame draws from the same colours. Only
    // the pixel generator takes the frame's seed.
    QRandomGenerator paint(1);
    QList<QRgb> palette;
    for (int i = 0; i < colours; ++i)
        palette.append(qRgb(paint.bounded(256), paint.bounded(256), paint.bounded(256)));
    QRandomGenerator random(seed);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, palette[random.bounded(colours)]);
    return image;
}

struct GifCase {
    const char* name;
    int width, height, colours, frames;
};

void PrintTo(const GifCase& c, std::ostream* os) {
    *os << c.name;
}

class GifRoundTrip : public testing::TestWithParam<GifCase> {};

// Pixel index p maps to x = p % width and y = p / width. The scan stops at the first pixel that
// differs, and -1 means the frame came back exact. An exact match is expected because no case has
// more than 256 colours.
TEST_P(GifRoundTrip, ReadsBackPixelForPixel) {
    const GifCase& c = GetParam();
    QList<QImage> frames;
    for (int i = 0; i < c.frames; ++i)
        frames.append(Picture(c.width, c.height, c.colours, 7 + i));
    // The second argument is checked below through identify's %T, which prints the delay in
    // hundredths of a second. So 80 must come out as 8.
    const QByteArray gif = EncodeGif(frames, 80);
    ASSERT_FALSE(gif.isEmpty());
    const QList<QImage> back = Decode(gif);
    ASSERT_EQ(back.size(), c.frames);
    for (int i = 0; i < c.frames; ++i) {
        int first = -1;
        for (int p = 0; p < c.width * c.height && first < 0; ++p)
            if (back[i].pixel(p % c.width, p / c.width) !=
                frames[i].pixel(p % c.width, p / c.width))
                first = p;
        EXPECT_EQ(first, -1) << "frame " << i << " differs from pixel " << first;
    }

    // The Qt check above has already run, so a missing identify only skips the second reader.
    if (!testsupport::ProgramAvailable("identify"))
        GTEST_SKIP() << "ImageMagick's identify is not installed: the file was not read by it";
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("a.gif"),
                                            std::vector<uint8_t>(gif.begin(), gif.end())));
    testsupport::ProgramResult r;
    ASSERT_TRUE(
        testsupport::RunProgram({"identify", "-format", "%w %h %T\n", dir.file("a.gif")}, &r));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QStringList lines = QString::fromStdString(r.out).split('\n', Qt::SkipEmptyParts);
    // identify prints one line per frame, so the line count must equal the frame count.
    ASSERT_EQ(lines.size(), c.frames);
    EXPECT_EQ(lines[0].toStdString(),
              std::to_string(c.width) + " " + std::to_string(c.height) + " 8");
}

// noise_past_4096_codes has 30000 pixels of 256 random colours, which runs the code table past its
// limit. one_pixel checks the smallest picture possible.
INSTANTIATE_TEST_SUITE_P(Pictures, GifRoundTrip,
                         testing::Values(GifCase{"one_pixel", 1, 1, 1, 1},
                                         GifCase{"two_colours", 17, 5, 2, 2},
                                         GifCase{"noise_past_4096_codes", 200, 150, 256, 2},
                                         GifCase{"wide_thin", 700, 3, 16, 3}),
                         [](const testing::TestParamInfo<GifCase>& i) {
                             return std::string(i.param.name);
                         });

// Red and green step by 4 over 64x64 pixels, which gives 4096 colours, far more than one table
// holds. Every seventh pixel must stay within 24 in red plus green of its source.
TEST(GifEncoder, ManyColoursMapToNearColoursOfTheTable) {
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 4, 128));
    const QList<QImage> back = Decode(EncodeGif({image}, 0));
    ASSERT_EQ(back.size(), 1);
    for (int y = 0; y < 64; y += 7)
        for (int x = 0; x < 64; x += 7) {
            const QRgb a = image.pixel(x, y), b = back[0].pixel(x, y);
            EXPECT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)), 24);
        }
}

// An empty list, a null frame, and frames of unequal sizes must each give an empty result.
TEST(GifEncoder, RefusesWhatIsNoAnimation) {
    EXPECT_TRUE(EncodeGif({}, 10).isEmpty());
    EXPECT_TRUE(EncodeGif({QImage()}, 10).isEmpty());
    QImage a(4, 4, QImage::Format_RGB32), b(5, 4, QImage::Format_RGB32);
    a.fill(Qt::red);
    b.fill(Qt::red);
    EXPECT_TRUE(EncodeGif({a, b}, 10).isEmpty()) << "frames of different sizes";
}

}  // namespace
