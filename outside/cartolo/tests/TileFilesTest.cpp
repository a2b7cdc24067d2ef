// Tiles from folders and from bytes: what is read, what is refused.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <ostream>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <chrono>

#include "TestSupport.h"
#include "TileFiles.h"

namespace {

using mapprojection::TileIndex;
using testsupport::TempDir;

// Encodes a solid-colour RGB32 image in the given Qt format, so tests get real PNG or JPEG bytes.
// JPEG is lossy, which is why the blue tile below is checked against a threshold rather than an
// exact colour.
QByteArray Picture(int width, int height, QColor color, const char* format = "PNG") {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Each test gets a tiles folder under its own temporary directory, with the 3/2 subfolder already
// made.
class FolderTiles : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = QString::fromStdString(m_dir.path()) + QStringLiteral("tiles");
        ASSERT_TRUE(QDir().mkpath(m_root + QStringLiteral("/3/2")));
        // canonicalPath yields an empty string for a path that does not exist, so the root is
        // resolved only after mkpath has created it.
        m_root = QDir(m_root).canonicalPath();
    }
    // Writes bytes at a path relative to the root. A failed open ends only this helper, not the
    // calling test.
    void Put(const QString& relative, const QByteArray& bytes) {
        QFile file(m_root + QLatin1Char('/') + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    TempDir m_dir;
    QString m_root;
};

// TileIndex{3, 2, y} is read from 3/2/y with a picture extension. y=1 finds the png, y=5 has only
// a jpg and is still read, and y=2 has neither, so the read returns false.
TEST_F(FolderTiles, PngIsReadAndJpgIsTheFallback) {
    Put(QStringLiteral("3/2/1.png"), Picture(256, 256, Qt::red));
    Put(QStringLiteral("3/2/5.jpg"), Picture(256, 256, Qt::blue, "JPG"));
    QByteArray data;
    QImage image;
    ASSERT_TRUE(tilefiles::ReadFolderTile(m_root, TileIndex{3, 2, 1}, &data));
    ASSERT_TRUE(tilefiles::DecodeTile(data, &image));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::red));
    ASSERT_TRUE(tilefiles::ReadFolderTile(m_root, TileIndex{3, 2, 5}, &data));
    ASSERT_TRUE(tilefiles::DecodeTile(data, &image));
    EXPECT_GT(image.pixelColor(10, 10).blue(), 200);
    EXPECT_FALSE(tilefiles::ReadFolderTile(m_root, TileIndex{3, 2, 2}, &data));
}

// A link under the root whose target lies outside it is refused. A link whose target stays inside
// the root (8.png to 7.png) is read.
TEST_F(FolderTiles, LinksLeadingOutOfTheFolderAreRefused) {
    const QString outside = QString::fromStdString(m_dir.file("outside.png"));
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Picture(256, 256, Qt::green));
    file.close();
    ASSERT_TRUE(QFile::link(outside, m_root + QStringLiteral("/3/2/1.png")));
    Put(QStringLiteral("3/2/7.png"), Picture(256, 256, Qt::green));
    ASSERT_TRUE(
        QFile::link(m_root + QStringLiteral("/3/2/7.png"), m_root + QStringLiteral("/3/2/8.png")));
    QByteArray data;
    EXPECT_FALSE(tilefiles::ReadFolderTile(m_root, TileIndex{3, 2, 1}, &data));
    EXPECT_TRUE(tilefiles::ReadFolderTile(m_root, TileIndex{3, 2, 8}, &data))
        << "a link to a tile inside the folder is fine";
}

// Opening a FIFO for reading can block until a writer appears, so the five-second bound checks
// that y=1 is refused without waiting. A directory named 2.png, a file one byte over kMaxTileBytes
// and an empty file must also read false.
TEST_F(FolderTiles, SpecialFilesFoldersAndLargeFilesAreRefusedWithoutWaiting) {
    const QByteArray fifo = QFile::encodeName(m_root + QStringLiteral("/3/2/1.png"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(m_root + QStringLiteral("/3/2/2.png")));
    Put(QStringLiteral("3/2/3.png"), QByteArray(tilefiles::kMaxTileBytes + 1, 'x'));
    Put(QStringLiteral("3/2/4.png"), QByteArray());
    QByteArray data;
    const auto started = std::chrono::steady_clock::now();
    for (int y = 1; y <= 4; ++y)
        EXPECT_FALSE(tilefiles::ReadFolderTile(m_root, TileIndex{3, 2, y}, &data)) << y;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// A negative coordinate and an empty root both read nothing.
TEST_F(FolderTiles, NegativeNumbersAndNoFolderReadNothing) {
    QByteArray data;
    EXPECT_FALSE(tilefiles::ReadFolderTile(m_root, TileIndex{3, -2, 1}, &data));
    EXPECT_FALSE(tilefiles::ReadFolderTile(QString(), TileIndex{3, 2, 1}, &data));
}

// name prints the case and also names the generated test; ok is the result DecodeTile is expected
// to return for data.
struct DecodeCase {
    const char* name;
    QByteArray data;
    bool ok;
};

// gtest calls this to print a case by its name instead of dumping its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class Decode : public ::testing::TestWithParam<DecodeCase> {};

// Up to 512 pixels is allowed in each dimension: 512x512 passes, while 513 wide or 2048 high fail.
// Undecodable text, a PNG cut to 40 bytes and empty data also fail.
TEST_P(Decode, TakesOnlyPicturesUpTo512Pixels) {
    QImage image;
    EXPECT_EQ(tilefiles::DecodeTile(GetParam().data, &image), GetParam().ok);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Decode,
    ::testing::Values(DecodeCase{"tile", Picture(256, 256, Qt::gray), true},
                      DecodeCase{"largest", Picture(512, 512, Qt::gray), true},
                      DecodeCase{"too wide", Picture(513, 16, Qt::gray), false},
                      DecodeCase{"too high", Picture(16, 2048, Qt::gray), false},
                      DecodeCase{"garbage", QByteArray("this is no picture at all"), false},
                      DecodeCase{"cut short", Picture(256, 256, Qt::gray).left(40), false},
                      DecodeCase{"empty", QByteArray(), false}),
    [](const auto& info) { return testsupport::CaseName(info.param.name); });

// Every placeholder is replaced, including the second {z} in the query string.
TEST(TileAddress, HasTheTilesNumbersInPlaceOfThePlaceholders) {
    EXPECT_EQ(tilefiles::TileAddress(QStringLiteral("https://t.example.org/{z}/{x}/{y}.png?k={z}"),
                                     TileIndex{16, 35208, 21492}),
              QUrl(QStringLiteral("https://t.example.org/16/35208/21492.png?k=16")));
}

}  // namespace
