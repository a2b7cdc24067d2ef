/*
 * Exercises mkrec end to end. MkrecCommand::Parse is tested for options and refusals, and
 * MkrecCommand::Run for exit codes (0, 1 or 2) and messages. RecorderTree::Plan is tested for the
 * layout of days and alarm codes. Trees written on disk are read back through each format's
 * plug-in, loaded with LoadedPlugin. Tests that need a plug-in skip when its module file is not
 * built. The DemoTree suite runs the built mkrec binary once and shares its output among its
 * tests; the other tests each write into their own TempDir.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <sstream>

#include "AVFileApi.h"
#include "AspenFormat.h"
#include "ByteReader.h"
#include "ClipDecoder.h"
#include "DirList.h"
#include "FileUtil.h"
#include "FormatRegistry.h"
#include "LarchFormat.h"
#include "LoadedPlugin.h"
#include "MkrecCommand.h"
#include "PathUtil.h"
#include "RunProgram.h"
#include "TestSupport.h"
#include "ToneMeter.h"

namespace {

using testsupport::LoadedPlugin;
using testsupport::ProgramResult;
using testsupport::RunProgram;
using testsupport::TempDir;

// Parse only fills the options; nothing here checks the plan against the aspen format.
TEST(MkrecCommand, ParsesAFullCommandLine) {
    MkrecCommand::Options o;
    std::string error;
    ASSERT_TRUE(MkrecCommand::Parse({"--format",       "aspen",
                                     "--out",          "x",
                                     "--days",         "3",
                                     "--first-day",    "2023-12-30",
                                     "--channels",     "2",
                                     "--recordings",   "1",
                                     "--alarms",       "0",
                                     "--length",       "5",
                                     "--alarm-length", "3",
                                     "--size",         "176x144",
                                     "--fps",          "15",
                                     "--codec",        "h264",
                                     "--audio",        "g711a",
                                     "--route",        "greenwich",
                                     "--no-gps",       "--unclosed-last",
                                     "--channel-tones"},
                                    &o, &error))
        << error;
    EXPECT_EQ(o.out, "x");
    EXPECT_EQ(o.tree.format, "aspen");
    EXPECT_EQ(o.tree.days, 3);
    EXPECT_EQ(o.tree.firstDay.wYear, 2023);
    EXPECT_EQ(o.tree.firstDay.wDay, 30);
    EXPECT_EQ(o.tree.channels, 2);
    EXPECT_EQ(o.tree.normalPerDay, 1);
    EXPECT_EQ(o.tree.alarmPerDay, 0);
    EXPECT_EQ(o.tree.lengthS, 5);
    EXPECT_EQ(o.tree.alarmLengthS, 3);
    EXPECT_EQ(o.tree.width, 176);
    EXPECT_EQ(o.tree.fps, 15);
    EXPECT_EQ(o.tree.audio, "g711a");
    EXPECT_EQ(o.tree.route, "greenwich");
    EXPECT_FALSE(o.tree.gps);
    EXPECT_TRUE(o.tree.unclosedLast);
    EXPECT_TRUE(o.tree.channelTones);
    // Without --alarm-codes the list stays empty, so each format uses its own alarm code.
    EXPECT_TRUE(o.tree.alarmCodes.empty());
}

// The codes are a comma-separated list, and the bounds 1 and 255 are both accepted.
TEST(MkrecCommand, ParsesAlarmCodes) {
    MkrecCommand::Options o;
    std::string error;
    ASSERT_TRUE(MkrecCommand::Parse(
        {"--format", "larch_birch", "--out", "x", "--alarm-codes", "1,40,255"}, &o, &error))
        << error;
    EXPECT_EQ(o.tree.alarmCodes, (std::vector<int>{1, 40, 255}));
}

// Every list must fail in Parse itself and leave a message. The lists cover a missing --format or
// --out, misused --demo, out-of-range or trailing-text numbers, impossible dates, a length that
// reaches the next interval, a day with no recordings, and malformed code lists (empty item,
// trailing comma, empty string).
TEST(MkrecCommand, RefusesBadArguments) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--out", "x"},
        {"--format", "aspen"},
        {"--demo"},
        {"--demo", "x", "--format", "aspen"},
        {"--format", "aspen", "--out", "x", "--days", "0"},
        {"--format", "aspen", "--out", "x", "--days", "2x"},
        {"--format", "aspen", "--out", "x", "--days", "367"},
        {"--format", "aspen", "--out", "x", "--every", "0"},
        {"--format", "aspen", "--out", "x", "--every", "10", "--length", "600"},
        {"--format", "aspen", "--out", "x", "--channels", "17"},
        {"--format", "aspen", "--out", "x", "--first-day", "2024-13-01"},
        {"--format", "aspen", "--out", "x", "--first-day", "2024-02-30"},
        {"--format", "aspen", "--out", "x", "--size", "352"},
        {"--format", "aspen", "--out", "x", "--codec", "vp9"},
        {"--format", "aspen", "--out", "x", "--recordings", "0", "--alarms", "0"},
        {"--format", "aspen", "--out", "x", "--length", "-5"},
        {"--format", "aspen", "--out", "x", "--bogus"},
        {"--format", "aspen", "--out", "x", "--alarm-codes", "0"},
        {"--format", "aspen", "--out", "x", "--alarm-codes", "256"},
        {"--format", "aspen", "--out", "x", "--alarm-codes", "1,,2"},
        {"--format", "aspen", "--out", "x", "--alarm-codes", "1,"},
        {"--format", "aspen", "--out", "x", "--alarm-codes", ""},
    };
    for (const auto& args : bad) {
        MkrecCommand::Options o;
        std::string error;
        EXPECT_FALSE(MkrecCommand::Parse(args, &o, &error)) << ::testing::PrintToString(args);
        EXPECT_FALSE(error.empty());
    }
}

// Run goes past parsing. An unknown format name exits with 2, while a codec, audio coding, route
// or picture size that aspen refuses exits with 1, each with a message naming the cause.
TEST(MkrecCommand, ReportsWhatTheFormatCannotWrite) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{"--format", "nosuch", "--out", dir.file("a")}, 2, "no format"},
        {{"--format", "aspen", "--out", dir.file("b"), "--codec", "hevc"}, 1, "H.264"},
        {{"--format", "aspen", "--out", dir.file("c"), "--audio", "mp3"}, 1, "no audio coding"},
        {{"--format", "aspen", "--out", dir.file("d"), "--route", "moon"}, 1, "no route"},
        {{"--format", "aspen", "--out", dir.file("e"), "--size", "100x100"}, 1, "picture size"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(MkrecCommand::Run(c.args, out, err), c.code) << c.message;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
    // Nothing was made for any of them, not even the output folder.
    std::vector<DirEntry> entries;
    ListDirectory(dir.path(), "*", &entries);
    // The streamed operand is evaluated only when the expectation fails, that is when entries is
    // non-empty, so front() has an element.
    EXPECT_TRUE(entries.empty()) << entries.front().name;
    // An --out that names an existing plain file is refused with 2, and the file's content is left
    // as it was.
    testsupport::WriteFileText(dir.file("file"), "x");
    std::ostringstream out, err;
    EXPECT_EQ(MkrecCommand::Run({"--format", "aspen", "--out", dir.file("file")}, out, err), 2);
    EXPECT_EQ(testsupport::ReadFileText(dir.file("file")), "x");
}

// Starting 2024-02-28 in a leap year, three days fall on the 28th, the 29th and March 1st. Two
// normals and two alarms a day alternate N A N A, giving 12 plans with alarms at odd indices. The
// clip is 60 s x 25 fps for all of them, only index 11 stays open, and starts are at least 60 +
// 120 s apart.
TEST(RecorderTree, PlansDaysOfNormalAndAlarmRecordings) {
    TreeSpec spec;
    spec.days = 3;
    spec.normalPerDay = 2;
    spec.alarmPerDay = 2;
    spec.lengthS = 30;
    spec.alarmLengthS = 60;
    spec.unclosedLast = true;
    spec.firstDay = SYSTEMTIME{2024, 2, 0, 28, 0, 0, 0, 0};
    auto plans = RecorderTree::Plan(spec);
    ASSERT_EQ(plans.size(), 12u);
    // Indexed by i / 4, since each day holds four recordings.
    const int days[] = {28, 29, 1};
    for (size_t i = 0; i < plans.size(); ++i) {
        const RecordingPlan& p = plans[i];
        EXPECT_EQ(p.sequence, static_cast<int>(i));
        EXPECT_EQ(p.start.wDay, days[i / 4]) << i;
        EXPECT_EQ(p.alarm, i % 2 == 1) << i;
        EXPECT_EQ(p.durationMs, p.alarm ? 60000 : 30000);
        EXPECT_EQ(p.clipFrames, 60 * 25);  // one clip length serves every recording
        EXPECT_EQ(p.closed, i != 11);
        // The first recording of each day starts at 08:00, as Plan sets when there is no interval.
        if (i % 4 != 0) {
            // Recordings of a day follow each other without overlap.
            EXPECT_GE(SystemTimeDiffSeconds(p.start, plans[i - 1].start), 60 + 120);
        } else {
            EXPECT_EQ(p.start.wHour, 8);
        }
    }
}

// --days 366 shows the maximum is accepted, and --length 599 is the longest that a 10-minute
// interval allows. The count is then cut to two days to keep the plan small; the second day
// crosses into 2025-01-01.
TEST(RecorderTree, PlansARecordingEveryIntervalAllDayLong) {
    MkrecCommand::Options o;
    std::string error;
    ASSERT_TRUE(MkrecCommand::Parse(
        {"--format", "aspen", "--out", "x", "--days", "366", "--every", "10", "--length", "599",
         "--recordings", "0", "--alarms", "0", "--first-day", "2024-12-31"},
        &o, &error))
        << error;
    o.tree.days = 2;
    const auto plans = RecorderTree::Plan(o.tree);
    // 1440 / 10 = 144 recordings a day, all normal, although --recordings and --alarms were 0.
    ASSERT_EQ(plans.size(), 2u * 144);
    for (size_t i = 0; i < plans.size(); ++i) {
        const RecordingPlan& p = plans[i];
        // For example, i = 150 is the second day's seventh recording, at minute 60 (01:00).
        const int minute = static_cast<int>(i % 144) * 10;
        EXPECT_EQ(p.start.wYear, i < 144 ? 2024 : 2025) << i;
        EXPECT_EQ(p.start.wDay, i < 144 ? 31 : 1) << i;
        EXPECT_EQ(p.start.wHour * 60 + p.start.wMinute, minute) << i;
        EXPECT_FALSE(p.alarm) << i;
        EXPECT_EQ(p.durationMs, 599000);
    }
}

// The expected tree of the demo: one file of all four channels per recording moment.
struct DemoFile {
    // Where larch puts this recording, as computed in the test process.
    std::string path;
    RecordingPlan plan;
};

// Rebuilds the demo's plans in process so that what the mkrec binary wrote can be compared with
// the plans and paths expected.
std::vector<DemoFile> DemoFiles(const std::string& root) {
    std::vector<DemoFile> files;
    for (const RecordingPlan& p : RecorderTree::Plan(TreeSpec::Demo()))
        files.push_back({LarchFormat::FilePath(root, p), p});
    return files;
}

class DemoTree : public ::testing::Test {
protected:
    // The demo is written once for the whole suite by the built binary; a successful run must
    // print nothing on stderr.
    static void SetUpTestSuite() {
        s_dir = new TempDir();
        ProgramResult r;
        ASSERT_TRUE(
            RunProgram({testsupport::BinDir() + "mkrec", "--demo", s_dir->file("demo")}, &r));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    // The trailing slash lets day-folder names be appended directly and matches the root given to
    // LarchFormat::FilePath.
    static std::string Root() { return s_dir->file("demo") + "/"; }
    static TempDir* s_dir;
};
TempDir* DemoTree::s_dir = nullptr;

TEST_F(DemoTree, HasTheDayFoldersAndARecordingFileForEveryMoment) {
    const auto expected = DemoFiles(Root());
    // larch holds all channels in one file, so there is one file per moment: 2 days x 3 moments.
    ASSERT_EQ(expected.size(), 6u);  // 2 days x (2 normal + 1 alarm)
    std::vector<DirEntry> days;
    ASSERT_TRUE(ListDirectory(Root(), "*", &days));
    ASSERT_EQ(days.size(), 2u);
    // The day folders are named from the demo's first day, 2024-05-14, and the day after.
    EXPECT_EQ(days[0].name, "2024-05-14");
    EXPECT_EQ(days[1].name, "2024-05-15");
    for (const DirEntry& d : days) {
        std::vector<DirEntry> files;
        ASSERT_TRUE(ListDirectory(Root() + d.name, "*", &files));
        EXPECT_EQ(files.size(), 3u) << d.name;
    }

    // Sums the recording lengths: 20 + 20 + 10 per day over two days makes 100 s.
    int seconds = 0;
    for (const DemoFile& f : expected) {
        // The name tells an alarm (E) from a normal recording (N), 25 pictures a second and
        // channels 1 to 4.
        const std::string name = f.path.substr(f.path.rfind('/') + 1);
        // Everything after the first 16 characters of the name is the type letter, the four-digit
        // frame rate and the channel field.
        EXPECT_EQ(name.substr(16), std::string(f.plan.alarm ? "E" : "N") + "0025-0F.264") << name;
        const auto b = testsupport::ReadFileBytes(f.path);
        ASSERT_GT(b.size(), static_cast<size_t>(mdvrec::kFrameOffset)) << f.path;
        // The file opens with its codings as plain text.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 9), "h264/g711");
        const uint64_t start = SystemTimeToUnixUtc(f.plan.start);
        // The info block holds start and end as little-endian Unix seconds in UTC. The end is
        // start plus the whole seconds of the duration, because the demo leaves every recording
        // closed.
        EXPECT_EQ(LoadLE64(&b[mdvrec::kInfoStart]), start);
        EXPECT_EQ(LoadLE64(&b[mdvrec::kInfoEnd]), start + f.plan.durationMs / 1000);  // closed
        SYSTEMTIME modified{};
        // The modification time, read as local time, must be the plan's end, as WriteRecordingFile
        // sets it.
        ASSERT_TRUE(GetFileLocalTime(f.path, &modified));
        EXPECT_EQ(SystemTimeDiffSeconds(modified, f.plan.start), f.plan.durationMs / 1000)
            << f.path;
        seconds += f.plan.durationMs / 1000;
    }
    EXPECT_EQ(seconds, 100);  // 100 s of each of four channels
}

// The trees are read back through the format's plug-in when the plug-ins are built.
bool PluginBuilt(const char* format) {
    return FileExists(LoadedPlugin::ModulePath(format));
}

// Every recording of the demo is one group of four channels, so it plays in four windows;
// each channel carries its own pictures, and the recording sound, the route's GPS fixes and
// G-sensor samples that the charts show.
TEST_F(DemoTree, ThePluginListsEveryMomentAsOneRecordingOfFourChannels) {
    if (!PluginBuilt("larch"))
        GTEST_SKIP() << "libsorvat_larch is not built";
    LoadedPlugin plugin;
    ASSERT_TRUE(plugin.Load("larch")) << plugin.error();
    TerminalInfo terminal{};
    AVIOName names{};
    // The folder must be accepted (0) before days and files can be searched in it.
    ASSERT_EQ(plugin.AVFILE_CheckFolder(Root().c_str(), nullptr, 0, 0, &terminal, &names), 0);
    testsupport::SearchResults days;
    plugin.AVFILE_SearchDay(Root().c_str(), &days, testsupport::SearchResults::OnDay);
    ASSERT_EQ(days.days.size(), 2u);
    // The date is packed into one number for one comparison: 2024-05-14 becomes 20240514.
    EXPECT_EQ(days.days[0].year * 10000 + days.days[0].month * 100 + days.days[0].day, 20240514);
    EXPECT_EQ(days.days[1].day, 15);

    const auto expected = DemoFiles(Root());
    std::vector<FileGroupRecord> groups;
    for (const DayRecord& day : days.days) {
        testsupport::SearchResults found;
        plugin.AVFILE_SearchFile(day.path, &found, testsupport::SearchResults::OnGroup);
        EXPECT_EQ(found.groups.size(), 3u) << day.path;
        groups.insert(groups.end(), found.groups.begin(), found.groups.end());
    }
    // Groups gathered day by day are compared one to one with the plans in time order.
    ASSERT_EQ(groups.size(), expected.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        const FileGroupRecord& g = groups[i];
        const RecordingPlan& plan = expected[i].plan;
        EXPECT_EQ(CompareSystemTimes(g.start, plan.start), 0) << i;
        EXPECT_EQ(g.eventFlag != 0, plan.alarm) << i;
        EXPECT_EQ(g.durationMs, plan.durationMs) << i;
        // Each group has four channels, 0 to 3, and all of them point at the same single file.
        ASSERT_EQ(g.count, 4) << i;
        for (int c = 0; c < g.count; ++c) {
            EXPECT_EQ(g.channels[c], c) << i;
            EXPECT_EQ(NormalizeSeparators(g.paths[c]), expected[i].path) << i;
        }
    }

    // The third channel of the first day's alarm, as the engine reads it.
    const DemoFile& f = expected[1];
    ASSERT_TRUE(f.plan.alarm);
    constexpr int kChannel = 2;
    AVFILE_HANDLE h = nullptr;
    ASSERT_EQ(plugin.AVFILE_FEOpenFile(f.path.c_str(), kChannel, nullptr, 0, 1, &h), 0) << f.path;
    ASSERT_EQ(plugin.AVFILE_FESeekBegin(h), 0);
    ClipDecoder decoder(VideoCodec::H264);
    std::vector<DecodedPicture> pictures;
    int video = 0, audio = 0, sensed = 0;
    std::vector<GpsInfo> fixes;
    // The guard bounds the loop in case the reader never reports the end.
    for (int guard = 0; guard < 100000; ++guard) {
        AVFrameRecord frame{}, request{};
        if (plugin.AVFILE_FEReadFrame(h, &frame, &request) != 0)
            break;
        // Only the first three video frames are decoded, which is enough to check the channel
        // tags; every video frame is still counted.
        if ((frame.type == AVFRAME_VIDEO_KEY || frame.type == AVFRAME_VIDEO) && video++ < 3) {
            EXPECT_TRUE(decoder.Decode(frame.data, frame.length, &pictures));
        }
        audio += frame.type == AVFRAME_AUDIO ? 1 : 0;
        if (frame.type != AVFRAME_INFO)
            continue;
        FrameInfoBlock block{};
        // At most sizeof block bytes are copied, so a shorter info frame is not read past its end.
        std::memcpy(&block, frame.data, std::min<size_t>(frame.length, sizeof block));
        if (block.flags & FRAMEINFO_GPS) {
            GpsInfo gps;
            std::memcpy(&gps, block.parts, sizeof gps);
            fixes.push_back(gps);
        } else if (block.flags & FRAMEINFO_GSENSOR) {
            GSensorInfo g;
            std::memcpy(&g, block.parts, sizeof g);
            // G-sensor samples are counted only when their divisor is nonzero, since the chart
            // draws only those.
            sensed += g.divisor != 0 ? 1 : 0;  // only such samples are drawn
        }
    }
    decoder.Flush(&pictures);
    plugin.AVFILE_FECloseFile(h);
    // At 25 fps there is one video frame per 40 ms, so the 10 s alarm holds 250.
    EXPECT_EQ(video, f.plan.durationMs / 40);
    EXPECT_GT(audio, 0);
    ASSERT_EQ(pictures.size(), 3u);
    // Every decoded picture must carry tag 2, which shows that the reader returned the third
    // channel's own pictures.
    for (const DecodedPicture& picture : pictures)
        EXPECT_EQ(picture.tag, kChannel);
    // At least one GPS fix and one drawable G-sensor sample are expected per second of recording.
    ASSERT_GE(fixes.size(), static_cast<size_t>(f.plan.durationMs / 1000));
    EXPECT_GE(sensed, f.plan.durationMs / 1000);
    for (const GpsInfo& gps : fixes) {
        EXPECT_EQ(gps.valid, 1);
        EXPECT_GT(gps.speed, 0);
    }
    // The vehicle moves along the route.
    EXPECT_GT(fixes.back().latitude, fixes.front().latitude);
    EXPECT_GT(fixes.back().longitude, fixes.front().longitude);
}

// One 4 s channel at 176x144 whose only recording is left open, so the plug-in must rebuild the
// index to play it. At 25 fps that gives 100 pictures, and the test expects 4 key frames and 4
// info frames.
TEST(MkrecAspen, UnclosedRecordingPlaysThroughTheRebuiltIndex) {
    if (!PluginBuilt("aspen"))
        GTEST_SKIP() << "libsorvat_aspen is not built";
    LoadedPlugin plugin;
    ASSERT_TRUE(plugin.Load("aspen")) << plugin.error();
    TempDir dir;
    TreeSpec spec;
    spec.days = 1;
    spec.channels = 1;
    spec.normalPerDay = 1;
    spec.alarmPerDay = 0;
    spec.lengthS = 4;
    spec.width = 176;
    spec.height = 144;
    spec.audio = "g711u";
    spec.unclosedLast = true;
    AspenFormat format;
    std::vector<std::string> files;
    std::string error;
    ASSERT_TRUE(RecorderTree::Write(format, dir.path(), spec, &files, &error)) << error;
    ASSERT_EQ(files.size(), 1u);

    AVFILE_HANDLE h = nullptr;
    ASSERT_EQ(plugin.AVFILE_FEOpenFile(files[0].c_str(), 0, nullptr, 0, 1, &h), 0);
    PlayInfo info{};
    plugin.AVFILE_FEGetFileInfo(h, &info);
    EXPECT_EQ(info.start.wYear, 2024);  // from the record header, which a recorder writes first
    EXPECT_EQ(info.start.wHour, 8);
    AVWaveFormat wave{};
    int frameBytes = 0, audioType = 0, subType = 0;
    plugin.AVFILE_FEGetWaveFormat(h, &wave, &frameBytes, &audioType, &subType);
    EXPECT_EQ(audioType, AVAUDIO_G711U);
    ASSERT_EQ(plugin.AVFILE_FESeekBegin(h), 0);
    ClipDecoder decoder(VideoCodec::H264);
    std::vector<DecodedPicture> pictures;
    int keys = 0, texts = 0;
    // The guard bounds the read loop.
    for (int guard = 0; guard < 10000; ++guard) {
        AVFrameRecord frame{}, request{};
        if (plugin.AVFILE_FEReadFrame(h, &frame, &request) != 0)
            break;
        if (frame.type == AVFRAME_VIDEO_KEY || frame.type == AVFRAME_VIDEO) {
            keys += frame.type == AVFRAME_VIDEO_KEY ? 1 : 0;
            EXPECT_TRUE(decoder.Decode(frame.data, frame.length, &pictures));
        }
        texts += frame.type == AVFRAME_INFO ? 1 : 0;
    }
    plugin.AVFILE_FECloseFile(h);
    decoder.Flush(&pictures);
    EXPECT_EQ(pictures.size(), 100u);
    EXPECT_EQ(keys, 4);
    EXPECT_EQ(texts, 4);
}

// One G.711 A-law byte as the 16-bit sample it stands for.
int16_t FromALaw(uint8_t code) {
    // Undoes the XOR with 0x55. Bits 4 to 6 are then the exponent and the low four bits the
    // mantissa, and the added 8 puts the value at the middle of its step. For example, 0xD5
    // becomes 0x80: exponent 0 and magnitude 8, and the set top bit makes it +8.
    code ^= 0x55;
    const int exponent = (code >> 4) & 7;
    int magnitude = ((code & 15) << 4) + 8;
    if (exponent > 0)
        magnitude = (magnitude + 256) << (exponent - 1);
    return static_cast<int16_t>(code & 0x80 ? magnitude : -magnitude);
}

// The sound of a channel file of a cedar tree in A-law, as its plug-in reads it.
std::vector<int16_t> CedarSound(LoadedPlugin& plugin, const std::string& path, int channel) {
    std::vector<int16_t> sound;
    AVFILE_HANDLE h = nullptr;
    EXPECT_EQ(plugin.AVFILE_FEOpenFile(path.c_str(), channel, nullptr, 0, 1, &h), 0) << path;
    // When the open fails, the EXPECT above records it and an empty sound is returned, which the
    // caller's size check also fails.
    if (!h)
        return sound;
    for (int guard = 0; guard < 10000; ++guard) {
        AVFrameRecord frame{}, request{};
        if (plugin.AVFILE_FEReadFrame(h, &frame, &request) != 0)
            break;
        if (frame.type != AVFRAME_AUDIO)
            continue;
        const auto* bytes = static_cast<const uint8_t*>(frame.data);
        for (uint32_t i = 0; i < frame.length; ++i)
            sound.push_back(FromALaw(bytes[i]));
    }
    plugin.AVFILE_FECloseFile(h);
    return sound;
}

// With --channel-tones every channel file sounds its own tone, channel n at 300 + 200 n Hz;
// without it every one sounds 440 Hz.
TEST(MkrecCedar, ChannelTonesGiveEachChannelItsOwnSound) {
    if (!PluginBuilt("cedar"))
        GTEST_SKIP() << "libsorvat_cedar is not built";
    LoadedPlugin plugin;
    ASSERT_TRUE(plugin.Load("cedar")) << plugin.error();
    // The candidates are the four channel tones for channels 0 to 3 and the common 440 Hz, so
    // StrongestTone chooses among exactly the tones either mode can produce.
    const std::vector<double> candidates{300, 440, 500, 700, 900};
    for (const bool apart : {false, true}) {
        SCOPED_TRACE(apart ? "--channel-tones" : "one tone");
        TempDir dir;
        // --verbose makes Run print each written path on a line of its own; the lines that begin
        // with the card folder are those paths.
        std::vector<std::string> args{"--format",     "cedar", "--out",    dir.file("card"),
                                      "--days",       "1",     "--alarms", "0",
                                      "--recordings", "1",     "--length", "2",
                                      "--channels",   "4",     "--audio",  "g711a",
                                      "--verbose"};
        if (apart)
            args.push_back("--channel-tones");
        std::ostringstream out, err;
        ASSERT_EQ(MkrecCommand::Run(args, out, err), 0) << err.str();
        std::vector<std::string> files;
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(dir.file("card"), 0) == 0)
                files.push_back(line);
        }
        // Four channels of one recording give four files, one per channel.
        ASSERT_EQ(files.size(), 4u) << out.str();
        for (int channel = 0; channel < 4; ++channel) {
            // The printed paths are taken to be in channel order, with file n holding channel n.
            const std::vector<int16_t> sound = CedarSound(plugin, files[size_t(channel)], channel);
            // Two seconds at 8000 samples a second would be 16000 A-law bytes; at least 15000 must
            // come back.
            EXPECT_GE(sound.size(), 15000u) << files[size_t(channel)];
            double share = 0;
            EXPECT_EQ(testsupport::StrongestTone(sound, 8000, candidates, &share),
                      apart ? 300.0 + 200.0 * channel : 440.0)
                << "channel " << channel;
            EXPECT_GT(share, 0.95) << "channel " << channel;
        }
    }
}

// --list-formats and --help name each format with its audio codings (the default marked),
// its video codings and how its files are named.
TEST(MkrecCommand, ListsEachFormatsCodingsAndNames) {
    std::ostringstream list, help, err;
    // The --help text must contain the whole --list-formats text, and the list must begin with
    // aspen's entry.
    ASSERT_EQ(MkrecCommand::Run({"--list-formats"}, list, err), 0);
    ASSERT_EQ(MkrecCommand::Run({"--help"}, help, err), 0);
    EXPECT_NE(help.str().find(list.str()), std::string::npos) << help.str();
    EXPECT_EQ(list.str().rfind("aspen  ", 0), 0u) << list.str();
    FormatRegistry registry;
    RegisterAllRecorderFormats(registry);
    // The registry is filled the same way mkrec fills it, so each registered name must appear in
    // the printed list.
    ASSERT_GE(registry.Names().size(), 7u);
    for (const std::string& name : registry.Names()) {
        const RecorderFormat* f = registry.Find(name);
        const std::string text = list.str();
        // A format's entry is found either after a newline or at the very start of the text.
        const size_t at = text.find("\n" + name + "  ");
        ASSERT_TRUE(at != std::string::npos || text.rfind(name + "  ", 0) == 0) << name;
        // The entry runs from the format's name to the end of the text, so the finds below search
        // from there on.
        const std::string entry = text.substr(text.find(name + "  "));
        EXPECT_NE(entry.find("audio: "), std::string::npos) << name;
        EXPECT_NE(entry.find(f->DefaultAudio() + " (default)"), std::string::npos) << name;
        EXPECT_NE(entry.find("video: h264"), std::string::npos) << name;
        EXPECT_NE(entry.find("files: YYYY-MM-DD/"), std::string::npos) << name;
    }
}

// Errors a newcomer meets: each says what is wrong, and none leaves a folder behind.
TEST(MkrecCommand, SaysWhatIsWrongAndLeavesNothingBehind) {
    // A plain file is made first; after every refused run it must be the only entry in the folder.
    TempDir dir;
    testsupport::WriteFileText(dir.file("file"), "x");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {{"--format", "aspen", "--out", dir.file("a"), "--first-day", "2024-02-30"},
         2,
         "2024-02-30: there is no such date"},
        {{"--format", "aspen", "--out", dir.file("a"), "--first-day", "30.02.2024"},
         2,
         "--first-day takes YYYY-MM-DD"},
        {{"--format", "aspen", "--out", dir.file("a"), "--first-day", "1999-12-31"},
         2,
         "first day must be a date from 2000"},
        {{"--format", "aspen", "--out", dir.file("a"), "--stagger", "2"},
         1,
         "cannot start its channels at different times"},
        {{"--format", "cedar", "--out", dir.file("a"), "--stagger", "601"},
         2,
         "--stagger takes 0 to 600"},
        {{"--format", "larch", "--out", dir.file("a"), "--channels", "9"},
         1,
         "channels must be 1 to 8"},
        {{"--format", "larch", "--out", dir.file("a"), "--channel-tones"},
         1,
         "the larch format cannot give its channels tones of their own"},
        {{"--format", "maple", "--out", dir.file("a"), "--audio", "pcm"},
         1,
         "has no audio coding \"pcm\""},
        {{"--format", "aspen", "--out", dir.file("file") + "/inside"},
         1,
         "cannot create " + dir.file("file") + "/inside: " + dir.file("file") + ": " +
             std::strerror(ENOTDIR)},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(MkrecCommand::Run(c.args, out, err), c.code) << c.message;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
    std::vector<DirEntry> entries;
    ListDirectory(dir.path(), "*", &entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "file");
}

// With no options but the format and the folder, every format writes the default tree, and
// its plug-in finds both days and every recording and plays them.
class DefaultTree : public ::testing::TestWithParam<std::string> {};

// Runs each format with only --format and --out, so the default two-day tree is written.
TEST_P(DefaultTree, EveryFormatWritesATreeItsPluginPlays) {
    const std::string format = GetParam();
    // maple-cam trees are read by the maple plug-in.
    const std::string plugin = format == "maple-cam" ? "maple" : format;
    if (!FileExists(LoadedPlugin::ModulePath(plugin)))
        GTEST_SKIP() << "libsorvat_" << plugin << " is not built";
    TempDir dir;
    const std::string root = dir.file("card");
    std::ostringstream out, err;
    ASSERT_EQ(MkrecCommand::Run({"--format", format, "--out", root, "--verbose"}, out, err), 0)
        << err.str();
    EXPECT_EQ(err.str(), "");
    std::set<std::string> written;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(root, 0) == 0)
            written.insert(line);
    }
    // --verbose lines under the root are the paths written; nothing printed on stderr means no
    // warnings.
    ASSERT_FALSE(written.empty());

    LoadedPlugin p;
    ASSERT_TRUE(p.Load(plugin)) << p.error();
    TerminalInfo terminal{};
    AVIOName names{};
    ASSERT_EQ(p.AVFILE_CheckFolder(root.c_str(), nullptr, 0, 0, &terminal, &names), 0);
    testsupport::SearchResults days;
    p.AVFILE_SearchDay(root.c_str(), &days, testsupport::SearchResults::OnDay);
    ASSERT_EQ(days.days.size(), 2u);
    std::set<std::string> listed;
    for (const DayRecord& day : days.days) {
        testsupport::SearchResults found;
        p.AVFILE_SearchFile(day.path, &found, testsupport::SearchResults::OnGroup);
        for (const FileGroupRecord& g : found.groups) {
            for (int i = 0; i < g.count; ++i)
                listed.insert(NormalizeSeparators(g.paths[i]));
            // The group's last channel plays from its first key frame on.
            AVFILE_HANDLE h = nullptr;
            // The group's last channel is opened, and its first three pictures must be frames 0, 1
            // and 2.
            ASSERT_EQ(p.AVFILE_FEOpenFile(g.paths[g.count - 1], g.channels[g.count - 1], nullptr, 0,
                                          1, &h),
                      0)
                << g.paths[g.count - 1];
            ClipDecoder decoder(VideoCodec::H264);
            std::vector<DecodedPicture> pictures;
            // At most 200 frames are read to collect three pictures.
            for (int i = 0; i < 200 && pictures.size() < 3; ++i) {
                AVFrameRecord frame{}, request{};
                if (p.AVFILE_FEReadFrame(h, &frame, &request) != 0)
                    break;
                if (frame.type == AVFRAME_VIDEO_KEY || frame.type == AVFRAME_VIDEO)
                    decoder.Decode(frame.data, frame.length, &pictures);
            }
            p.AVFILE_FECloseFile(h);
            ASSERT_EQ(pictures.size(), 3u) << g.paths[g.count - 1];
            EXPECT_EQ(pictures[0].frameNumber, 0);
            EXPECT_EQ(pictures[2].frameNumber, 2);
        }
    }
    // The plug-in must list exactly the files written, none missing and none extra.
    EXPECT_EQ(listed, written);
}

// The alarms of a day carry the given status codes in turn, from each day's first alarm on, and
// the recorders' container reader reports each code's alarm type in the recording's event
// flags.
TEST(AlarmCodes, TakeTurnsEachDayAndReadBackAsAlarmTypes) {
    // One normal and three alarms a day go N A A A, so the codes run 1, 40, 1 and start again at 1
    // on the second day.
    TreeSpec spec;
    spec.days = 2;
    spec.normalPerDay = 1;
    spec.alarmPerDay = 3;
    spec.alarmCodes = {1, 40};
    std::vector<int> codes;
    for (const RecordingPlan& p : RecorderTree::Plan(spec))
        codes.push_back(p.alarm ? p.alarmCode : 0);
    EXPECT_EQ(codes, (std::vector<int>{0, 1, 40, 1, 0, 1, 40, 1}));

    if (!PluginBuilt("larch_birch"))
        GTEST_SKIP() << "libsorvat_larch_birch is not built";
    TempDir dir;
    std::ostringstream out, err;
    // With one normal and two alarms the groups go N A A, so the alarms carry codes 1 and 40 in
    // turn.
    ASSERT_EQ(MkrecCommand::Run({"--format", "larch_birch", "--out", dir.file("tree"), "--days",
                                 "1", "--recordings", "1", "--alarms", "2", "--length", "2",
                                 "--alarm-length", "2", "--channels", "1", "--alarm-codes",
                                 "1,40"},
                                out, err),
              0)
        << err.str();
    LoadedPlugin plugin;
    ASSERT_TRUE(plugin.Load("larch_birch")) << plugin.error();
    const std::string root = dir.file("tree") + "/";
    TerminalInfo terminal{};
    AVIOName names{};
    ASSERT_EQ(plugin.AVFILE_CheckFolder(root.c_str(), nullptr, 0, 0, &terminal, &names), 0);
    testsupport::SearchResults days;
    plugin.AVFILE_SearchDay(root.c_str(), &days, testsupport::SearchResults::OnDay);
    ASSERT_EQ(days.days.size(), 1u);
    testsupport::SearchResults found;
    plugin.AVFILE_SearchFile(days.days[0].path, &found, testsupport::SearchResults::OnGroup);
    std::vector<int> flags;
    for (const FileGroupRecord& g : found.groups)
        flags.push_back(g.eventFlag);
    // Code 1 is the alarm type of bit 1, codes 40 to 42 that of bit 2.
    EXPECT_EQ(flags, (std::vector<int>{0, 0x2, 0x4}));
}

// One DefaultTree case per format; CaseName turns each format name into the test's name, since
// maple-cam contains a hyphen.
INSTANTIATE_TEST_SUITE_P(Formats, DefaultTree,
                         ::testing::Values("aspen", "cedar", "larch", "larch_birch", "maple",
                                           "maple-cam", "mp4"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return testsupport::CaseName(info.param);
                         });

}  // namespace
