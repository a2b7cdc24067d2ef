/*
 * Tests CFileSearchRec against file names and against recordings built on disk. It checks which
 * names it accepts, what it reads from a name (start time, channel, event mark), which channels a
 * file's key frames carry, and what the day, file group and folder exports report. Each test
 * writes its own recordings into a TempDir with BirchWriter, WriteBirchRecording or RecorderTree,
 * then reads them back through one CFileSearchRec object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BirchRecorderFormat.h"
#include "BirchWriter.h"
#include "FileSearchRec.h"
#include "FileUtil.h"
#include "RecFile.h"
#include "RecorderTree.h"
#include "TestSupport.h"

using namespace birchrec;
using testsupport::TempDir;

namespace {

// Accepted names start with an upper-case R, end in exactly .264 and have a base name of at least
// eleven characters; slash and backslash both end a folder part.
TEST(FileSearchRec, NamesOfTheRecordersFiles) {
    const struct {
        const char* path;
        bool accepted;
    } cases[] = {
        {"/card/R20240315-103000-0010.264", true},
        {"R123456.264", true},  // 11 characters
        {"R12345.264", false},  // 10 characters
        {"/card/r20240315-103000-0010.264", false},
        {"/card/R20240315-103000-0010.H264", false},
        {"/card/R20240315-103000-0010.264.bak", false},
        {"C:\\card\\R20240315-103000-0010.264", true},
        {"/card/R/x.264", false},
        {"/card/F20240315N103000.264", false},
    };
    CFileSearchRec search;
    for (const auto& c : cases)
        EXPECT_EQ(search.CheckFileName(c.path) != nullptr, c.accepted) << c.path;
    // CheckFileName returns the base name after the last slash or backslash, whichever comes
    // later, rather than the whole path.
    EXPECT_STREQ(search.CheckFileName("/a/b\\R20240315-103000-0010.264"),
                 "R20240315-103000-0010.264");
}

TEST(FileSearchRec, TimeChannelAndEventFromTheName) {
    CFileSearchRec search;
    SYSTEMTIME t{};
    // GetFileTime returns 1 on success: the eight digits after R give year, month and day, and the
    // six after the dash give hour, minute and second.
    ASSERT_EQ(search.GetFileTime("/x/R20240315-103059-000B.264", &t), 1);
    EXPECT_EQ(t.wYear, 2024);
    EXPECT_EQ(t.wMonth, 3);
    EXPECT_EQ(t.wDay, 15);
    EXPECT_EQ(t.wHour, 10);
    EXPECT_EQ(t.wMinute, 30);
    EXPECT_EQ(t.wSecond, 59);
    int channel = -1;
    // The four channel characters are read as hex, so 000B gives 11.
    ASSERT_EQ(search.GetFileChannel("/x/R20240315-103059-000B.264", &channel), 1);
    EXPECT_EQ(channel, 11);

    // Names too short for their fields are read no further than their end.
    const char* shortNames[] = {"R123456.264", "R20240315-1030.264", "R2024AB15-103000.264"};
    // Each name fails with 0: too short for a date, cut inside the time, or letters among the date
    // digits.
    for (const char* name : shortNames) {
        SYSTEMTIME untouched{};
        EXPECT_EQ(search.GetFileTime(name, &untouched), 0) << name;
    }
    // A name cut before its channel field, or with Z among the channel characters, gives 0.
    EXPECT_EQ(search.GetFileChannel("R20240315-1030.264", &channel), 0);
    EXPECT_EQ(search.GetFileChannel("R20240315-103000-000Z.264", &channel), 0);

    // By these cases an R name is an event when its twelfth character is G, and an F name when its
    // tenth is A rather than N; names too short for that position, and the empty name, are no
    // event.
    const struct {
        const char* path;
        int event;
    } events[] = {{"R20240315-1G3000-0010.264", 1},
                  {"R20240315-103000-0010.264", 0},
                  {"/x/R1234567890G", 1},
                  {"R1234567890", 0},
                  {"F20240315N1.264", 0},
                  {"F20240315A1.264", 1},
                  {"F2024", 0},
                  {"", 0}};
    for (const auto& e : events)
        EXPECT_EQ(search.IsEventFile(e.path) != 0, e.event != 0) << e.path;
}

// Channels come from the key frames in the index; the flag bits of the channel byte are not
// part of the channel.
TEST(FileSearchRec, ChannelsOfAFileComeFromItsKeyFrames) {
    TempDir dir;
    const std::string path = dir.file("R20240315-103000-0010.264");
    BirchWriter writer;
    ASSERT_TRUE(writer.Open(path));
    const std::vector<uint8_t> key = OpaqueVideoPayload(0, 0, 0, true);
    // The expected list comes out ascending though these bytes arrive in another order, and the
    // plain frame written after them adds nothing.
    for (uint8_t chb : {0x13, 0x02, 0x25, 0x09}) {
        ASSERT_TRUE(writer.WritePacket(kKeyFrame, chb, 0, 1000000, key.data(), key.size()));
    }
    ASSERT_TRUE(writer.WritePacket(kFrame, 0x07, 0, 1000000, key.data(), key.size()));
    ASSERT_TRUE(writer.Close());
    CFileSearchRec search;
    std::vector<int> channels;
    search.GetFileChannels(path.c_str(), &channels);
    EXPECT_EQ(channels, (std::vector<int>{2, 3, 5}));
    channels.clear();
    // A file that cannot be opened leaves the vector empty rather than reporting an error.
    search.GetFileChannels(dir.file("missing.264").c_str(), &channels);
    EXPECT_TRUE(channels.empty());
}

// Collects every group the export hands to the callback, copying each one through the user pointer
// into the returned vector.
std::vector<FileGroupRecord> SearchFiles(CRecSearch* search, const std::string& folder) {
    std::vector<FileGroupRecord> groups;
    search->ExportSearchFile(folder.c_str(), &groups, [](FileGroupRecord* g, void* user) {
        static_cast<std::vector<FileGroupRecord>*>(user)->push_back(*g);
    });
    return groups;
}

TEST(FileSearchRec, SearchReportsOneGroupPerRecordingWithItsChannels) {
    TempDir dir;
    const std::string day = dir.path() + "2024-03-15/";
    // Recordings are looked up under a day folder beneath the searched root.
    ASSERT_TRUE(CreateFolderPath(day));
    BirchRecordingPlan a;
    a.channels = 2;
    a.start = SYSTEMTIME{2024, 3, 0, 15, 10, 30, 0, 0};
    ASSERT_TRUE(WriteBirchRecording(day + RecordingName(a.start, 1, 0), a));
    BirchRecordingPlan b;
    b.channels = 4;
    b.streams = 2;
    // Left unclosed, this recording must still be found and timed.
    b.close = false;
    b.frames = 60;
    b.statusCodes = {45};
    b.start = SYSTEMTIME{2024, 3, 0, 15, 11, 0, 5, 0};
    ASSERT_TRUE(WriteBirchRecording(day + RecordingName(b.start, 2, 0), b));
    // Not recordings of this plug-in, or not readable.
    testsupport::WriteFileText(day + "R20240315-120000-0030.264", "garbage");
    testsupport::WriteFileText(day + "R2024.264", "short name");
    ASSERT_TRUE(WriteBirchRecording(day + "r20240315-130000-0040.264", a));

    CFileSearchRec search;
    std::vector<DayRecord> days;
    search.ExportSearchDay(dir.path().c_str(), &days, [](DayRecord* d, void* user) {
        static_cast<std::vector<DayRecord>*>(user)->push_back(*d);
    });
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].year, 2024);
    EXPECT_EQ(days[0].day, 15);
    EXPECT_EQ(std::string(days[0].path), day);

    // Groups come back in start order, so a's group precedes b's.
    const std::vector<FileGroupRecord> groups = SearchFiles(&search, day);
    ASSERT_EQ(groups.size(), 2u);
    const FileGroupRecord& ga = groups[0];
    EXPECT_EQ(ga.count, 2);
    EXPECT_EQ(ga.channels[0], 0);
    EXPECT_EQ(ga.channels[1], 1);
    EXPECT_EQ(std::string(ga.paths[0]), day + RecordingName(a.start, 1, 0));
    // One file carries every channel, so each channel's path is the same file.
    EXPECT_EQ(std::string(ga.paths[1]), ga.paths[0]);
    EXPECT_EQ(ga.start.wHour, 10);
    EXPECT_EQ(ga.start.wMinute, 30);
    // Durations span first to last frame at 40 ms apart, one interval fewer than the frame count.
    EXPECT_EQ(ga.durationMs, 49 * 40);
    EXPECT_EQ(ga.eventFlag, 0);

    const FileGroupRecord& gb = groups[1];
    EXPECT_EQ(gb.count, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(gb.channels[i], i);
    EXPECT_EQ(gb.start.wHour, 11);
    EXPECT_EQ(gb.start.wSecond, 5);
    // b's 60 frames give 59 * 40 = 2360 ms.
    EXPECT_EQ(gb.durationMs, 59 * 40);
    EXPECT_EQ(gb.eventFlag, 0x8);  // status code 45

    TerminalInfo terminal{};
    AVIOName names{};
    // Returns 0 and fills the terminal texts for a folder holding recordings, and 1 for an empty
    // folder.
    EXPECT_EQ(search.ExportCheckFolder(dir.path().c_str(), nullptr, 0, 0, &terminal, &names), 0);
    EXPECT_STREQ(terminal.text1, "MDVR-0042");
    TempDir empty;
    EXPECT_EQ(search.ExportCheckFolder(empty.path().c_str(), nullptr, 0, 0, &terminal, &names), 1);
}

// A recorder card written by mkrec's format: each day's recordings come back as one group
// each, with every channel, their start, length and alarm flag.
TEST(FileSearchRec, SearchFindsTheRecordingsOfAWrittenCard) {
    TempDir dir;
    TreeSpec spec;
    spec.format = "larch_birch";
    spec.days = 2;
    spec.channels = 3;
    spec.normalPerDay = 1;
    spec.alarmPerDay = 1;
    spec.lengthS = 3;
    spec.alarmLengthS = 2;
    spec.width = 176;
    spec.height = 144;
    spec.audio = "g726";
    spec.unclosedLast = true;
    BirchRecorderFormat format;
    std::vector<std::string> files;
    std::string error;
    // Writes the files in the same order as RecorderTree::Plan lists the recordings.
    ASSERT_TRUE(RecorderTree::Write(format, dir.path(), spec, &files, &error)) << error;
    const std::vector<RecordingPlan> plans = RecorderTree::Plan(spec);
    ASSERT_EQ(files.size(), plans.size());

    CFileSearchRec search;
    std::vector<DayRecord> days;
    search.ExportSearchDay(dir.path().c_str(), &days, [](DayRecord* d, void* user) {
        static_cast<std::vector<DayRecord>*>(user)->push_back(*d);
    });
    ASSERT_EQ(days.size(), 2u);
    std::vector<FileGroupRecord> groups;
    for (const DayRecord& day : days) {
        const std::vector<FileGroupRecord> found = SearchFiles(&search, day.path);
        groups.insert(groups.end(), found.begin(), found.end());
    }
    // Groups of all days, taken in the order the days came back, must match the plans one for one.
    ASSERT_EQ(groups.size(), plans.size());
    for (size_t i = 0; i < plans.size(); ++i) {
        SCOPED_TRACE(files[i]);
        const FileGroupRecord& g = groups[i];
        EXPECT_EQ(std::string(g.paths[0]), BirchRecorderFormat::FilePath(dir.path(), plans[i]));
        ASSERT_EQ(g.count, 3);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(g.channels[c], c);
        EXPECT_EQ(CompareSystemTimes(g.start, plans[i].start), 0);
        // The reported length is one 40 ms frame interval shorter than the planned length.
        EXPECT_EQ(g.durationMs, plans[i].durationMs - 40);
        // Alarm recordings report flag 0x2 here, while the status code of the earlier test gave
        // 0x8.
        EXPECT_EQ(g.eventFlag, plans[i].alarm ? 0x2 : 0);
    }
}

}  // namespace
