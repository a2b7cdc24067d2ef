/*
 * Exercises the shell helpers with gtest: drawing into white QImage canvases and checking single
 * pixels, measuring and joining text, rounding milliseconds and formatting durations, alarm-type
 * texts read through the language table, calendar and UTC or local time conversion, proportional
 * window placement, private temporary files, drive detection, starting a program without a shell,
 * bounded record copying and code-unit string ordering. The helpers in the anonymous namespace
 * build canvases, test pixels, fill a SYSTEMTIME field by field and swap the TZ variable for the
 * life of a scope. The only state the tests share is the process-wide language table, which the
 * alarm test loads and releases, and the process time zone, which ZoneScope restores.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QRegion>
#include <QThread>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>

#include "Language.h"
#include "QtTestSupport.h"
#include "ShellFunctions.h"
#include "TestSupport.h"

using testsupport::TempDir;
using testsupport::WriteFileText;

namespace {

// Returns a w by h 32-bit canvas filled white, so any pixel a helper did not draw still compares
// equal to Qt::white.
QImage Canvas(int w = 40, int h = 30) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Compares exact colours, so an antialiased edge pixel would not match; the tests therefore probe
// pixels well inside or well outside each shape.
bool IsColour(const QImage& image, int x, int y, QColor colour) {
    return image.pixelColor(x, y) == colour;
}

// Starts from a value-initialized SYSTEMTIME, so wDayOfWeek and wMilliseconds stay 0 and only the
// six given fields are set.
SYSTEMTIME Time(int y, int mo, int d, int h, int mi, int s) {
    SYSTEMTIME t{};
    t.wYear = static_cast<uint16_t>(y);
    t.wMonth = static_cast<uint16_t>(mo);
    t.wDay = static_cast<uint16_t>(d);
    t.wHour = static_cast<uint16_t>(h);
    t.wMinute = static_cast<uint16_t>(mi);
    t.wSecond = static_cast<uint16_t>(s);
    return t;
}

// Runs a block with TZ set, then restores the zone.
class ZoneScope {
public:
    // Copies the old TZ text into m_old before overwriting it, because the pointer from getenv may
    // no longer be valid after setenv; tzset makes later local-time conversions use the new zone.
    explicit ZoneScope(const char* zone) {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Puts back the earlier TZ, or removes it if there was none, so tests that run afterwards see
    // the original zone; tzset again makes the change take effect.
    ~ZoneScope() {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Tells an unset TZ apart from one set to an empty text, so the destructor knows whether to
    // unset the variable or restore it.
    bool m_had = false;
    std::string m_old;
};

}  // namespace

TEST(ShellDrawing, FillsFramesAndCornerMarksCoverTheirPixels) {
    QImage image = Canvas();
    {
        // The painter lives only inside this block, so painting is finished before the image is
        // inspected.
        QPainter p(&image);
        FillSolidRect(p, QRect(1, 1, 3, 2), Qt::red);
        // DrawFrameRect takes left, top, right and bottom; with 10,2,16,8 the outline covers
        // columns 10..15 and rows 2..7, as the checks below show.
        DrawFrameRect(p, 10, 2, 16, 8, Qt::blue);
        // The four flags choose which corners get a mark; only the first and last are set here,
        // and the checks show these as top-left and bottom-right, each arm three pixels long.
        DrawCornerMarks(p, 20, 10, 30, 20, Qt::green, true, false, false, true);
    }
    EXPECT_TRUE(IsColour(image, 1, 1, Qt::red));
    EXPECT_TRUE(IsColour(image, 3, 2, Qt::red));
    // The fill of width 3 starting at x 1 covers columns 1..3 only, so column 4 stays unpainted.
    EXPECT_FALSE(IsColour(image, 4, 1, Qt::red));
    // The outline covers left..right-1 and top..bottom-1 only.
    for (auto [x, y] : {std::pair{10, 2}, {15, 2}, {10, 7}, {15, 7}, {12, 2}, {10, 5}})
        EXPECT_TRUE(IsColour(image, x, y, Qt::blue)) << x << "," << y;
    // Pixels just right of the frame, just below it, and inside it stay white.
    for (auto [x, y] : {std::pair{16, 2}, {10, 8}, {12, 5}})
        EXPECT_TRUE(IsColour(image, x, y, Qt::white)) << x << "," << y;
    // Top-left mark: (20..22, 10) and (20, 10..12); bottom-right: (27..29, 19), (29, 17..19).
    for (auto [x, y] : {std::pair{20, 10}, {22, 10}, {20, 12}, {27, 19}, {29, 19}, {29, 17}})
        EXPECT_TRUE(IsColour(image, x, y, Qt::green)) << x << "," << y;
    // Points past the ends of the arms, inside a corner, and at the two corners without a mark
    // stay white.
    for (auto [x, y] : {std::pair{23, 10}, {20, 13}, {21, 11}, {29, 10}, {20, 19}, {29, 16}})
        EXPECT_TRUE(IsColour(image, x, y, Qt::white)) << x << "," << y;
}

TEST(ShellDrawing, RoundShapesAndArcsAndBitmapFiles) {
    TempDir dir;
    QImage red(2, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString bmp = QString::fromStdString(dir.file("red.bmp"));
    // A real 2 by 2 red BMP on disk feeds both StretchBitmapFile and LoadBitmapFile below.
    ASSERT_TRUE(red.save(bmp, "BMP"));

    QImage image = Canvas(120, 60);
    {
        QPainter p(&image);
        p.setPen(Qt::black);
        // With corner radii of 16, the extreme corner pixel (2,2) is left unpainted while the
        // centre is filled.
        FillRoundRect(p, 2, 2, 38, 28, 16, 16, Qt::yellow);
        DrawRoundRect(p, 42, 2, 78, 28, 16, 16, Qt::blue);
        // Centre (100,15), radius 10, start 0 and sweep 90 degrees: the point (110,15) on the
        // right is drawn and (90,15) on the left is not.
        DrawArc(p, Qt::darkGreen, 100, 15, 10, 0.0f, 90.0f);
        StretchBitmapFile(p, bmp, QRect(2, 32, 30, 20));
        // A missing file draws nothing and does not disturb the painter; the area around (55,42)
        // stays white.
        StretchBitmapFile(p, QString::fromStdString(dir.file("missing.bmp")),
                          QRect(40, 32, 30, 20));
        // The helpers set their own colours, yet the painter comes back with the black pen set
        // above.
        EXPECT_EQ(p.pen().color(), QColor(Qt::black)) << "the painter's state is restored";
    }
    testsupport::SaveTestShot(image, "shell_drawing_helpers");
    EXPECT_TRUE(IsColour(image, 20, 15, Qt::yellow));
    EXPECT_TRUE(IsColour(image, 2, 2, Qt::white)) << "the corner is rounded off";
    EXPECT_TRUE(IsColour(image, 60, 15, Qt::white)) << "an outline only";
    EXPECT_TRUE(IsColour(image, 110, 15, Qt::darkGreen)) << "the arc starts at three o'clock";
    EXPECT_TRUE(IsColour(image, 90, 15, Qt::white)) << "and runs counter-clockwise to twelve";
    EXPECT_TRUE(IsColour(image, 16, 42, Qt::red));
    EXPECT_TRUE(IsColour(image, 55, 42, Qt::white));

    BitmapInfo info;
    GetBitmapInfo(&info, LoadBitmapFile(bmp));
    EXPECT_EQ(info.bmWidth, 2);
    EXPECT_EQ(info.bmHeight, 2);
    EXPECT_EQ(info.bmPlanes, 1);
    // Two pixels of four bytes each need at least 8 bytes per row; a larger stride is allowed.
    EXPECT_GE(info.bmWidthBytes, 8);
    EXPECT_TRUE(LoadBitmapFile(QString::fromStdString(dir.file("missing.bmp"))).isNull());
    // A null image zeroes the fields rather than leaving the values from the previous call.
    GetBitmapInfo(&info, QImage());
    EXPECT_EQ(info.bmWidth, 0);
    EXPECT_EQ(info.bmBitsPixel, 0);
}

TEST(ShellDrawing, RoundWindowRegionsCutTheCorners) {
    QWidget window;
    window.resize(100, 60);
    // A corner radius of 20 on a 100 by 60 widget cuts (0,0) out of the mask but keeps the centre.
    SetRoundWindowRgn(&window, 20, 20);
    EXPECT_FALSE(window.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(window.mask().contains(QPoint(50, 30)));
    // A null window is accepted without a crash.
    SetRoundWindowRgn(nullptr, 20, 20);
    // This form takes an explicit rectangle 10,10 to 50,40 with radius 6: (5,5) lies outside the
    // rectangle altogether, and (30,25) lies inside it.
    SetWindowRoundRectRgn(&window, 10, 10, 50, 40, 6, 6);
    EXPECT_FALSE(window.mask().contains(QPoint(5, 5)));
    EXPECT_TRUE(window.mask().contains(QPoint(30, 25)));
}

TEST(ShellText, MeasureNeverCountsPastTheText) {
    // CreateUIFont takes a pixel size and a weight, and a weight of 700 gives QFont::Bold.
    const QFont font = CreateUIFont(14, 400);
    EXPECT_EQ(font.pixelSize(), 14);
    EXPECT_EQ(CreateUIFont(12, 700).weight(), QFont::Bold);
    // The text lies in a block of exactly its size: a read past it is caught by ASan.
    auto text = std::make_unique<char16_t[]>(3);
    // Copies the two letters and their terminator into a block of exactly three units.
    std::memcpy(text.get(), u"ab", 3 * sizeof(char16_t));
    int height = 0;
    const int two = MeasureText(font, text.get(), 2, &height);
    EXPECT_GT(two, 0);
    EXPECT_GT(height, 0);
    // A count past the text and a count of -1 both stop at the terminator, so they give the width
    // of "ab".
    EXPECT_EQ(MeasureText(font, text.get(), 500), two);
    EXPECT_EQ(MeasureText(font, text.get(), -1), two);
    EXPECT_LT(MeasureText(font, text.get(), 1), two);
    // Null text and empty text both measure 0, whatever count is given.
    EXPECT_EQ(MeasureText(font, nullptr, 5), 0);
    EXPECT_EQ(MeasureText(font, u"", 5), 0);

    QImage image = Canvas();
    QPainter p(&image);
    p.setFont(font);
    EXPECT_EQ(GetTextWidth(p, QStringLiteral("ab")), two);
    // Measuring with size 30 comes out wider than the 14-pixel font, yet afterwards the painter
    // still holds its own font.
    EXPECT_GT(GetTextWidthWithFont(p, 30, u"ab", 2), two);
    EXPECT_EQ(p.font(), font) << "the painter keeps its font";
}

TEST(ShellText, AppendWithSeparatorSkipsEmptyPieces) {
    QString text;
    // An empty piece adds nothing, not even a separator, whether the text so far is empty or not.
    AppendWithSeparator(text, QString(), QStringLiteral(","));
    AppendWithSeparator(text, QStringLiteral("a"), QStringLiteral(","));
    AppendWithSeparator(text, QString(), QStringLiteral(","));
    // The separator passed with a piece is the one placed before that piece, which is why ", "
    // appears here and "," never does.
    AppendWithSeparator(text, QStringLiteral("b"), QStringLiteral(", "));
    EXPECT_EQ(text, QStringLiteral("a, b"));
}

// Lengths and positions are read rounded to the nearest second: a 20 s recording timed from
// its first to its last frame (19.96 s) reads 20, half a second into it 1.
TEST(ShellFunctions, RoundedSeconds) {
    // Halves round up (500 ms gives 1 s), negative inputs give 0, and a value beyond the int range
    // saturates at INT32_MAX.
    const std::pair<int64_t, int> cases[] = {
        {0, 0},      {499, 0},    {500, 1},
        {19960, 20}, {19499, 19}, {3599600, 3600},
        {-40, 0},    {-900, 0},   {int64_t(1) << 50, INT32_MAX},
    };
    for (const auto& [milliseconds, seconds] : cases)
        EXPECT_EQ(RoundedSeconds(milliseconds), seconds) << milliseconds;
}

// One duration in seconds with its expected long and short texts.
struct DurationCase {
    int seconds;
    const char* full;
    // Under a minute the short form is the bare seconds with an "s"; from 60 s on it is the same
    // as the long form.
    const char* shortForm;
};
// Test logs name the case rather than dump its bytes.
void PrintTo(const DurationCase& c, std::ostream* os) {
    *os << c.seconds << " s";
}

class ShellDurations : public testing::TestWithParam<DurationCase> {};

TEST_P(ShellDurations, Texts) {
    EXPECT_EQ(FormatDuration(GetParam().seconds), QLatin1String(GetParam().full));
    EXPECT_EQ(FormatDurationShort(GetParam().seconds), QLatin1String(GetParam().shortForm));
}

// Hours appear only from 3600 s on and do not wrap at 24, so 90061 s reads 25:01:01.
INSTANTIATE_TEST_SUITE_P(Seconds, ShellDurations,
                         testing::Values(DurationCase{0, "00:00", "0s"},
                                         DurationCase{59, "00:59", "59s"},
                                         DurationCase{60, "01:00", "01:00"},
                                         DurationCase{3599, "59:59", "59:59"},
                                         DurationCase{3600, "01:00:00", "01:00:00"},
                                         DurationCase{90061, "25:01:01", "25:01:01"}),
                         [](const testing::TestParamInfo<DurationCase>& info) {
                             // Names each instance s0, s59 and so on, so a failure names the
                             // duration that failed.
                             return "s" + std::to_string(info.param.seconds);
                         });

TEST(ShellText, AlarmTypesFromTheLanguageTable) {
    TempDir dir;
    // Entry 40000 plus a bit index gives that bit's name; 40003 is empty and 40031 names bit 31.
    WriteFileText(dir.file("lang"),
                  "[STRING]\n40000=Alarm\n40001=Panic\n40002=Speed\n40003=\n40031=Last\n");
    CLanguage* table = CLanguage::Instance();
    // SetFile returns 1 on success; the table is a shared instance, so it is released at the end
    // of the test.
    ASSERT_EQ(table->SetFile(QString::fromStdString(dir.file("lang"))), 1);
    struct Case {
        uint32_t word;
        const char* text;
    } cases[] = {
        {0, ""},
        {1, "Alarm"},
        {6, "Panic,Speed"},
        {7, "Panic,Speed"},           // bit 0 adds nothing beside other bits
        {0x0Au, "Panic"},             // bit 3 has no text and is left out
        {0x80000004u, "Speed,Last"},  // bit 31
    };
    // Names are joined with "," in bit order; bit 0's "Alarm" appears only when it is the sole bit
    // set, so 1 gives "Alarm" but 7 does not.
    for (const auto& c : cases)
        EXPECT_EQ(FormatAlarmTypes(c.word), QLatin1String(c.text)) << c.word;
    // The record overload reads eventFlag: the value 2 is bit 1, which is "Panic".
    FileGroupRecord group{};
    group.eventFlag = 2;
    EXPECT_EQ(FormatAlarmTypes(group), QStringLiteral("Panic"));
    CLanguage::Release();
}

TEST(ShellTime, CalendarRules) {
    struct Case {
        int year, month, days;
    } cases[] = {{1900, 2, 28}, {2000, 2, 29}, {2024, 2, 29},  {2023, 2, 28}, {2023, 13, 30},
                 {2023, 0, 30}, {2023, 4, 30}, {2023, 12, 31}, {2023, 7, 31}};
    // The Gregorian leap rule applies (1900 is not a leap year, 2000 and 2024 are), and any month
    // outside 1..12 gets 30 days.
    for (const auto& c : cases)
        EXPECT_EQ(GetDaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
    // FormatDateTime pads the year to four digits and every other field to two.
    EXPECT_EQ(FormatDateTime(Time(2024, 3, 7, 9, 5, 1)), QStringLiteral("2024-03-07 09:05:01"));
}

TEST(ShellTime, UtcConversionsAndZero) {
    const SYSTEMTIME t = Time(2024, 7, 1, 10, 0, 0);
    // false means t is already UTC, so no zone offset is applied and 10:00 gives the plain epoch
    // seconds.
    EXPECT_EQ(SystemTimeToTime64(t, false), 1719828000);
    const SYSTEMTIME back = Time64ToSystemTime(1719828000, false);
    EXPECT_EQ(FormatDateTime(back), QStringLiteral("2024-07-01 10:00:00"));
    // The reverse conversion also fills wDayOfWeek, counted from 0 for Sunday as in SYSTEMTIME, so
    // 1 is Monday.
    EXPECT_EQ(back.wDayOfWeek, 1) << "a Monday";
    // Time 0 is treated as no time: every byte of the result is zero, even with local conversion.
    const SYSTEMTIME zero = Time64ToSystemTime(0, true);
    const SYSTEMTIME empty{};
    EXPECT_EQ(std::memcmp(&zero, &empty, sizeof zero), 0);
    // Negative seconds give year 0 rather than a time before the epoch.
    const SYSTEMTIME negative = Time64ToSystemTime(-5, false);
    EXPECT_EQ(negative.wYear, 0);
    SYSTEMTIME moved;
    // AddSecondsUtc writes into its first argument; 23:59:30 plus 45 s crosses the minute, day,
    // month and year together and reads 00:00:15.
    AddSecondsUtc(&moved, Time(2023, 12, 31, 23, 59, 30), 45);
    EXPECT_EQ(FormatDateTime(moved), QStringLiteral("2024-01-01 00:00:15"));
}

TEST(ShellTime, ASummerTimeSurvivesALocalRoundTrip) {
    // The zone is set only for this test; ZoneScope restores the previous one when the test ends.
    ZoneScope berlin("Europe/Berlin");
    const SYSTEMTIME summer = Time(2024, 7, 1, 12, 0, 0);
    // true converts from local time: the zone is two hours ahead of UTC in summer and one in
    // winter, so the same clock time of 12:00 maps to different UTC hours.
    const int64_t seconds = SystemTimeToTime64(summer, true);
    EXPECT_EQ(seconds, 1719828000) << "12:00 summer time is 10:00 UTC";
    EXPECT_EQ(FormatDateTime(Time64ToSystemTime(seconds, true)),
              QStringLiteral("2024-07-01 12:00:00"));
    const SYSTEMTIME winter = Time(2024, 1, 15, 12, 0, 0);
    EXPECT_EQ(SystemTimeToTime64(winter, true), 1705316400) << "12:00 winter time is 11:00 UTC";
}

TEST(ShellTime, ValueToXAcrossTheRectangle) {
    const QRect r(10, 0, 100, 20);
    EXPECT_EQ(ValueToX(r, 0, 0, 50), 10);
    // The value's share of max minus min scales the width: 25 of 0..50 is half of 100, plus the
    // left edge of 10, gives 60; 12.7 gives 25.4, truncated to 25, plus 10 gives 35.
    EXPECT_EQ(ValueToX(r, 25, 0, 50), 60);
    EXPECT_EQ(ValueToX(r, 12.7, 0, 50), 35);  // truncated
    // An empty or reversed range, or a zero-width rectangle, returns 0 rather than the left edge.
    EXPECT_EQ(ValueToX(r, 5, 5, 5), 0);
    EXPECT_EQ(ValueToX(r, 5, 9, 1), 0);
    EXPECT_EQ(ValueToX(QRect(10, 0, 0, 20), 5, 0, 10), 0);
}

// One placement request: the area to fit into, a ratio mode, and the geometry expected afterwards.
struct RatioCase {
    const char* name;
    QRect area;  // left, top, width, height
    // In these cases 2 fits 16:9, 3 fits 4:3, and both 1 and 0 fill the area as given.
    int mode;
    QRect placed;
};
// Test logs name the case rather than dump its bytes.
void PrintTo(const RatioCase& c, std::ostream* os) {
    *os << c.name;
}

class ShellWindowRatio : public testing::TestWithParam<RatioCase> {};

TEST_P(ShellWindowRatio, PlacesTheWindow) {
    const RatioCase& c = GetParam();
    QWidget parent;
    parent.resize(2000, 2000);
    QWidget child(&parent);
    // The geometry 1,2,3,4 is a marker: a refused area leaves it untouched, as the empty_area case
    // expects.
    child.setGeometry(1, 2, 3, 4);
    // MoveWindowKeepRatio takes left, top, right and bottom, so right and bottom are derived from
    // the width and height.
    MoveWindowKeepRatio(&child, c.area.left(), c.area.top(), c.area.left() + c.area.width(),
                        c.area.top() + c.area.height(), c.mode);
    EXPECT_EQ(child.geometry(), c.placed);
}

// wide_16_9: a height of 600 allows a width of 600*16/9 = 1066 after truncation, centred by
// (1600-1066)/2 = 267; tall_16_9: a width of 640 gives a height of 360 at 20+(800-360)/2 = 240;
// four_three: 600*4/3 = 800 at (1000-800)/2 = 100.
INSTANTIATE_TEST_SUITE_P(
    Modes, ShellWindowRatio,
    testing::Values(RatioCase{"fill", QRect(0, 0, 1600, 600), 1, QRect(0, 0, 1600, 600)},
                    RatioCase{"wide_16_9", QRect(0, 0, 1600, 600), 2, QRect(267, 0, 1066, 600)},
                    RatioCase{"tall_16_9", QRect(10, 20, 640, 800), 2, QRect(10, 240, 640, 360)},
                    RatioCase{"four_three", QRect(0, 0, 1000, 600), 3, QRect(100, 0, 800, 600)},
                    RatioCase{"own_ratio", QRect(5, 5, 300, 200), 0, QRect(5, 5, 300, 200)},
                    RatioCase{"empty_area", QRect(0, 0, 0, 200), 2, QRect(1, 2, 3, 4)}),
    [](const testing::TestParamInfo<RatioCase>& info) { return std::string(info.param.name); });

TEST(ShellSystem, TemporaryNamesAreUniqueExclusiveAndPrivate) {
    std::set<QString> names;
    // The folder path ends with a separator, as the check at the end of the test shows, so names
    // are compared as the folder followed directly by the prefix.
    const QString folder = PrivateTempFolder();
    ASSERT_FALSE(folder.isEmpty());
    struct stat st {};
    ASSERT_EQ(stat(folder.toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Each of fifty calls creates a new empty file with mode 0600 and leaves it in place; the set
    // then proves that no two names are the same.
    for (int i = 0; i < 50; ++i) {
        const QString name = MakeTempFileName(QStringLiteral("preview"), QStringLiteral(".bmp"));
        ASSERT_FALSE(name.isEmpty());
        EXPECT_TRUE(name.startsWith(folder + QStringLiteral("preview")));
        EXPECT_TRUE(name.endsWith(QStringLiteral(".bmp")));
        ASSERT_EQ(stat(name.toUtf8().constData(), &st), 0) << "the file is kept";
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_size, 0);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 50u);
    // Separators in the prefix and the suffix do not carry the file out of the folder: the
    // result's directory is the folder itself.
    const QString escaped = MakeTempFileName(QStringLiteral("../x"), QStringLiteral("/y"));
    EXPECT_EQ(QFileInfo(escaped).absolutePath() + QLatin1Char('/'), folder);
}

TEST(ShellSystem, LocalDriveRoots) {
    struct Case {
        const char* mount;
        bool drive;
    } cases[] = {{"/media/alex/CARD", true},
                 {"/run/media/alex/SD", true},
                 {"/mnt", true},
                 {"/mnt/usb", true},
                 {"/media", false},
                 {"/run/media", false},
                 {"/", false},
                 {"/home", false},
                 {"/mediation", false},
                 {"/run/user/1000", false}};
    // Only paths below /media or /run/media, or /mnt and the paths below it, count; the parent
    // folders, unrelated paths and a mere prefix match such as /mediation do not.
    for (const auto& c : cases)
        EXPECT_EQ(IsLocalDriveRoot(QLatin1String(c.mount)), c.drive) << c.mount;
    // The vector starts with a stale entry, and afterwards every entry must pass IsLocalDriveRoot,
    // so the stale one has to be gone.
    std::vector<QString> drives{QStringLiteral("stale")};
    GetLocalDrives(&drives);
    for (const QString& d : drives)
        EXPECT_TRUE(IsLocalDriveRoot(d)) << d.toStdString();
}

TEST(ShellSystem, RunCommandLineStartsAProgramWithoutAShell) {
    TempDir dir;
    // The argument reaches the program as one piece: no shell splits it or runs its ';'.
    const std::string marker = dir.file("ran; touch $(echo injected) 'x'");
    // The arguments go as a list: the first names the program, which is found by name here, and
    // the rest are passed on whole.
    EXPECT_TRUE(RunCommandLine({QStringLiteral("touch"), QString::fromStdString(marker)}));
    // The test does not assume the program has finished when the call returns: it polls up to 200
    // times, 10 ms apart, for the file to appear.
    for (int i = 0; i < 200 && !QFileInfo::exists(QString::fromStdString(marker)); ++i)
        QThread::msleep(10);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(marker)));
    // An empty list and a program that cannot be started both return false.
    EXPECT_FALSE(RunCommandLine({}));
    EXPECT_FALSE(RunCommandLine({QStringLiteral("/no/such/program")}));
}

TEST(ShellSystem, CopyFileGroupRecordStaysWithinItsSlots) {
    auto source = std::make_unique<FileGroupRecord>();
    // Zeroing the whole record gives defined bytes in every slot before some of them are filled.
    std::memset(source.get(), 0, sizeof(FileGroupRecord));
    std::strcpy(source->paths[0], "/rec/CH01.avi");
    std::strcpy(source->paths[1], "/rec/CH02.avi");
    // Slot 5 lies past count and is full of 'x' with no terminator; the copy must still end it
    // within AV_PATH_SIZE bytes.
    std::memset(source->paths[5], 'x', AV_PATH_SIZE);  // beyond the count, unterminated
    source->channels[0] = 0;
    source->channels[1] = 1;
    source->count = 2;
    source->start = Time(2024, 5, 6, 7, 8, 9);
    source->durationMs = 60000;
    source->eventFlag = 6;
    std::strcpy(source->ioName.names, "door");
    source->ioName.count = 1;

    auto copy = std::make_unique<FileGroupCopy>();
    // Filling the destination with 'Q' shows which bytes the copy writes, since any byte it does
    // not write keeps 0x51.
    std::memset(copy.get(), 'Q', sizeof(FileGroupCopy));
    ASSERT_TRUE(CopyFileGroupRecord(copy.get(), *source));
    EXPECT_STREQ(copy->group.paths[1], "/rec/CH02.avi");
    EXPECT_EQ(copy->group.paths[2][0], '\0');
    EXPECT_EQ(strnlen(copy->group.paths[5], AV_PATH_SIZE), size_t(AV_PATH_SIZE - 1));
    EXPECT_EQ(copy->group.channels[1], 1);
    EXPECT_EQ(copy->group.count, 2);
    EXPECT_EQ(copy->group.durationMs, 60000);
    EXPECT_EQ(copy->group.eventFlag, 6);
    EXPECT_EQ(copy->group.start.wSecond, 9);
    EXPECT_STREQ(copy->group.ioName.names, "door");
    // previewPath in the copy is cleared at both its first and its last byte.
    EXPECT_EQ(copy->previewPath[0], '\0');
    EXPECT_EQ(copy->previewPath[AV_PATH_SIZE - 1], '\0');

    std::memset(copy.get(), 'Q', sizeof(FileGroupCopy));
    // An unterminated path within count makes the whole copy fail before anything is written, so
    // count still reads as the 'Q' fill.
    std::memset(source->paths[1], 'y', AV_PATH_SIZE);
    EXPECT_FALSE(CopyFileGroupRecord(copy.get(), *source)) << "an unterminated path";
    EXPECT_EQ(copy->group.count, 0x51515151) << "the destination is left as it was";
    source->paths[1][0] = '\0';
    // A count above 16 and a count below 0 are also refused.
    source->count = 17;
    EXPECT_FALSE(CopyFileGroupRecord(copy.get(), *source)) << "more than 16 paths";
    source->count = -1;
    EXPECT_FALSE(CopyFileGroupRecord(copy.get(), *source));
}

TEST(ShellSystem, WideStringsSortByCodeUnits) {
    WideStringLess less;
    EXPECT_TRUE(less(QStringLiteral("A"), QStringLiteral("b")));
    EXPECT_FALSE(less(QStringLiteral("b"), QStringLiteral("A")));
    // The comparison is by UTF-16 code unit, not by locale or case: 'Z' (0x5A) sorts before 'a'
    // (0x61), and a prefix sorts before any longer string.
    EXPECT_TRUE(less(QStringLiteral("Z"), QStringLiteral("a")));
    EXPECT_TRUE(less(QStringLiteral("ab"), QStringLiteral("abc")));
    EXPECT_FALSE(less(QStringLiteral("abc"), QStringLiteral("abc")));
    // A character beyond the basic plane starts with a high surrogate (0xD800..), which sorts
    // before U+FFFD by code units although its code point is higher.
    EXPECT_TRUE(less(QString::fromUtf8("\U0001F600"), QString::fromUtf8("\uFFFD")));
}
