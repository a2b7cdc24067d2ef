// The video view without a player: its on-screen texts, the picture names and speed texts, and
// the entry a time from the channel-record bar finds, under a time zone with a daylight-saving
// change.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "DlgVideo.h"
#include "PrivateMessages.h"
#include "ScopedXdgHome.h"
#include "Setting.h"
#include "TestSupport.h"
#include "VideoViewFakes.h"
#include "VideoWindowFakes.h"
#include "ViewTestSettings.h"
#include "WndVideo.h"

namespace {

// Clears the whole fixed-size field first, then copies at most size bytes. A shorter string is
// left NUL-terminated, and a longer one fills the field with no terminator: 26 letters in a
// 20-byte field keep only the first 20.
void Put(char* field, size_t size, const std::string& bytes) {
    std::memset(field, 0, size);
    std::memcpy(field, bytes.data(), std::min(size, bytes.size()));
}

// Each test gets fresh test settings, English texts and a new view that reports to a recording
// owner. TearDown destroys the view before releasing the CSetting instance, so the view never
// outlives the settings it reads through CSetting::Instance().
class VideoViewTexts : public ::testing::Test {
protected:
    void SetUp() override {
        LoadTestSettings();
        UseEnglishTexts();
        m_view = std::make_unique<CDlgVideo>();
        m_view->SetOwner(&m_owner);
    }
    void TearDown() override {
        m_view.reset();
        CSetting::Release();
    }

