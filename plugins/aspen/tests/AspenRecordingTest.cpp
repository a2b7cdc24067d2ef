// The plug-in on recordings made by the test recording writer: real H.264 video, audio
// and text chunks along a route, closed files and files left unclosed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AspenWriter.h"
#include "ClipDecoder.h"
#include "ClipEncoder.h"
#include "FileUtil.h"
#include "GpsRoute.h"
#include "LoadedPlugin.h"
#include "PathUtil.h"
#include "TestSupport.h"

namespace {

using testsupport::LoadedPlugin;
using testsupport::TempDir;

// Holds each read frame's type, time and a copy of its bytes, so the checks can run after the
// reading loop has ended.
struct Delivered {
    int type;
    uint64_t time;
    std::vector<uint8_t> data;
};

class AspenRecordingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(s_plugin.Load("aspen")) << s_plugin.error(); }
    static void TearDownTestSuite() { s_plugin.Unload(); }

    // Builds a clip of the given length along the fixture's route. EXPECT is used because gtest's
    // ASSERT macros only work in functions returning void, so callers check rec.video themselves.
    AspenRecording Recording(bool closed, int seconds = 3) {
        ClipSpec spec;
        spec.Duration(seconds * 1000);
        std::string error;
        AspenRecording rec;
        rec.video = ClipEncoder::Get(spec, &error);
        EXPECT_TRUE(rec.video) << error;
        rec.route = &m_route;
        rec.closed = closed;
        return rec;
    }
    std::string Write(const AspenRecording& rec, const std::string& name) {
        std::string path = dir.file(name);
        std::string error;
        EXPECT_TRUE(AspenWriter::Write(path, rec, nullptr, &error)) << error;
        return path;
    }
    AVFILE_HANDLE Open(const std::string& path) {
        AVFILE_HANDLE h = nullptr;
        // A failed open is recorded as a test failure and gives a null handle.
        EXPECT_EQ(s_plugin.AVFILE_FEOpenFile(path.c_str(), 0, nullptr, 0, 1, &h), 0);
        return h;
    }
    static std::vector<Delivered> ReadAll(AVFILE_HANDLE h) {
        std::vector<Delivered> frames;
        // Capped at 100000 reads, so a reader that never reports the end fails the test instead of
        // hanging it.
        for (int i = 0; i < 100000; ++i) {
            AVFrameRecord out{}, req{};
            // Each read asks for AVFRAME_REQ_SOUND, and the tests expect audio frames among the
            // results.
            req.type = AVFRAME_REQ_SOUND;
            if (s_plugin.AVFILE_FEReadFrame(h, &out, &req) != 0)
                break;
            frames.push_back({out.type, out.time, {out.data, out.data + out.length}});
        }
        return frames;
    }

    static LoadedPlugin s_plugin;
    // The route supplies the GPS fixes and G-sensor samples that the read-back information blocks
    // are compared with.
    GpsRoute m_route{RouteSpec{}};
    TempDir dir;
};
LoadedPlugin AspenRecordingTest::s_plugin;

