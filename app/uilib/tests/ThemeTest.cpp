// The theme the build draws: every picture of the manifest exists under its exact name, in its
// real format and size, and each active picture differs from its normal one; ImageMagick reads
// each the same way. A contact sheet of every picture with its name goes to the test shots.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include "QtTestSupport.h"
#include "RunProgram.h"
#include "TestSupport.h"
#include "ThemeManifest.h"

namespace {

// The manifest is read once and cached for every suite. If it cannot be read, a failure is added
// and whatever list was filled is kept; an empty list gives the parameterised suites no cases.
const QList<ThemeEntry>& Manifest() {
    static const QList<ThemeEntry> entries = [] {
        QList<ThemeEntry> list;
        QString error;
        const QString path =
            QString::fromStdString(testsupport::SourceDir()) + "app/theme/theme-manifest.txt";
        if (!ReadThemeManifest(path, &list, &error))
            ADD_FAILURE() << error.toStdString();
        return list;
    }();
    return entries;
}

// Compiled entries are looked up under the folder named by KORVANE_COMPILED_DIR; all other entries
// are looked up under Theme in the binary folder.
QString PathOf(const ThemeEntry& e) {
    if (e.compiled)
        return qEnvironmentVariable("KORVANE_COMPILED_DIR") + "/" + e.name;
    return QString::fromStdString(testsupport::BinDir()) + "Theme/" + e.name;
}

// Returns the first entry whose name matches exactly, case included, and whose compiled flag
// matches; otherwise null.
const ThemeEntry* Find(const QString& name, bool compiled) {
    for (const ThemeEntry& e : Manifest())
        if (e.name == name && e.compiled == compiled)
            return &e;
    return nullptr;
}

// Reads a little-endian 32-bit value at `at`. The top byte is widened to uint32 before the 24-bit
// shift, so a byte of 0x80 or more does not shift into an int's sign bit. For example, bytes 36 00
// 00 00 give 54.
uint32_t U32(const QByteArray& b, int at) {
    return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// Indices of the manifest's entries that pass a test.
std::vector<int> EntriesWhere(bool (*keep)(const ThemeEntry&)) {
    std::vector<int> list;
    for (int i = 0; i < Manifest().size(); ++i)
        if (keep(Manifest()[i]))
            list.push_back(i);
    return list;
}

class ThemePicture : public testing::TestWithParam<int> {
protected:
    // All three suites share this lookup of the entry for the current parameter.
    const ThemeEntry& Entry() const { return Manifest()[GetParam()]; }
};
class ThemeBitmap : public ThemePicture {};
class ThemeActivePicture : public ThemePicture {};

TEST_P(ThemePicture, ExistsUnderItsExactNameInItsFormatAndSize) {
    const ThemeEntry& e = Entry();
    const QString path = PathOf(e);
    const QFileInfo info(path);
    ASSERT_TRUE(info.isFile()) << path.toStdString();
    // The exact spelling, not a name that differs only in case.
    EXPECT_TRUE(QDir(info.path()).entryList().contains(info.fileName()));

    QImageReader reader(path);
    // The content decides the format, so a file whose extension disagrees with its content still
    // fails the format check.
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format().toStdString(), e.format.toStdString());
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), e.size);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // 54 is the 14-byte file header plus the 40-byte information header. Offset 10 holds the pixel
    // data offset, 14 the information header size, and 28 the bits per pixel.
    if (e.format == "bmp") {
        ASSERT_GE(bytes.size(), 54);
        EXPECT_EQ(bytes.left(2), QByteArray("BM"));
        EXPECT_EQ(U32(bytes, 10), 54u) << "pixels right after the two headers";
        EXPECT_EQ(U32(bytes, 14), 40u) << "information header";
        EXPECT_EQ(uint8_t(bytes[28]) | uint8_t(bytes[29]) << 8, 24) << "24-bit";
        // Each row holds 3 bytes per pixel, rounded up to a multiple of 4: a width of 10 gives 30
        // bytes, padded to 32. The file size must match exactly, with nothing after the rows.
        const int stride = (e.size.width() * 3 + 3) & ~3;
        EXPECT_EQ(bytes.size(), 54 + stride * e.size.height());
    } else if (e.format == "gif") {
        EXPECT_TRUE(bytes.startsWith("GIF89a"));
        // The frame count comes from the entry's "frames" option and must be more than one.
        EXPECT_EQ(reader.imageCount(), e.options.value("frames").toInt());
        EXPECT_GT(reader.imageCount(), 1);
    } else if (e.format == "png") {
        EXPECT_TRUE(image.hasAlphaChannel()) << "drawn over what lies behind it";
    }
}

