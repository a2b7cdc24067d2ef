// Image objects: loading files and memory (and refusing what is no picture), drawing at a size
// or stretched, saving JPEG only as a whole file, and the writer lookup.
#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <thread>

#include "ImgGdiPlus.h"
#include "LogWriter.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;

// Builds a PNG of one colour in memory, used as the input for the load tests.
QByteArray SolidPng(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Counts how often text appears in the current log file. A file that cannot be opened counts as
// zero.
int CountInLog(const QByteArray& text) {
    QFile log(QString::fromStdString(CLogWriter::GetInstance()->CurrentFileName()));
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return log.readAll().count(text);
}

// Only type 1 yields an image object. The neighbours 0 and 2 give null.
TEST(Image, MadeOnlyForTypeOne) {
    EXPECT_NE(CreateImage(1), nullptr);
    EXPECT_EQ(CreateImage(0), nullptr);
    EXPECT_EQ(CreateImage(2), nullptr);
}

// The path contains spaces and must appear whole in exactly one "LoadFile … FAIL" line. After the
// failure, width, height and type read 0, and Draw returns 0 without touching the white target.
TEST(Image, MissingFileLeavesNoPictureAndOneLogLine) {
    TempDir dir;
    const QString path = QString::fromStdString(dir.file("no such picture.jpg"));
    auto image = CreateImage(1);
    EXPECT_EQ(image->LoadFile(path), 0);
    EXPECT_FALSE(image->IsValid());
    EXPECT_EQ(image->GetWidth(), 0u);
    EXPECT_EQ(image->GetHeight(), 0u);
    EXPECT_EQ(image->GetType(), 0);
    QImage target(10, 10, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter p(&target);
    EXPECT_EQ(image->Draw(&p, 0, 0, -1, -1), 0);
    p.end();
    EXPECT_EQ(target.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(CountInLog("LoadFile " + path.toUtf8() + " FAIL"), 1);
}

// A successful load followed by a failed one must leave no picture at all, not the earlier one.
TEST(Image, AFailedLoadReleasesTheEarlierPicture) {
    TempDir dir;
    const QByteArray png = SolidPng(8, 6, Qt::red);
    auto image = CreateImage(1);
    ASSERT_EQ(image->LoadMemory(png.constData(), png.size()), 1);
    ASSERT_TRUE(image->IsValid());
    testsupport::WriteFileText(dir.file("bad.jpg"), "not a picture");
    EXPECT_EQ(image->LoadFile(QString::fromStdString(dir.file("bad.jpg"))), 0);
    EXPECT_FALSE(image->IsValid());
    EXPECT_EQ(image->GetWidth(), 0u);
}

// Null data, a size of zero or less, garbage, and a PNG cut in half each return 0. After a load
// that returns 1, the copy is zeroed, yet the 3x2 blue picture must still read back. The loaded
// picture therefore cannot depend on the caller's bytes.
TEST(Image, MemoryLoadsRefuseNullShortAndGarbageBuffers) {
    auto image = CreateImage(1);
    const QByteArray png = SolidPng(3, 2, Qt::blue);
    EXPECT_EQ(image->LoadMemory(nullptr, 100), 0);
    EXPECT_EQ(image->LoadMemory(png.constData(), 0), 0);
    EXPECT_EQ(image->LoadMemory(png.constData(), -4), 0);
    EXPECT_EQ(image->LoadMemory("garbage", 7), 0);
    EXPECT_FALSE(image->IsValid());
    EXPECT_EQ(image->LoadMemory(png.constData(), png.size() / 2), 0) << "cut short";
    {
        QByteArray copy = png;
        EXPECT_EQ(image->LoadMemory(copy.constData(), copy.size()), 1);
        copy.fill('\0');  // the caller's buffer may change or go afterwards
    }
    EXPECT_EQ(image->GetWidth(), 3u);
    EXPECT_EQ(image->GetHeight(), 2u);
    EXPECT_EQ(image->GetType(), 1);
    EXPECT_EQ(static_cast<CImgGdiPlus*>(image.get())->Image().pixel(1, 1), qRgb(0, 0, 255));
}

// A width or height of -1 means the picture's own size, so 4x3 at (2,2) covers x 2..5 and y 2..4.
// DrawInRect stretches it over x 10..19 and y 10..15. Draw with width 3 covers only x 0..2.
TEST(Image, DrawsAtItsOwnSizeOrStretched) {
    const QByteArray png = SolidPng(4, 3, Qt::green);
    auto image = CreateImage(1);
    ASSERT_EQ(image->LoadMemory(png.constData(), png.size()), 1);
    QImage target(20, 20, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter p(&target);
    EXPECT_EQ(image->Draw(&p, 2, 2, -1, -1), 1);
    p.end();
    EXPECT_EQ(target.pixel(2, 2), qRgb(0, 255, 0));
    EXPECT_EQ(target.pixel(5, 4), qRgb(0, 255, 0));
    EXPECT_EQ(target.pixel(6, 4), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(5, 5), qRgb(255, 255, 255));

    target.fill(Qt::white);
    p.begin(&target);
    EXPECT_EQ(image->DrawInRect(&p, QRect(10, 10, 10, 6)), 0);
    EXPECT_EQ(image->Draw(&p, 0, 0, 3, -1), 1);
    p.end();
    EXPECT_EQ(target.pixel(19, 15), qRgb(0, 255, 0));
    EXPECT_EQ(target.pixel(10, 16), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(2, 2), qRgb(0, 255, 0));
    EXPECT_EQ(target.pixel(3, 2), qRgb(255, 255, 255));
}

// seen stays 0 if the worker's load fails, so the final check also catches a failed load on the
// other thread.
TEST(Image, LoadsAndDrawsOffTheUiThread) {
    TempDir dir;
    const QByteArray png = SolidPng(5, 5, Qt::magenta);
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("a.png"),
                                            std::vector<uint8_t>(png.begin(), png.end())));
    QRgb seen = 0;
    std::thread worker([&] {
        auto image = CreateImage(1);
        if (image->LoadFile(QString::fromStdString(dir.file("a.png"))) != 1)
            return;
        QImage target(5, 5, QImage::Format_RGB32);
        QPainter p(&target);
        image->Draw(&p, 0, 0, -1, -1);
        p.end();
        seen = target.pixel(2, 2);
    });
    worker.join();
    EXPECT_EQ(seen, qRgb(255, 0, 255));
}

// A known MIME type returns a non-negative value and fills in Qt's format name. JPEG may be
// reported as either "jpeg" or "jpg". An unknown type returns -1.
TEST(Image, FindsTheJpegWriter) {
    auto image = CreateImage(1);
    QByteArray format;
    EXPECT_GE(image->GetEncoderClsid("image/jpeg", &format), 0);
    EXPECT_TRUE(format == "jpeg" || format == "jpg") << format.toStdString();
    EXPECT_GE(image->GetEncoderClsid("image/png", &format), 0);
    EXPECT_EQ(format, "png");
    EXPECT_EQ(image->GetEncoderClsid("image/x-no-such-type", &format), -1);
}

// The save overwrites an earlier file. Blue within 2 of 200 on a solid 16x16 image shows the JPEG
// was written at high quality.
TEST(Image, SavesJpegAtFullQualityAndReplacesOnlyWhenComplete) {
    TempDir dir;
    const QByteArray png = SolidPng(16, 16, QColor(30, 120, 200));
    auto image = CreateImage(1);
    ASSERT_EQ(image->LoadMemory(png.constData(), png.size()), 1);
    const QString target = QString::fromStdString(dir.file("out.jpg"));
    testsupport::WriteFileText(dir.file("out.jpg"), "earlier file");
    EXPECT_TRUE(image->SaveJpeg(target));
    QImage back(target, "JPEG");
    ASSERT_FALSE(back.isNull());
    EXPECT_LE(std::abs(qBlue(back.pixel(8, 8)) - 200), 2) << "quality 100";

    // A target that cannot be written leaves what is there.
    QDir().mkpath(QString::fromStdString(dir.file("folder.jpg")));
    // A folder named like the target must make the save fail, and the folder must survive.
    EXPECT_FALSE(image->SaveJpeg(QString::fromStdString(dir.file("folder.jpg"))));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(dir.file("folder.jpg"))).isDir());
    EXPECT_FALSE(image->SaveJpeg(QString::fromStdString(dir.file("no/such/folder/a.jpg"))));

    // Without a picture nothing is written and an earlier file stays.
    testsupport::WriteFileText(dir.file("keep.jpg"), "keep");
    // A new image object has never loaded anything, so SaveJpeg fails and keep.jpg keeps its text.
    auto empty = CreateImage(1);
    EXPECT_FALSE(empty->SaveJpeg(QString::fromStdString(dir.file("keep.jpg"))));
    EXPECT_EQ(testsupport::ReadFileText(dir.file("keep.jpg")), "keep");
}

}  // namespace