TEST_F(AspenRecordingTest, EveryVideoFrameDecodesInTimeOrder) {
    // Runs once on a closed file and once on a file left unclosed, and both must pass the same
    // checks.
    for (bool closed : {true, false}) {
        AspenRecording rec = Recording(closed);
        ASSERT_TRUE(rec.video);
        std::string path = Write(rec, closed ? "closed.avi" : "unclosed.avi");
        // The digest taken before opening is compared after closing, so reading must leave the
        // file unchanged.
        uint64_t digest = testsupport::FileDigest(path);
        AVFILE_HANDLE h = Open(path);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(s_plugin.AVFILE_FESeekBegin(h), 0);
        std::vector<Delivered> frames = ReadAll(h);

        ClipDecoder decoder(VideoCodec::H264);
        ASSERT_TRUE(decoder.ok()) << decoder.error();
        std::vector<DecodedPicture> pictures;
        int videoFrames = 0, keyFrames = 0, audioFrames = 0, infoFrames = 0;
        uint64_t lastVideoTime = 0;
        for (const Delivered& f : frames) {
            if (f.type == AVFRAME_VIDEO_KEY || f.type == AVFRAME_VIDEO) {
                if (videoFrames > 0) {
                    EXPECT_GT(f.time, lastVideoTime);
                }
                // Times are in microseconds at 25 frames a second: frame i is at i × 40000, so
                // frame 25 is at 1000000.
                EXPECT_EQ(f.time, static_cast<uint64_t>(videoFrames) * 40000);
                // A frame's key flag must match the encoder's unit of the same index.
                EXPECT_EQ(f.type == AVFRAME_VIDEO_KEY, rec.video->units[videoFrames].key)
                    << "frame " << videoFrames;
                lastVideoTime = f.time;
                keyFrames += f.type == AVFRAME_VIDEO_KEY;
                ++videoFrames;
                EXPECT_TRUE(decoder.Decode(f.data.data(), f.data.size(), &pictures))
                    << decoder.error();
            } else if (f.type == AVFRAME_AUDIO) {
                ++audioFrames;
            } else if (f.type == AVFRAME_INFO) {
                ++infoFrames;
            }
        }
        // Flush collects any pictures still held in the decoder before the count is compared.
        decoder.Flush(&pictures);
        const int expected = rec.FrameCount();
        EXPECT_EQ(videoFrames, expected) << (closed ? "closed" : "unclosed");
        EXPECT_EQ(keyFrames, rec.video->KeyFrameCount());
        ASSERT_EQ(static_cast<int>(pictures.size()), expected);
        for (int i = 0; i < expected; ++i) {
            // Pictures must come out in frame order and uncorrupted, which fails if a frame was
            // lost or reordered.
            EXPECT_EQ(pictures[i].frameNumber, i);
            EXPECT_FALSE(pictures[i].corrupt);
        }
        EXPECT_GT(audioFrames, 0);
        EXPECT_EQ(infoFrames, 3);  // one fix a second
        EXPECT_EQ(s_plugin.AVFILE_FECloseFile(h), 0);
        EXPECT_EQ(testsupport::FileDigest(path), digest);
    }
}

TEST_F(AspenRecordingTest, FileInformationAudioFormatAndInformationBlocks) {
    AspenRecording rec = Recording(true);
    std::string path = Write(rec, "info.avi");
    AVFILE_HANDLE h = Open(path);
    ASSERT_NE(h, nullptr);
    PlayInfo info{};
    ASSERT_EQ(s_plugin.AVFILE_FEGetFileInfo(h, &info), 0);
    EXPECT_EQ(info.start.wYear, rec.start.wYear);
    EXPECT_EQ(info.start.wMonth, rec.start.wMonth);
    EXPECT_EQ(info.start.wDay, rec.start.wDay);
    EXPECT_EQ(info.start.wHour, rec.start.wHour);
    EXPECT_EQ(info.start.wMinute, rec.start.wMinute);
    EXPECT_EQ(info.start.wSecond, rec.start.wSecond);
    EXPECT_EQ(info.durationMs, 3000);
    EXPECT_EQ(info.frameRate, 25);
    AVWaveFormat wf{};
    int frameBytes = 0, type = 0, sub = 0;
    ASSERT_EQ(s_plugin.AVFILE_FEGetWaveFormat(h, &wf, &frameBytes, &type, &sub), 0);
    EXPECT_EQ(type, AVAUDIO_PCM);
    EXPECT_EQ(wf.samplesPerSec, 8000u);
    EXPECT_EQ(wf.bitsPerSample, 16);

    // Counts the information frames and matches each to the route fix of the same index.
    size_t fix = 0;
    for (const Delivered& f : ReadAll(h)) {
        if (f.type != AVFRAME_INFO)
            continue;
        // Checked before the copy, this size makes sure the block holds a GPS part and ten
        // G-sensor entries.
        ASSERT_GE(f.data.size(), 4u + sizeof(GpsInfo) + 10 * sizeof(GSensorInfo));
        FrameInfoBlock block{};
        std::memcpy(&block, f.data.data(), f.data.size());
        EXPECT_EQ(block.flags, FRAMEINFO_GPS | FRAMEINFO_GSENSOR);
        GpsInfo gps;
        std::memcpy(&gps, block.parts, sizeof(gps));
        ASSERT_LT(fix, m_route.fixes().size());
        const GpsFix& want = m_route.fixes()[fix];
        EXPECT_EQ(gps.valid, 1);
        EXPECT_NEAR(gps.latitude, want.latitude, 1e-4);
        EXPECT_NEAR(gps.longitude, want.longitude, 1e-4);
        // Speed is stored in hundredths of km/h, hence the division by 100.
        EXPECT_NEAR(gps.speed / 100.0, want.speedKmh, 0.5);
        GSensorInfo first;
        std::memcpy(&first, block.parts + sizeof(GpsInfo), sizeof(first));
        EXPECT_EQ(first.divisor, 1024);
        // The expected value is the route's first sample scaled by the same divisor of 1024 that
        // the block reports.
        EXPECT_EQ(first.x, GSensorSample::Scaled(m_route.GSensorOfFix(fix)[0].x, 1024));
        ++fix;
    }
    EXPECT_EQ(fix, 3u);
    s_plugin.AVFILE_FECloseFile(h);
}