TEST_P(ThemeBitmap, ColourKeyStandsOnlyWhereMeant) {
    const ThemeEntry& e = Entry();
    const QImage image(PathOf(e));
    ASSERT_FALSE(image.isNull());
    // Counts pure black pixels, the colour the key option is checked against.
    int keyed = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            keyed += (image.pixel(x, y) & 0xFFFFFF) == 0;
    if (e.options.contains("key")) {
        // The corners show what lies behind; the body does not.
        EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0u);
        EXPECT_NE(image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF, 0u);
        // Black must cover under a tenth of the picture, so the key shows only in small areas such
        // as corners.
        EXPECT_LT(keyed, image.width() * image.height() / 10);
    } else {
        EXPECT_EQ(keyed, 0) << "black would vanish under a colour-keyed loader";
    }
}

TEST_P(ThemeActivePicture, DiffersFromItsNormalOne) {
    const ThemeEntry& e = Entry();
    const ThemeEntry* normal = Find(e.activeOf, e.compiled);
    ASSERT_NE(normal, nullptr);
    const QImage active = QImage(PathOf(e)).convertToFormat(QImage::Format_ARGB32);
    const QImage plain = QImage(PathOf(*normal)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(active.isNull());
    ASSERT_FALSE(plain.isNull());
    if (active.size() != plain.size())
        return;  // a different size is a different picture
    int differing = 0;
    for (int y = 0; y < active.height(); ++y)
        for (int x = 0; x < active.width(); ++x) {
            const QRgb a = active.pixel(x, y), b = plain.pixel(x, y);
            // A pixel counts as different when its four channel differences add up to more than
            // 24; for example, (100,100,100,255) against (110,110,110,255) sums to 30. More than a
            // tenth of the pixels must differ.
            differing += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                             std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b)) >
                         24;
        }
    EXPECT_GT(differing, active.width() * active.height() / 10);
}

TEST_P(ThemePicture, ImageMagickReadsTheSameFormatSizeAndFrames) {
    const ThemeEntry& e = Entry();
    if (!testsupport::ProgramAvailable("identify"))
        GTEST_SKIP() << "ImageMagick's identify is not installed";
    testsupport::ProgramResult r;
    ASSERT_TRUE(testsupport::RunProgram(
        {"identify", "-format", "%m %w %h\n", PathOf(e).toStdString()}, &r));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    static const QMap<QString, QStringList> kNames = {
        {"jpeg", {"JPEG"}}, {"png", {"PNG"}}, {"bmp", {"BMP", "BMP3"}}, {"gif", {"GIF"}}};
    const QStringList lines = QString::fromStdString(r.out).split('\n', Qt::SkipEmptyParts);
    // Only a GIF has several frames; every other format must print exactly one line.
    const int frames = e.format == "gif" ? e.options.value("frames").toInt() : 1;
    ASSERT_EQ(lines.size(), frames);
    for (const QString& line : lines) {
        const QStringList f = line.split(' ');
        ASSERT_EQ(f.size(), 3) << line.toStdString();
        EXPECT_TRUE(kNames.value(e.format).contains(f[0])) << line.toStdString();
        EXPECT_EQ(QSize(f[1].toInt(), f[2].toInt()), e.size);
    }
}

std::string EntryName(const testing::TestParamInfo<int>& info) {
    const ThemeEntry& e = Manifest()[info.param];
    // Compiled entries get a "compiled_" prefix, so a compiled and a theme picture with the same
    // name get different test names.
    return testsupport::CaseName((e.compiled ? "compiled_" : "") + e.name.toStdString());
}

// Manifest() runs here at registration, so the manifest is read before any test starts.
INSTANTIATE_TEST_SUITE_P(Manifest, ThemePicture, testing::Range(0, int(Manifest().size())),
                         EntryName);
INSTANTIATE_TEST_SUITE_P(Manifest, ThemeBitmap,
                         testing::ValuesIn(EntriesWhere([](const ThemeEntry& e) {
                             return e.format == "bmp";
                         })),
                         EntryName);
INSTANTIATE_TEST_SUITE_P(Manifest, ThemeActivePicture,
                         testing::ValuesIn(EntriesWhere([](const ThemeEntry& e) {
                             return !e.activeOf.isEmpty();
                         })),
                         EntryName);

