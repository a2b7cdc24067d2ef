// Information blocks taken apart on the engine's thread, and the texts of the map vehicle:
// which parts are posted from which bytes, speeds, directions, coordinates in a German
// locale, the escaped popup, sensor scaling and the map's update throttle.

#include <gtest/gtest.h>

#include <QFile>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "FrameInfoRouting.h"
#include "Language.h"
#include "LogWriter.h"
#include "PrivateMessages.h"
#include "TestSupport.h"
#include "UiLog.h"

namespace {

class FrameInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CLanguage::Instance()->SetFile(
                      QString::fromStdString(testsupport::BinDir() + "language/english")),
                  1);
    }
    void TearDown() override { CLanguage::Release(); }
};

GpsInfo Fix(int valid, uint16_t speed = 6543, uint16_t direction = 90, int32_t unit = 1) {
    GpsInfo gps{};
    gps.valid = valid;
    gps.speedUnit = unit;
    gps.speed = speed;
    gps.direction = direction;
    gps.longitude = 116.3987;
    gps.latitude = -39.9087;
    return gps;
}

// A block laid out as the readers write it: flags, then the parts of the flags in order.
struct Block {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(4, 0);
    Block& Flags(uint16_t flags) {
        bytes[0] = static_cast<uint8_t>(flags);
        bytes[1] = static_cast<uint8_t>(flags >> 8);
        return *this;
    }
    template <typename Part>
    Block& Add(const Part& part) {
        const auto* p = reinterpret_cast<const uint8_t*>(&part);
        bytes.insert(bytes.end(), p, p + sizeof(Part));
        return *this;
    }
};

StatusInfo Status(uint8_t acc, uint8_t ioMask) {
    StatusInfo status{};
    status.acc = acc;
    status.ioMask = ioMask;
    return status;
}

GSensorInfo Entry(int16_t x, int16_t divisor) {
    GSensorInfo entry{};
    entry.x = x;
    entry.y = static_cast<int16_t>(-x);
    entry.z = 1;
    entry.divisor = divisor;
    return entry;
}

// A block with a valid fix, one sensor entry and the status part.
Block FullBlock(const GSensorInfo& entry, const StatusInfo& status) {
    Block block;
    block.Flags(FRAMEINFO_GPS | FRAMEINFO_GSENSOR | FRAMEINFO_STATUS)
        .Add(Fix(1))
        .Add(entry)
        .Add(status);
    return block;
}

TEST_F(FrameInfoTest, EachValidPartIsPostedFromItsOwnBytesWithTheTime) {
    const Block block = FullBlock(Entry(512, 256), Status(1, 0x05));
    const uint64_t time = 0x0102030405060708ull;
    const std::vector<FrameInfoPost> posts =
        SplitFrameInfo(block.bytes.data(), static_cast<int32_t>(block.bytes.size()), time);
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0].message, WM_GPS_INFO);
    EXPECT_EQ(posts[1].message, WM_GSENSOR_INFO);
    EXPECT_EQ(posts[2].message, WM_STATUS_INFO);
    EXPECT_EQ(posts[0].part, QByteArray(reinterpret_cast<const char*>(&block.bytes[4]), 44));
    EXPECT_EQ(posts[1].part, QByteArray(reinterpret_cast<const char*>(&block.bytes[48]), 24));
    EXPECT_EQ(posts[2].part, QByteArray(reinterpret_cast<const char*>(&block.bytes[72]), 28));
    for (const FrameInfoPost& post : posts) {
        ASSERT_EQ(post.time.size(), 8);
        EXPECT_EQ(static_cast<uint8_t>(post.time[0]), 0x08) << "low half first";
        EXPECT_EQ(FrameInfoTime(post.time), time);
    }
}

TEST_F(FrameInfoTest, AnInvalidFixStillMovesTheStatusPartToByte48) {
    Block block;
    block.Flags(FRAMEINFO_GPS | FRAMEINFO_STATUS).Add(Fix(0)).Add(Status(1, 0x80));
    const std::vector<FrameInfoPost> posts =
        SplitFrameInfo(block.bytes.data(), static_cast<int32_t>(block.bytes.size()), 1);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].message, WM_STATUS_INFO);
    EXPECT_EQ(static_cast<uint8_t>(posts[0].part[7]), 0x80);
}

TEST_F(FrameInfoTest, ASensorEntryWithoutDivisorIsNotPosted) {
    Block block;
    block.Flags(FRAMEINFO_GSENSOR).Add(Entry(100, 0));
    EXPECT_TRUE(
        SplitFrameInfo(block.bytes.data(), static_cast<int32_t>(block.bytes.size()), 1).empty());
}