    // Members are destroyed in reverse order, so m_view goes first and m_owner and m_home outlive
    // it.
    testsupport::ScopedXdgHome m_home;
    RecordingViewOwner m_owner;
    std::unique_ptr<CDlgVideo> m_view;
};

// ---- on-screen lines ------------------------------------------------------------------------

struct StatusCase {
    const char* name;
    uint8_t acc, signal, bits, io;
    const char* ioNames[3];  // the first three input names of the recording
    const char* accText;
    const char* ioText;
};
void PrintTo(const StatusCase& c, std::ostream* out) {
    *out << c.name;
}

// Only the texts are set up here, because AccText and IoAlarmText are called as static functions
// with no view or settings.
class StatusTexts : public ::testing::TestWithParam<StatusCase> {
protected:
    void SetUp() override { UseEnglishTexts(); }
};

// Each given name goes into its own 20-byte slot of names.names at offset i * 20. A null name
// leaves its slot all zeros, which reads as unnamed.
TEST_P(StatusTexts, LinesZeroAndOneComeFromTheStatusBlock) {
    const StatusCase& c = GetParam();
    StatusInfo status{};
    status.acc = c.acc;
    status.signal = c.signal;
    status.signalBits = c.bits;
    status.ioMask = c.io;
    AVIOName names{};
    for (int i = 0; i < 3; ++i)
        if (c.ioNames[i])
            Put(names.names + i * 20, 20, c.ioNames[i]);
    EXPECT_EQ(CDlgVideo::AccText(status).toStdString(), c.accText);
    EXPECT_EQ(CDlgVideo::IoAlarmText(status, names).toStdString(), c.ioText);
}

// The cases fix the rules. Any nonzero acc reads "ACC on". Only the low four signal bits give
// words, so 0xF2 yields just "Right turn". Each set ioMask bit n gives the name in slot n, or
// "I/O_" plus n+1 when that slot is empty, joined by commas: 0x83 sets bits 0, 1 and 7, giving
// "Door,I/O_2,I/O_8".
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusTexts,
    ::testing::Values(
        StatusCase{"all_off", 0, 0, 0, 0, {}, "ACC off", ""},
        StatusCase{"acc_on_any_value", 7, 0, 0, 0, {}, "ACC on", ""},
        StatusCase{"signal_and_every_bit",
                   1,
                   1,
                   0x0F,
                   0,
                   {},
                   "ACC on Vehicle signal Left turn Right turn Brake Reverse",
                   ""},
        StatusCase{"upper_bits_ignored", 0, 0, 0xF2, 0, {}, "ACC off Right turn", ""},
        StatusCase{"inputs_without_names", 0, 0, 0, 0x05, {}, "ACC off", "I/O_1,I/O_3"},
        StatusCase{
            "named_inputs", 0, 0, 0, 0x83, {"Door", "", "Brake"}, "ACC off", "Door,I/O_2,I/O_8"},
        StatusCase{"gb18030_name", 0, 0, 0, 0x01, {"\xC3\xC5"}, "ACC off", "\xE9\x97\xA8"},
        StatusCase{"name_filling_its_field",
                   0,
                   0,
                   0,
                   0x01,
                   {"ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
                   "ACC off",
                   "ABCDEFGHIJKLMNOPQRST"}),
    [](const auto& info) { return std::string(info.param.name); });

struct TerminalCase {
    const char* name;
    const char* second;
    const char* third;
    const char* fourth;
    const char* driver;
    const char* plate;
};
void PrintTo(const TerminalCase& c, std::ostream* out) {
    *out << c.name;
}

class TerminalTexts : public ::testing::TestWithParam<TerminalCase> {};

// As checked here, DriverText puts the second field, then ", ", then the fourth. When the second
// field is empty it gives the fourth alone. PlateText is the third field.
TEST_P(TerminalTexts, LinesTwoAndThreeComeFromTheTerminalInformation) {
    const TerminalCase& c = GetParam();
    TerminalInfo t{};
    Put(t.text2, sizeof(t.text2), c.second);
    Put(t.text3, sizeof(t.text3), c.third);
    Put(t.text4, sizeof(t.text4), c.fourth);
    EXPECT_EQ(CDlgVideo::DriverText(t).toStdString(), c.driver);
    EXPECT_EQ(CDlgVideo::PlateText(t).toStdString(), c.plate);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalTexts,
    ::testing::Values(
        TerminalCase{"empty", "", "", "", "", ""},
        TerminalCase{"driver_and_licence", "Wang", "KV-0001", "L123", "Wang, L123", "KV-0001"},
        TerminalCase{"no_driver_name", "", "KV-0001", "L123", "L123", "KV-0001"},
        TerminalCase{"gb18030_plate", "",
                     "\xD4\xC1"
                     "B12345",
                     "", "",
                     "\xE7\xB2\xA4"
                     "B12345"},
        // Twenty bytes without a terminator: read within the field.
        TerminalCase{"unterminated_fields", "AAAAAAAAAAAAAAAAAAAAXX", "BBBBBBBBBBBBBBBBBBBBYY", "",
                     "AAAAAAAAAAAAAAAAAAAA, ", "BBBBBBBBBBBBBBBBBBBB"}),
    [](const auto& info) { return std::string(info.param.name); });

// 300 ASCII letters come back as 259 bytes, so one line keeps at most 259 bytes.
TEST(OsdBytes, ALongTextIsCutAtACharacterBoundaryToWhatALineKeeps) {
    EXPECT_EQ(CDlgVideo::OsdBytes(QStringLiteral("KV-0001")), QByteArray("KV-0001"));
    const QString ascii(300, QLatin1Char('a'));
    EXPECT_EQ(CDlgVideo::OsdBytes(ascii).size(), 259);
    // Three-byte characters: 86 of them fill 258 bytes; the 87th would split.
    const QString wide(100, QChar(0x95E8));
    const QByteArray cut = CDlgVideo::OsdBytes(wide);
    EXPECT_EQ(cut.size(), 258);
    EXPECT_EQ(QString::fromUtf8(cut), QString(86, QChar(0x95E8)));
    // A character outside the basic plane (four bytes) is never halved either.
    const QString emoji =
        QString(64, QLatin1Char('x')) + QString::fromUcs4(U"\U0001F600").repeated(60);
    // With 64 ASCII bytes first, 48 four-byte characters reach 256 bytes, and a 49th would reach
    // 260, past the limit.
    const QByteArray emojiCut = CDlgVideo::OsdBytes(emoji);
    EXPECT_LE(emojiCut.size(), 259);
    // The round trip matching byte for byte, with no U+FFFD replacement character, shows that no
    // partial UTF-8 sequence was left at the end.
    EXPECT_EQ(QString::fromUtf8(emojiCut).toUtf8(), emojiCut);
    EXPECT_FALSE(QString::fromUtf8(emojiCut).contains(QChar(0xFFFD)));
}

// Slot 1 holds the ACC line and slot 0 the I/O line. Turning a switch off replaces the stored text
// with an empty array: slot 0 held "I/O_2" before its switch went to 0.
TEST_F(VideoViewTexts, ALineWhoseSwitchIsOffIsSentEmpty) {
    StatusInfo status{};
    status.acc = 1;
    status.ioMask = 0x02;
    CSetting* setting = CSetting::Instance();
    setting->SetAccOsd(0);
    setting->SetIoAlarmOsd(1);
    m_view->ShowAccOSD(status);
    m_view->ShowIOAlarmOSD(status);
    EXPECT_EQ(m_view->GetOsdText(1), QByteArray());
    EXPECT_EQ(m_view->GetOsdText(0), QByteArray("I/O_2"));
    setting->SetAccOsd(1);
    setting->SetIoAlarmOsd(0);
    m_view->ShowAccOSD(status);
    m_view->ShowIOAlarmOSD(status);
    EXPECT_EQ(m_view->GetOsdText(1), QByteArray("ACC on"));
    EXPECT_EQ(m_view->GetOsdText(0), QByteArray());
}

// ---- picture names and speed -----------------------------------------------------------------

TEST(VideoViewNames, TheSavedPictureIsNamedByTheTimeAndTheChannel) {
    // The channel index is shown plus one (0 gives _1, 8 gives _9). Date and time fields are
    // zero-padded and joined with hyphens.
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 5;
    t.wDay = 4;
    t.wHour = 7;
    t.wMinute = 8;
    t.wSecond = 9;
    EXPECT_EQ(CDlgVideo::JpegDefaultName(t, 0), QStringLiteral("2024-05-04 07-08-09_1"));
    EXPECT_EQ(CDlgVideo::JpegDefaultName(t, 8), QStringLiteral("2024-05-04 07-08-09_9"));
}

// Speeds arrive in hundredths and are shown with one decimal: 1234 gives 12.3. Units 0 and 1 both
// give km/h, 2 gives mp/h and 3 gives kn.
TEST(VideoViewNames, TheSpeedTextCarriesItsUnit) {
    const struct {
        int hundredths, unit;
        const char* text;
    } cases[] = {{0, 0, "0.0 km/h"},   {1234, 1, "12.3 km/h"}, {1234, 2, "12.3 mp/h"},
                 {1234, 3, "12.3 kn"}, {5, 0, "0.0 km/h"},     {100000, 0, "1000.0 km/h"}};
    // The input values are streamed into the failure message so a failing case can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(CDlgVideo::SpeedText(c.hundredths, c.unit).toStdString(), c.text)
            << c.hundredths << " unit " << c.unit;
}

// ---- the entry at a local time ---------------------------------------------------------------

// Central European time: on 2024-03-31 the clocks go from 02:00 to 03:00.
class LocalTimeSeek : public VideoViewTexts {
protected:
    // The old TZ is saved, keeping "unset" apart from "empty", so TearDown can restore it exactly.
    // The zone is one hour east, with summer time from the last Sunday of March to the last Sunday
    // of October. tzset makes the C library reread it before the base SetUp builds the view.
    void SetUp() override {
        const char* old = std::getenv("TZ");
        m_oldTz = old ? std::string(old) : std::string();
        m_hadTz = old != nullptr;
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
        VideoViewTexts::SetUp();
    }
    void TearDown() override {
        VideoViewTexts::TearDown();
        if (m_hadTz)
            setenv("TZ", m_oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    static SYSTEMTIME At(int day, int hour, int minute) {
        SYSTEMTIME t{};
        t.wYear = 2024;
        t.wMonth = 3;
        t.wDay = day;
        t.wHour = hour;
        t.wMinute = minute;
        return t;
    }
    // A one-file group with a start time and a duration in milliseconds.
    static FileGroupCopy Entry(const SYSTEMTIME& start, int32_t durationMs) {
        FileGroupCopy e{};
        e.group.count = 1;
        e.group.start = start;
        e.group.durationMs = durationMs;
        return e;
    }
    static int64_t Local(int day, int hour, int minute) {
        return SystemTimeToTime64(At(day, hour, minute), true);
    }

    std::string m_oldTz;
    bool m_hadTz = false;
};

// A covers a to a + 1200. A time up to 300 s outside an entry maps to it: 200 s before A gives
// offset 0, 250 s after gives 1450, measured from the start. 400 s before finds nothing. B starts
// 4200 s after a (130 clock minutes less the lost hour), so a + 1600 is 400 s from A and 2600 s
// from B and finds nothing. C's negative duration acts as zero length: 100 s after gives 100, 301
// s after finds nothing. 2^33 s lies beyond 32-bit time and finds nothing.
TEST_F(LocalTimeSeek, FindsTheEntryHoldingATimeOrTheNearestWithinFiveMinutes) {
    // A: 01:50 for 20 minutes of real time, across the change (it ends at 03:10 on the
    // clock). B: 04:00 for 10 minutes. C: 06:00 with a negative duration.
    m_view->SetPlayList({Entry(At(31, 1, 50), 1200 * 1000), Entry(At(31, 4, 0), 600 * 1000),
                         Entry(At(31, 6, 0), INT32_MIN)});
    const int64_t a = Local(31, 1, 50);
    const int64_t b = Local(31, 4, 0);
    const int64_t c = Local(31, 6, 0);
    // On the clock 01:50 to 03:05 is 75 minutes, but the 02:00 to 03:00 jump removes an hour,
    // leaving 900 s. This stops the test when the zone rule was not applied.
    ASSERT_EQ(Local(31, 3, 5) - a, 900) << "the zone has its daylight-saving change";

    const struct {
        const char* name;
        int64_t t;
        int entry;
        int64_t offset;
    } cases[] = {
        {"inside A, after the change", Local(31, 3, 5), 0, 900},
        {"A's first second", a, 0, 0},
        {"A's last second", a + 1200, 0, 1200},
        {"200 s before A", a - 200, 0, 0},
        {"400 s before A", a - 400, -1, 0},
        {"250 s after A", a + 1200 + 250, 0, 1450},
        {"between A and B, near neither", a + 1200 + 400, -1, 0},
        {"250 s before B", b - 250, 1, 0},
        {"inside B", b + 61, 1, 61},
        {"C's only second", c, 2, 0},
        {"100 s after C (no length)", c + 100, 2, 100},
        {"301 s after C", c + 301, -1, 0},
        {"far past 2038", int64_t(1) << 33, -1, 0},
    };
    for (const auto& k : cases) {
        // The offset starts at -99 so an untouched value is visible. It is checked only when an
        // entry is found.
        int64_t offset = -99;
        EXPECT_EQ(m_view->FindEntryAt(k.t, &offset), k.entry) << k.name;
        if (k.entry >= 0) {
            EXPECT_EQ(offset, k.offset) << k.name;
        }
    }
}

// A runs 10:00:00 to 10:08:20. The time 10:10:10 is 110 s after A's end, inside A's 300 s window,
// yet B holds it and wins with offset 10.
TEST_F(LocalTimeSeek, AnEntryHoldingTheTimeWinsOverAnEarlierNearOne) {
    // A ends 100 s before B starts: a time inside B is B's, even though A is near.
    m_view->SetPlayList({Entry(At(30, 10, 0), 500 * 1000), Entry(At(30, 10, 10), 60 * 1000)});
    int64_t offset = 0;
    EXPECT_EQ(m_view->FindEntryAt(Local(30, 10, 10) + 10, &offset), 1);
    EXPECT_EQ(offset, 10);
}

// ---- the play list -----------------------------------------------------------------------------

TEST_F(VideoViewTexts, ReplacingTheListHandsItsPreviewsBackAndPlaysNothing) {
    // m_owner.released counts previews handed back. Replacing a two-entry list returns 2, and
    // destroying the view returns the last one, for 3. Out-of-range indexes, an empty path and a
    // missing file all give 0.
    FileGroupCopy e{};
    e.group.count = 1;
    std::snprintf(e.previewPath, sizeof(e.previewPath), "%s", "/nonexistent/preview.bmp");
    m_view->SetPlayList({e, e});
    EXPECT_EQ(m_owner.released, 0);
    m_view->SetPlayList({e});
    EXPECT_EQ(m_owner.released, 2);
    EXPECT_EQ(m_view->GetCurrentIndex(), 0);
    EXPECT_FALSE(m_view->IsPlayerOpen());
    EXPECT_EQ(m_view->PlayIndex(5), 0);
    EXPECT_EQ(m_view->PlayIndex(-1), 0);
    EXPECT_EQ(m_view->PlayFile(QString()), 0);
    EXPECT_EQ(m_view->PlayFile(QStringLiteral("/no/such/file.avi")), 0);
    m_view.reset();
    EXPECT_EQ(m_owner.released, 3);
}

// The commands are posted to the view's receiver and delivered by sendPostedEvents. With no player
// open, none of them makes a sheet or a clip, opens a player or zooms channel 0.
TEST_F(VideoViewTexts, CommandsThatNeedAPlayerDoNothingWithoutOne) {
    RecordingViewTools tools;
    m_view->SetTools(&tools);
    for (int id : {1119, 1120, 1125, 1192, 1193, 1194, 1146, 1147})
        PostMessageTo(m_view->GetReceiverId(), WM_CTRLBAR_COMMAND, id, 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(tools.sheets.empty());
    EXPECT_TRUE(tools.clips.empty());
    EXPECT_FALSE(m_view->IsPlayerOpen());
    EXPECT_EQ(m_view->GetChannelWnd(0)->GetZoomLevel(), 0);
}

// Each command stores its window count in the settings and sets the layout mode, taken in the
// order 1, 3, 2. Channel indexes 9 and -1 give null.
TEST_F(VideoViewTexts, WindowCountCommandsStoreTheChoiceAndLayOut) {
    m_view->resize(800, 600);
    const struct {
        int command, wndNum, mode;
    } cases[] = {{1122, 1, CArrangeWindow::kSingleMode}, {1124, 3, 30}, {1123, 2, 20}};
    for (const auto& c : cases) {
        PostMessageTo(m_view->GetReceiverId(), WM_CTRLBAR_COMMAND, c.command, 0);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(CSetting::Instance()->GetWndNum(), c.wndNum) << c.command;
        EXPECT_EQ(m_view->GetLayout().GetMode(), c.mode) << c.command;
    }
    EXPECT_EQ(m_view->GetChannelWnd(9), nullptr);
    EXPECT_EQ(m_view->GetChannelWnd(-1), nullptr);
}

// The bar is hidden only when ShowBar is 0 and the view is full screen. When shown, the bar's top
// sits at the video bottom, 600 - 2 - kCtrlBarSpace, with a 6-pixel margin each side (width 788)
// and a height of 70.
TEST_F(VideoViewTexts, FullScreenKeepsTheBarOnlyUnderShowBar) {
    m_view->resize(800, 600);
    m_view->show();
    const struct {
        int showBar;
        bool fullScreen;
        bool barShown;
    } cases[] = {{0, true, false}, {0, false, true}, {1, true, true}, {1, false, true}};
    for (const auto& c : cases) {
        CSetting::Instance()->SetShowBar(c.showBar);
        m_view->SetFullScreen(c.fullScreen);
        EXPECT_EQ(m_view->GetCtrlBar()->isVisible(), c.barShown)
            << "ShowBar " << c.showBar << (c.fullScreen ? ", full screen" : "");
        // The windows reach down to the bar, or to the bottom without it.
        const ArrangeRect& video = m_view->GetLayout().GetRect();
        EXPECT_EQ(video.bottom, 600 - 2 - (c.barShown ? CDlgVideo::kCtrlBarSpace : 0));
        if (c.barShown) {
            EXPECT_EQ(m_view->GetCtrlBar()->geometry(), QRect(6, video.bottom, 800 - 12, 70));
        }
    }
}

}  // namespace