TEST(Theme, ManifestListsTheInventory) {
    // Formats are counted only for theme entries; 85 + 20 + 10 + 1 matches the 116 theme pictures.
    int theme = 0, compiled = 0;
    QMap<QString, int> formats;
    for (const ThemeEntry& e : Manifest()) {
        (e.compiled ? compiled : theme) += 1;
        if (!e.compiled)
            formats[e.format] += 1;
    }
    EXPECT_EQ(theme, 116);
    EXPECT_EQ(compiled, 6);
    EXPECT_EQ(formats.value("jpeg"), 85);
    EXPECT_EQ(formats.value("bmp"), 20);
    EXPECT_EQ(formats.value("png"), 10);
    EXPECT_EQ(formats.value("gif"), 1);
    // Spellings that differ from the others on purpose.
    EXPECT_NE(Find("play_ctrl_bar/report.JPG", false), nullptr);
    EXPECT_NE(Find("play_ctrl_bar/report_sel.jpg", false), nullptr);
    EXPECT_NE(Find("logo/logo.png", false), nullptr);
}

TEST(Theme, SharedFoldersExist) {
    const QString root = QString::fromStdString(testsupport::BinDir()) + "Theme/";
    // Both "Logo" and "logo" are checked, which are distinct folders on a case-sensitive file
    // system.
    for (const char* folder : {"Default", "Common", "Logo", "logo"})
        EXPECT_TRUE(QFileInfo(root + folder).isDir()) << folder;
    EXPECT_TRUE(QFileInfo(root + "Default/color_config.ini").isFile());
}

// Every picture with its name, on a checkered ground that shows what is see-through; small
// pictures enlarged pixel for pixel so their drawing can be judged, large ones reduced. One
// sheet per 32 pictures.
TEST(Theme, ContactSheets) {
    // A full sheet is 4 columns by 8 rows of 300x120 cells.
    const int columns = 4, perSheet = 32, cellW = 300, cellH = 120;
    for (int first = 0; first < Manifest().size(); first += perSheet) {
        const int count = std::min<int>(perSheet, Manifest().size() - first);
        // Rows are rounded up: 5 pictures need 2 rows, so the sheet is 240 tall.
        QImage sheet(columns * cellW, ((count + columns - 1) / columns) * cellH,
                     QImage::Format_RGB32);
        sheet.fill(QColor(250, 250, 250));
        QPainter p(&sheet);
        QFont font = p.font();
        font.setPixelSize(11);
        p.setFont(font);
        for (int i = 0; i < count; ++i) {
            const ThemeEntry& e = Manifest()[first + i];
            const QRect cell((i % columns) * cellW, (i / columns) * cellH, cellW, cellH);
            p.setPen(QColor(220, 220, 220));
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            const QImage picture(PathOf(e));
            if (picture.isNull())
                continue;
            // Leaves 5 pixels on each side and 26 at the bottom for the name. If the picture fits
            // at least twice over, it is enlarged by a whole factor of up to 4, otherwise only
            // reduced, never enlarged. A 32x32 picture has fit min(9.06, 2.93), so it is drawn at
            // 2x, 64x64; a 600x50 picture has fit 0.48 and is reduced.
            const double fit = std::min(double(cellW - 10) / picture.width(),
                                        double(cellH - 26) / picture.height());
            const double scale = fit >= 2 ? std::min(4.0, std::floor(fit)) : std::min(1.0, fit);
            const QRect place(cell.left() + 5, cell.top() + 5, int(picture.width() * scale),
                              int(picture.height() * scale));
            // Squares of 4 pixels alternate by the parity of (x+y)/4 and are clipped to the
            // picture's area.
            for (int y = place.top(); y <= place.bottom(); y += 4)
                for (int x = place.left(); x <= place.right(); x += 4)
                    p.fillRect(QRect(x, y, 4, 4).intersected(place),
                               ((x + y) / 4) % 2 ? QColor(200, 200, 200) : Qt::white);
            // Fast scaling keeps hard pixel edges when enlarging; smooth scaling is used only when
            // reducing.
            p.drawImage(place, picture.scaled(
                                   place.size(), Qt::IgnoreAspectRatio,
                                   scale < 1 ? Qt::SmoothTransformation : Qt::FastTransformation));
            p.setPen(Qt::black);
            p.drawText(QRect(cell.left() + 5, cell.bottom() - 18, cellW - 10, 16),
                       Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("%1%2 (%3x%4)")
                           .arg(e.compiled ? ":/korvane/" : "Theme/", e.name)
                           .arg(e.size.width())
                           .arg(e.size.height()));
        }
        p.end();
        // Sheets are numbered from 1.
        EXPECT_FALSE(testsupport::SaveTestShot(
                         sheet, QStringLiteral("theme_sheet_%1").arg(first / perSheet + 1))
                         .isEmpty());
    }
}

}  // namespace
