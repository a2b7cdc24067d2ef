// The ".h264" search: grouping of channel files into moments (dates from the headers, times
// from the names), and searches over recorder trees written by mkrec's maple formats.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "FileMaple.h"
#include "FileSearchMaple.h"
#include "FormatRegistry.h"
#include "MapleRecorderFormat.h"
#include "MapleTestUtil.h"
#include "PathUtil.h"
#include "RecorderTree.h"

namespace {

using mapletest::Val;

using namespace maplerec;
using testsupport::TempDir;

// Collects every group ExportSearchFile reports for a folder; the vector goes in as the user
// pointer and the callback copies each record into it.
std::vector<FileGroupRecord> Groups(CFileSearchMaple* search, const std::string& folder) {
    std::vector<FileGroupRecord> groups;
    search->ExportSearchFile(folder.c_str(), &groups, [](FileGroupRecord* g, void* user) {
        static_cast<std::vector<FileGroupRecord>*>(user)->push_back(*g);
    });
    return groups;
}

class FileSearchMapleTest : public ::testing::Test {
protected:
    // A short recording of `channel` that started at `start`, named by its time of day.
    std::string Add(int channel, const SYSTEMTIME& start, int sequence = 1, bool event = false) {
        MapleRecordingPlan plan = PlanForModel(Model::Recorder);
        plan.header.start = start;
        plan.channel = channel;
        plan.frames = 5;
        plan.audio = "none";
        // The search takes the time of day from this name and the date from the file's header.
        const std::string path =
            dir.file(MapleFileName(Model::Recorder, channel, start, sequence, event));
        mapletest::Write(path, plan);
        return path;
    }