TEST_F(AspenRecordingTest, SeeksAndKeyFrameStepsOnARealRecording) {
    for (bool closed : {true, false}) {
        // A four-second recording. The steps below show key frames at 0, 1, 2 and 3 seconds.
        AspenRecording rec = Recording(closed, 4);
        std::string path = Write(rec, closed ? "steps.avi" : "steps-unclosed.avi");
        AVFILE_HANDLE h = Open(path);
        ASSERT_NE(h, nullptr);
        AVFrameRecord out{}, req{};
        // A seek into the middle shows the key frame before it, and play goes on from there.
        ASSERT_EQ(s_plugin.AVFILE_FESeekIFrame(h, 2500000, 0), 0);
        ASSERT_EQ(s_plugin.AVFILE_FEReadFrame(h, &out, &req), 0);
        EXPECT_EQ(out.type, AVFRAME_VIDEO_KEY);
        EXPECT_EQ(out.time, 2000000u);
        // Stepping later, then back to the start.
        std::vector<uint64_t> later, earlier;
        while (s_plugin.AVFILE_FEBackwardIFrame(h, &out, &req) == 0)
            later.push_back(out.time);
        while (s_plugin.AVFILE_FEForwardIFrame(h, &out, &req) == 0)
            earlier.push_back(out.time);
        // From 2 s, BackwardIFrame is expected to give only the key frame at 3 s and then fail.
        // ForwardIFrame then walks through 2, 1 and 0 s.
        EXPECT_EQ(later, (std::vector<uint64_t>{3000000}));
        EXPECT_EQ(earlier, (std::vector<uint64_t>{2000000, 1000000, 0}));
        s_plugin.AVFILE_FECloseFile(h);
    }
}

void CollectDay(DayRecord* day, void* user) {
    static_cast<std::vector<DayRecord>*>(user)->push_back(*day);
}
void CollectGroup(FileGroupRecord* group, void* user) {
    static_cast<std::vector<FileGroupRecord>*>(user)->push_back(*group);
}

// A recorder card as the AVI-family recorders write it: day folders, one file per channel,
// alarm recordings in the day's "alarm" folder.
TEST_F(AspenRecordingTest, SearchOverARecorderTree) {
    // Eight files: two days, each with plain and alarm recordings on two channels. Day 2, alarm,
    // channel 2 gives "2024-05-02/alarm/CH02_20240502_090000.avi".
    struct Written {
        std::string path;
        SYSTEMTIME start;
    };
    std::vector<Written> written;
    for (int day : {2, 3}) {
        for (int alarm : {0, 1}) {
            for (int channel = 1; channel <= 2; ++channel) {
                AspenRecording rec = Recording(true, 1);
                // Alarm recordings start an hour later, at 9:00 instead of 8:00, so the start hour
                // read back tells them apart.
                rec.start = SYSTEMTIME{
                    2024, 5, 0, static_cast<uint16_t>(day), static_cast<uint16_t>(8 + alarm),
                    0,    0, 0};
                rec.alarm = alarm;
                rec.channel = channel - 1;
                char rel[96];
                std::snprintf(rel, sizeof rel, "2024-05-%02d/%sCH%02d_202405%02d_%02d0000.avi", day,
                              alarm ? "alarm/" : "", channel, day, 8 + alarm);
                // Creates the day folder, plus its alarm folder for alarm files, before the file
                // is written into it.
                ASSERT_TRUE(CreateFolderPath(PathFolder(dir.file(rel))));
                written.push_back({Write(rec, rel), rec.start});
            }
        }
    }
    const LoadedPlugin& p = s_plugin;
    TerminalInfo term{};
    AVIOName io{};
    EXPECT_EQ(p.AVFILE_CheckFolder(dir.path().c_str(), nullptr, 0, 0, &term, &io), 0);

    std::vector<DayRecord> days;
    EXPECT_EQ(p.AVFILE_SearchDay(dir.path().c_str(), &days, CollectDay), 0);
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].day, 2);
    EXPECT_EQ(days[1].day, 3);

    std::vector<FileGroupRecord> groups;
    // Each day is searched on its own. The alarm subfolders must be included to give all eight
    // groups.
    for (const DayRecord& d : days)
        p.AVFILE_SearchFile(d.path, &groups, CollectGroup);
    ASSERT_EQ(groups.size(), written.size());
    for (const FileGroupRecord& g : groups) {
        // Each group is matched to a written file by its first path, so an unknown path fails.
        auto it = std::find_if(written.begin(), written.end(),
                               [&](const Written& w) { return w.path == g.paths[0]; });
        ASSERT_NE(it, written.end()) << g.paths[0];
        EXPECT_EQ(g.count, 1);
        // The channel is 0 even for files written as channel index 1.
        EXPECT_EQ(g.channels[0], 0);
        EXPECT_EQ(g.eventFlag, 0);  // the AVI family marks no recording as an event
        EXPECT_EQ(g.durationMs, 1000);
        EXPECT_EQ(g.start.wDay, it->start.wDay);
        EXPECT_EQ(g.start.wHour, it->start.wHour);
    }
}

}  // namespace