// The length the engine gives is the bound: a part it does not hold whole is not read, and
// nothing after it either. Each case hands exactly `length` bytes (ASan sees any overread).
struct CutCase {
    const char* name;
    int32_t length;
    size_t posts;
};
// Test logs name the case rather than dump its bytes.
void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class CutBlocks : public FrameInfoTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutBlocks, PartsBeyondTheLengthAreNotRead) {
    const Block whole = FullBlock(Entry(1, 1), Status(0, 0));
    const CutCase& c = GetParam();
    std::vector<uint8_t> cut(whole.bytes.begin(),
                             whole.bytes.begin() + std::min<size_t>(c.length, whole.bytes.size()));
    const uint8_t* data = cut.empty() ? nullptr : cut.data();
    EXPECT_EQ(SplitFrameInfo(data, c.length, 1).size(), c.posts);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, CutBlocks,
    ::testing::Values(CutCase{"empty", 0, 0}, CutCase{"flags_only", 4, 0},
                      CutCase{"gps_cut", 47, 0}, CutCase{"gps_whole", 48, 1},
                      CutCase{"sensor_cut", 71, 1}, CutCase{"sensor_whole", 72, 2},
                      CutCase{"status_cut", 99, 2}, CutCase{"all_whole", 100, 3},
                      CutCase{"negative", -1, 0}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

TEST_F(FrameInfoTest, AnOverlongLengthReadsOnlyWhatThePartsNeed) {
    Block block;
    block.Flags(FRAMEINFO_STATUS).Add(Status(1, 1));
    // The buffer holds 32 bytes; the length claims far more.
    EXPECT_EQ(SplitFrameInfo(block.bytes.data(), 1 << 30, 1).size(), 1u);
}

TEST_F(FrameInfoTest, PostsWithoutAMainDialogAreDropped) {
    Block block;
    block.Flags(FRAMEINFO_STATUS).Add(Status(1, 1));
    EXPECT_EQ(PostFrameInfo(block.bytes.data(), static_cast<int32_t>(block.bytes.size()), 1), 0);
}

// The direction of each fix goes to the log only when the log traces: at the level the
// shipped settings give (2) a second's fixes leave no line, at level 1 each writes one.
// The cases run as processes of their own side by side, writing to the same log: each gives
// its fixes directions of its own and reads only those.
struct TraceCase {
    const char* name;
    int level;  // 0: as the settings give it
    bool written;
    uint16_t firstDegrees;
};
void PrintTo(const TraceCase& c, std::ostream* os) {
    *os << c.name;
}

class FixTrace : public FrameInfoTest, public ::testing::WithParamInterface<TraceCase> {
protected:
    static uint32_t FrozenTick() { return 7; }
    void TearDown() override {
        CLogWriter::GetInstance()->SetTickSource(nullptr);
        CLogWriter::GetInstance()->SetLevel(2);
        FrameInfoTest::TearDown();
    }
};

TEST_P(FixTrace, TheDirectionLineIsWrittenOnlyWhenTracing) {
    CLogWriter* log = CLogWriter::GetInstance();
    // The settings are read once more now and then left alone while the test runs.
    log->SetTickSource(&FrozenTick);
    log->WriteText(INT_MIN, "");
    ASSERT_EQ(log->GetLevel(), 2) << "the level the settings give";
    if (GetParam().level)
        log->SetLevel(GetParam().level);
    const QString begin = QStringLiteral("fixes of case %1 begin").arg(GetParam().name);
    LogText(2, begin);
    const uint16_t first = GetParam().firstDegrees;
    for (uint16_t degrees = first; degrees < first + 3; ++degrees) {
        Block block;
        block.Flags(FRAMEINFO_GPS).Add(Fix(1, 6543, degrees));
        PostFrameInfo(block.bytes.data(), static_cast<int32_t>(block.bytes.size()), 1);
    }
    QFile file(QString::fromStdString(log->CurrentFileName()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << log->CurrentFileName();
    const QByteArray text = file.readAll();
    const qsizetype from = text.lastIndexOf(begin.toUtf8());
    ASSERT_GE(from, 0) << text.toStdString();
    const QByteArray lines = text.mid(from);
    for (uint16_t degrees = first; degrees < first + 3; ++degrees)
        EXPECT_EQ(lines.contains(QStringLiteral("GpsAngle:%1\r\n").arg(degrees).toUtf8()),
                  GetParam().written)
            << lines.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Levels, FixTrace,
                         ::testing::Values(TraceCase{"default", 0, false, 271},
                                           TraceCase{"trace", 1, true, 281}),
                         [](const ::testing::TestParamInfo<TraceCase>& info) {
                             return std::string(info.param.name);
                         });

struct SpeedCase {
    const char* name;
    int tenths, unit, showDirection, degrees;
    const char* label;
    const char* popup;
};
// Test logs name the case rather than dump its bytes.
void PrintTo(const SpeedCase& c, std::ostream* os) {
    *os << c.name;
}

class Speeds : public FrameInfoTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(Speeds, LabelAndPopupShowTheUnit) {
    const SpeedCase& c = GetParam();
    EXPECT_EQ(SpeedLabel(c.tenths, c.unit), QString::fromUtf8(c.label));
    EXPECT_EQ(SpeedPopupText(c.tenths, c.unit, c.showDirection, c.degrees),
              QString::fromUtf8(c.popup));
}

INSTANTIATE_TEST_SUITE_P(
    Units, Speeds,
    ::testing::Values(SpeedCase{"kmh", 654, 1, 0, 0, "65.4 km/h", "65.40 km/h"},
                      SpeedCase{"unknown_unit_is_kmh", 654, 7, 0, 0, "65.4 km/h", "65.40 km/h"},
                      SpeedCase{"mph", 5, 2, 0, 0, "0.5 mp/h", "0.50 mp/h"},
                      SpeedCase{"knots", 123, 3, 0, 0, "12.3 kn", "12.30 kn"},
                      SpeedCase{"with_direction", 654, 1, 1, 90, "65.4 km/h", "65.40 km/h(East)"}),
    [](const ::testing::TestParamInfo<SpeedCase>& info) { return std::string(info.param.name); });

TEST_F(FrameInfoTest, DirectionsFallIntoEightSectorsFromNorth) {
    const std::pair<int, int> table[] = {{0, 0},   {22, 0},  {23, 1},  {90, 2},
                                         {180, 4}, {337, 7}, {338, 0}, {359, 0}};
    for (const auto& [degrees, sector] : table)
        EXPECT_EQ(DirectionSector(degrees), sector) << degrees << " degrees";
    EXPECT_EQ(DirectionName(90), QStringLiteral("East"));
    EXPECT_EQ(DirectionName(45), QStringLiteral("North-east"));
}

// The test program runs under LC_ALL=de_DE.UTF-8: coordinates still have a point.
TEST_F(FrameInfoTest, CoordinatesHaveSevenDecimalsAndAPointInEveryLocale) {
    QString longitude = QStringLiteral("old"), latitude = QStringLiteral("old");
    EXPECT_FALSE(GpsCoordinateText(Fix(0), {}, &longitude, &latitude));
    EXPECT_EQ(longitude, QStringLiteral("old"));
    ASSERT_TRUE(GpsCoordinateText(Fix(1), {}, &longitude, &latitude));
    EXPECT_EQ(longitude, QStringLiteral("116.3987000"));
    EXPECT_EQ(latitude, QStringLiteral("-39.9087000"));
}

TEST_F(FrameInfoTest, PopupRowsInOrderWithTheDriverEscaped) {
    StatusInfo status = Status(1, 0);
    status.signal = 1;
    status.signalBits = 3;
    status.showDirection = 1;
    SYSTEMTIME time{};
    time.wYear = 2024;
    time.wMonth = 5;
    time.wDay = 17;
    time.wHour = 23;
    time.wMinute = 59;
    time.wSecond = 7;
    const QString html =
        FormatVehicleInfoHtml(Fix(1), status, time, QStringLiteral("<b>&"), CoordinateContext{});
    EXPECT_EQ(html, QStringLiteral("<span class ='b'>Time:</span>2024-05-17 23:59:07<br/>"
                                   "<span class ='b'>Speed:</span>65.40 km/h(East)<br/>"
                                   "<span class ='b'>Driver:</span>&lt;b&gt;&amp;<br/>"
                                   "<span class ='b'>Position:</span>116.3987000, -39.9087000<br/>"
                                   "<span class ='b'>Alarm:</span><br/>"
                                   "<span class ='b'>Status:</span>ACC on,Vehicle signal,"
                                   "Left turn,Right turn<br/>&nbsp;"));
}

TEST_F(FrameInfoTest, StatusTextsOnlyForKnownAccValues) {
    EXPECT_EQ(StatusTexts(Status(0, 0)), QStringLiteral("ACC off"));
    EXPECT_EQ(StatusTexts(Status(2, 0)), QString());
}

TEST_F(FrameInfoTest, SensorAxesScaleByTheDivisor) {
    SensorSample sample;
    EXPECT_FALSE(ScaleGSensor(Entry(5, 0), &sample));
    ASSERT_TRUE(ScaleGSensor(Entry(512, 256), &sample));
    EXPECT_EQ(sample.x, 2048);
    EXPECT_EQ(sample.y, -2048);
    EXPECT_EQ(sample.z, 4);
}

TEST_F(FrameInfoTest, TheMapMovesOnceAnIntervalWhileFixesComeFaster) {
    for (uint32_t start : {100000u, 0xFFFFF000u}) {  // also across the tick's wrap
        CMapUpdateThrottle throttle(start);
        int moves = 0;
        for (int fix = 1; fix <= 50; ++fix)
            moves += throttle.Due(start + static_cast<uint32_t>(fix) * 200, 2000) ? 1 : 0;
        EXPECT_EQ(moves, 5) << "start " << start;
    }
}

}  // namespace