    CFileSearchMaple search;
    TempDir dir;
};

// GetFileTime returns 1 and joins the header's date with the name's time; it returns 0 for a named
// file of 100 zero bytes and for one that does not exist.
TEST_F(FileSearchMapleTest, FileTimeIsTheHeaderDateWithTheNameTime) {
    const std::string path = Add(1, SYSTEMTIME{2030, 2, 0, 28, 14, 8, 30, 0});
    SYSTEMTIME t{};
    ASSERT_EQ(search.GetFileTime(path.c_str(), &t), 1);
    EXPECT_EQ(t.wYear, 2030);
    EXPECT_EQ(t.wMonth, 2);
    EXPECT_EQ(t.wDay, 28);
    EXPECT_EQ(t.wHour, 14);
    EXPECT_EQ(t.wMinute, 8);
    EXPECT_EQ(t.wSecond, 30);

    // A name without a readable recording behind it gives no time.
    const std::string empty = dir.file("RDR-01-140830-000009-000a00.h264");
    ASSERT_TRUE(testsupport::WriteFileBytes(empty, std::vector<uint8_t>(100, 0)));
    EXPECT_EQ(search.GetFileTime(empty.c_str(), &t), 0);
    EXPECT_EQ(search.GetFileTime(dir.file("RDR-01-140830-000008-000a00.h264").c_str(), &t), 0);
}

struct MomentCase {
    const char* name;
    SYSTEMTIME second;  // channel 2's start; channel 1 starts 2024-05-04 14:08:30
    size_t groups;
};

void PrintTo(const MomentCase& c, std::ostream* os) {
    *os << c.name;
}

class FileSearchMapleMoments : public FileSearchMapleTest,
                               public ::testing::WithParamInterface<MomentCase> {};

// Channels 0 and 1 with sequences 1 and 2; when they make one group, it lists channel 0 then
// channel 1.
TEST_P(FileSearchMapleMoments, ChannelsOfOneMomentAreGrouped) {
    const MomentCase c = GetParam();
    Add(0, SYSTEMTIME{2024, 5, 0, 4, 14, 8, 30, 0}, 1);
    Add(1, c.second, 2);
    const std::vector<FileGroupRecord> groups = Groups(&search, dir.path());
    ASSERT_EQ(groups.size(), c.groups);
    if (c.groups == 1) {
        EXPECT_EQ(Val(groups[0].count), 2);
        EXPECT_EQ(Val(groups[0].channels[0]), 0);
        EXPECT_EQ(Val(groups[0].channels[1]), 1);
    }
}

// Starts 9 or 10 seconds apart, in either direction, still group; 11 seconds splits them, as does
// the same time on another day or year.
INSTANTIATE_TEST_SUITE_P(
    Table, FileSearchMapleMoments,
    ::testing::Values(MomentCase{"sameSecond", {2024, 5, 0, 4, 14, 8, 30, 0}, 1},
                      MomentCase{"nineSecondsApart", {2024, 5, 0, 4, 14, 8, 39, 0}, 1},
                      MomentCase{"tenSecondsApart", {2024, 5, 0, 4, 14, 8, 20, 0}, 1},
                      MomentCase{"elevenSecondsApart", {2024, 5, 0, 4, 14, 8, 41, 0}, 2},
                      MomentCase{"sameTimeNextDay", {2024, 5, 0, 5, 14, 8, 30, 0}, 2},
                      MomentCase{"sameTimeOtherYear", {2025, 5, 0, 4, 14, 8, 30, 0}, 2}),
    [](const ::testing::TestParamInfo<MomentCase>& info) { return std::string(info.param.name); });

// 23:59:58 and 00:00:03 the next day are 5 seconds apart, so grouping compares full date and time,
// not time of day alone.
TEST_F(FileSearchMapleTest, AMomentAcrossMidnightIsOneGroup) {
    Add(0, SYSTEMTIME{2024, 5, 0, 4, 23, 59, 58, 0}, 1);
    Add(1, SYSTEMTIME{2024, 5, 0, 5, 0, 0, 3, 0}, 2);
    EXPECT_EQ(Groups(&search, dir.path()).size(), 1u);
}

// Nine channels at one moment: the first group fills at eight and channel 8 starts a second group.
TEST_F(FileSearchMapleTest, AGroupHoldsEightChannelsAtMost) {
    const SYSTEMTIME start{2024, 5, 0, 4, 9, 0, 0, 0};
    for (int channel = 0; channel < 9; ++channel)
        Add(channel, start, channel);
    const std::vector<FileGroupRecord> groups = Groups(&search, dir.path());
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(Val(groups[0].count), 8);
    EXPECT_EQ(Val(groups[1].count), 1);
    EXPECT_EQ(Val(groups[1].channels[0]), 8);
}

// Five frames 40 ms apart give durationMs 4 * 40 = 160; event files set eventFlag 1, and paths[0]
// holds channel 0's file.
TEST_F(FileSearchMapleTest, GroupRecordsCarryTheRecordingsStartDurationAndEvent) {
    const SYSTEMTIME start{2024, 5, 0, 4, 9, 30, 0, 0};
    Add(0, start, 1, true);
    Add(1, start, 2, true);
    const std::vector<FileGroupRecord> groups = Groups(&search, dir.path());
    ASSERT_EQ(groups.size(), 1u);
    const FileGroupRecord& g = groups[0];
    EXPECT_EQ(Val(g.start.wYear), 2024);
    EXPECT_EQ(Val(g.start.wDay), 4);
    EXPECT_EQ(Val(g.start.wHour), 9);
    EXPECT_EQ(Val(g.start.wMinute), 30);
    EXPECT_EQ(Val(g.durationMs), 4 * 40);
    EXPECT_EQ(Val(g.eventFlag), 1);
    EXPECT_EQ(Val(g.ioName.count), 4);
    EXPECT_EQ(PathFileName(g.paths[0]), MapleFileName(Model::Recorder, 0, start, 1, true));
}

// Check returns an empty string for a writable plan and a reason otherwise: "maple" rejects pcm
// audio but takes g726, and "maple-cam" rejects nine channels.
TEST(MapleRecorderTrees, BothFormatsAreRegisteredWithMkrec) {
    FormatRegistry registry;
    RegisterAllRecorderFormats(registry);
    ASSERT_NE(registry.Find("maple"), nullptr);
    ASSERT_NE(registry.Find("maple-cam"), nullptr);
    RecordingPlan plan;
    plan.audio = "pcm";
    EXPECT_NE(registry.Find("maple")->Check(plan), "");
    plan.audio = "g726";
    EXPECT_EQ(registry.Find("maple")->Check(plan), "");
    plan.channels = 9;
    EXPECT_NE(registry.Find("maple-cam")->Check(plan), "");
}

// Each plan the formats refuse, with a word of the reason; the year and the route are the
// formats' own checks (the writer follows the route also without GPS).
TEST(MapleRecorderTrees, BothFormatsRefuseWhatTheirWriterCannotWrite) {
    struct Bad {
        const char* name;
        void (*change)(RecordingPlan*);
        const char* why;
    };
    const Bad bad[] = {
        {"Hevc", [](RecordingPlan* p) { p->codec = VideoCodec::HEVC; }, "H.264"},
        {"NineChannels", [](RecordingPlan* p) { p->channels = 9; }, "channels"},
        {"NoFrame", [](RecordingPlan* p) { p->durationMs = 10; }, "shorter than one frame"},
        {"Pcm", [](RecordingPlan* p) { p->audio = "pcm"; }, "no audio coding"},
        {"Year1999", [](RecordingPlan* p) { p->start.wYear = 1999; }, "2000 to 2255"},
        {"Year2256", [](RecordingPlan* p) { p->start.wYear = 2256; }, "2000 to 2255"},
        {"RouteWithoutGps",
         [](RecordingPlan* p) {
             p->gps = false;
             p->route = "moon";
         },
         "no route"},
        {"OddSize", [](RecordingPlan* p) { p->width = 351; }, "picture size"},
    };
    // Both models must accept the default plan with g726 audio, then refuse each changed plan with
    // a reason containing the given word.
    for (Model model : {Model::Recorder, Model::Camera}) {
        const MapleRecorderFormat format(model);
        RecordingPlan good;
        good.audio = "g726";
        EXPECT_EQ(format.Check(good), "") << format.Name();
        for (const Bad& c : bad) {
            RecordingPlan p = good;
            c.change(&p);
            const std::string why = format.Check(p);
            EXPECT_NE(why.find(c.why), std::string::npos)
                << format.Name() << " " << c.name << ": " << why;
            TempDir dir;
            std::vector<std::string> files;
            std::string error;
            // Write must fail with exactly the reason Check gives and list no files.
            EXPECT_FALSE(format.Write(dir.path(), p, &files, &error)) << c.name;
            EXPECT_EQ(error, why) << c.name;
            EXPECT_TRUE(files.empty()) << c.name;
        }
    }
}

// 2 days, 3 channels and 2 normal plus 1 alarm recording per day give 2 * 3 * 3 = 18 files;
// ExportCheckFolder returns 0 with text1 set by model, and ExportSearchDay finds both days, each
// with three groups of three channels.
TEST(MapleRecorderTrees, DaysGroupsAndFolderChecksOverAWrittenTree) {
    for (Model model : {Model::Recorder, Model::Camera}) {
        TempDir dir;
        const MapleRecorderFormat format(model);
        TreeSpec spec;
        spec.format = format.Name();
        spec.days = 2;
        spec.channels = 3;
        spec.normalPerDay = 2;
        spec.alarmPerDay = 1;
        spec.lengthS = 2;
        spec.alarmLengthS = 1;
        spec.width = 176;
        spec.height = 144;
        spec.audio = "g726";
        spec.route = "south-west";
        std::vector<std::string> files;
        std::string error;
        ASSERT_TRUE(RecorderTree::Write(format, dir.path(), spec, &files, &error)) << error;
        ASSERT_EQ(files.size(), 2u * 3 * 3);

        CFileSearchMaple search;
        TerminalInfo terminal{};
        AVIOName names{};
        EXPECT_EQ(search.ExportCheckFolder(dir.path().c_str(), nullptr, 0, 0, &terminal, &names),
                  0);
        EXPECT_STREQ(terminal.text1, model == Model::Camera ? "CAM-0058" : "RDR-7731");
        EXPECT_EQ(Val(names.count), 4);

        std::vector<DayRecord> days;
        search.ExportSearchDay(dir.path().c_str(), &days, [](DayRecord* d, void* user) {
            static_cast<std::vector<DayRecord>*>(user)->push_back(*d);
        });
        ASSERT_EQ(days.size(), 2u);
        for (const DayRecord& day : days) {
            const std::vector<FileGroupRecord> groups = Groups(&search, day.path);
            ASSERT_EQ(groups.size(), 3u) << day.path;
            int events = 0;
            for (const FileGroupRecord& g : groups) {
                EXPECT_EQ(Val(g.count), 3);
                EXPECT_EQ(Val(g.start.wYear), Val(day.year));
                EXPECT_EQ(Val(g.start.wMonth), Val(day.month));
                EXPECT_EQ(Val(g.start.wDay), Val(day.day));
                // A group lasts its length less one 40 ms frame gap: 2000 - 40 for a normal
                // recording, 1000 - 40 for an alarm.
                EXPECT_EQ(Val(g.durationMs), (Val(g.eventFlag) ? 1000 : 2000) - 40);
                events += g.eventFlag;
            }
            // Exactly one alarm group per day, matching alarmPerDay = 1.
            EXPECT_EQ(events, 1);
        }
    }
}

}  // namespace