namespace {

// Every read, step and seek a player makes, bounded; false when a loop never ends.
bool ExerciseThroughExports(const LoadedPlugin& p, const std::string& path) {
    AVFILE_HANDLE h = nullptr;
    // A refused open counts as success only when it leaves the handle null.
    if (p.AVFILE_FEOpenFile(path.c_str(), 0, nullptr, 0, 0, &h) != 0)
        return h == nullptr;
    const int kBound = 20000;
    AVFrameRecord out{}, req{};
    int n = 0;
    bool ended = true;
    p.AVFILE_FESeekBegin(h);
    for (n = 0; n < kBound && p.AVFILE_FEReadFrame(h, &out, &req) == 0; ++n) {
    }
    // A loop that reached the bound never saw an end, which makes the whole run fail. The
    // remaining loops still run.
    ended = ended && n < kBound;
    for (n = 0; n < kBound && p.AVFILE_FEBackwardIFrame(h, &out, &req) == 0; ++n) {
    }
    ended = ended && n < kBound;
    for (n = 0; n < kBound && p.AVFILE_FEForwardIFrame(h, &out, &req) == 0; ++n) {
    }
    ended = ended && n < kBound;
    // Seeks to 500000 microseconds, half a second, whatever state the steps left, then reads on to
    // the end.
    p.AVFILE_FESeekIFrame(h, 500000, 0);
    for (n = 0; n < kBound && p.AVFILE_FEReadFrame(h, &out, &req) == 0; ++n) {
    }
    ended = ended && n < kBound;
    // The handle is closed in every case, so a loop failure never leaves it open.
    return p.AVFILE_FECloseFile(h) == 0 && ended;
}

TEST_F(AspenRecordingTest, DamagedRecordingsFailCleanlyAndStayUnchanged) {
    int variants = 0;
    for (bool closed : {true, false}) {
        AspenRecording rec = Recording(closed, 1);
        std::vector<uint8_t> good;
        AspenFileMap map;
        std::string error;
        // Builds the good file in memory, together with a map of its section boundaries and its
        // fields.
        ASSERT_TRUE(AspenWriter::Build(rec, &good, &map, &error)) << error;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged;
        for (const AspenFileMap::Boundary& b : map.boundaries) {
            // Each boundary inside the file gives a copy cut off there. A boundary at the end
            // would just give the whole file.
            if (b.offset < good.size())
                damaged.push_back({"cut at " + b.name,
                                   std::vector<uint8_t>(good.begin(), good.begin() + b.offset)});
        }
        for (const AspenFileMap::Field& f : map.fields) {
            // Only four-byte fields that lie wholly inside the file are overwritten.
            if (f.width != 4 || f.offset + 4 > good.size())
                continue;
            for (uint32_t value : {0u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
                std::vector<uint8_t> bad = good;
                // Bytes are stored lowest first, so 0x7FFFFFFF becomes FF FF FF 7F.
                for (int i = 0; i < 4; ++i)
                    bad[f.offset + i] = static_cast<uint8_t>(value >> (8 * i));
                damaged.push_back({f.name + " = " + std::to_string(value), bad});
            }
        }
        std::string path = dir.file("damaged.avi");
        for (const auto& [what, bytes] : damaged) {
            ASSERT_TRUE(testsupport::WriteFileBytes(path, bytes));
            uint64_t before = testsupport::FileDigest(path);
            EXPECT_TRUE(ExerciseThroughExports(s_plugin, path))
                << (closed ? "closed, " : "unclosed, ") << what;
            // The digest taken before the run must match after it, so reading a damaged file must
            // not change it.
            EXPECT_EQ(testsupport::FileDigest(path), before) << what;
            ++variants;
        }
    }
    // More than 100 variants shows the map yielded cuts and fields at all, not only that none
    // failed.
    EXPECT_GT(variants, 100);
}

}  // namespace
