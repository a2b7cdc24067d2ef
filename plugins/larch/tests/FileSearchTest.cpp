// The search object on folders of written recordings, with the container's recordings (whose
// names look alike) among them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BirchWriter.h"
#include "FileSearch.h"
#include "FileUtil.h"
#include "MdvTestFiles.h"
#include "PathUtil.h"

using namespace mdvrec;
using testsupport::TempDir;

namespace {

// A plan for the given channel mask starting at the given hour, with 25 frames. The other start
// fields keep their defaults, so two plans with the same hour share one moment.
MdvRecordingPlan Plan(uint32_t mask, int hour) {
    MdvRecordingPlan plan;
    plan.channelMask = mask;
    plan.start.wHour = static_cast<uint16_t>(hour);
    plan.frames = 25;
    return plan;
}

// The file takes the name PlanFileName builds, with event choosing the event form. A failed write
// is reported through EXPECT, but the path is returned either way.
std::string WriteIn(const std::string& folder, const MdvRecordingPlan& plan, bool event = false) {
    const std::string path = folder + PlanFileName(plan, event);
    std::string error;
    EXPECT_TRUE(WriteMdvRecording(path, plan, nullptr, &error)) << error;
    return path;
}

// A container recording named as its recorders name them ("R*.264", '-' 10th).
std::string WriteContainer(const std::string& folder, int hour) {
    birchrec::BirchRecordingPlan plan;
    plan.start.wHour = static_cast<uint16_t>(hour);
    plan.frames = 10;
    const std::string path = folder + birchrec::RecordingName(plan.start, 1, 0);
    EXPECT_TRUE(birchrec::WriteBirchRecording(path, plan));
    return path;
}

// Collects every group the search reports. The vector's address is passed as the user argument,
// and each record is copied as it arrives.
std::vector<FileGroupRecord> Search(CFileSearch* search, const std::string& folder) {
    std::vector<FileGroupRecord> groups;
    search->ExportSearchFile(folder.c_str(), &groups, [](FileGroupRecord* group, void* user) {
        static_cast<std::vector<FileGroupRecord>*>(user)->push_back(*group);
    });
    return groups;
}

// A name is claimed only when it has the recorder form and the file holds the signature. The
// written recording is claimed and returned as its bare file name. The container recording, a
// well-formed name holding 64 'x' bytes, a file that does not exist and the right bytes under an
// X-prefixed name are all refused.
TEST(FileSearch, ClaimsANameOnlyWhenTheFileCarriesTheSignature) {
    TempDir dir;
    CFileSearch search;
    const std::string own = WriteIn(dir.path(), Plan(0x0F, 10));
    const std::string container = WriteContainer(dir.path(), 11);
    // Checks that the container name carries a '-', so that it resembles the recorders' names.
    ASSERT_NE(PathFileName(container).find('-'), std::string::npos);
    const std::string garbage = dir.file("R20240315-120000N0025-01.264");
    ASSERT_TRUE(testsupport::WriteFileText(garbage, std::string(64, 'x')));

    ASSERT_NE(search.CheckFileName(own.c_str()), nullptr);
    EXPECT_STREQ(search.CheckFileName(own.c_str()), PathFileName(own).c_str());
    EXPECT_EQ(search.CheckFileName(container.c_str()), nullptr);
    EXPECT_EQ(search.CheckFileName(garbage.c_str()), nullptr);
    EXPECT_EQ(search.CheckFileName(dir.file("R20240315-130000N0025-01.264").c_str()), nullptr);
    // The right bytes under another name are not claimed either.
    const std::string renamed = dir.file("X20240315-103000N0025-0F.264");
    ASSERT_TRUE(testsupport::WriteFileBytes(renamed, testsupport::ReadFileBytes(own)));
    EXPECT_EQ(search.CheckFileName(renamed.c_str()), nullptr);
}

// Two groups are expected. The 10:00 files merge into one group of six channels ordered 0 to 5,
// each path following its own file, with the 25 frames giving 1000 ms. The 11:00 event file stands
// alone with eventFlag 1. The container and the file without a signature give no group.
TEST(FileSearch, GroupsTheFilesOfOneMomentAndListsOnlyItsOwn) {
    TempDir dir;
    CFileSearch search;
    // Channels 0 to 3 in one file and 4 and 5 in another of the same moment; an event
    // recording an hour later; a container recording and a file without signature.
    const std::string a = WriteIn(dir.path(), Plan(0x0F, 10));
    const std::string b = WriteIn(dir.path(), Plan(0x30, 10));
    const std::string e = WriteIn(dir.path(), Plan(0x01, 11), true);
    WriteContainer(dir.path(), 12);
    ASSERT_TRUE(testsupport::WriteFileText(dir.file("R20240315-130000N0025-01.264"), "x"));

    const std::vector<FileGroupRecord> groups = Search(&search, dir.path());
    ASSERT_EQ(groups.size(), 2u);
    const FileGroupRecord& g = groups[0];
    ASSERT_EQ(g.count, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(g.channels[i], i);
        EXPECT_EQ(std::string(g.paths[i]), i < 4 ? a : b);
    }
    EXPECT_EQ(g.start.wHour, 10);
    EXPECT_EQ(g.start.wDay, 15);
    EXPECT_EQ(g.durationMs, 1000);
    EXPECT_EQ(g.eventFlag, 0);
    const FileGroupRecord& h = groups[1];
    ASSERT_EQ(h.count, 1);
    EXPECT_EQ(std::string(h.paths[0]), e);
    EXPECT_EQ(h.channels[0], 0);
    EXPECT_EQ(h.start.wHour, 11);
    EXPECT_EQ(h.eventFlag, 1);
}

// ExportCheckFolder returns 1 while the day folder holds only a container recording, and 0 once a
// recording of this format is added there. The check therefore looks into day folders below the
// folder it is given.
TEST(FileSearch, ChecksFoldersAndTheirDayFolders) {
    TempDir dir;
    CFileSearch search;
    TerminalInfo terminal{};
    AVIOName names{};
    ASSERT_TRUE(CreateFolderPath(dir.file("2024-03-15")));
    WriteContainer(dir.file("2024-03-15/"), 9);
    EXPECT_EQ(search.ExportCheckFolder(dir.path().c_str(), nullptr, 0, 0, &terminal, &names), 1);
    WriteIn(dir.file("2024-03-15/"), Plan(0x06, 10));
    EXPECT_EQ(search.ExportCheckFolder(dir.path().c_str(), nullptr, 0, 0, &terminal, &names), 0);

    std::vector<DayRecord> days;
    // The one day folder is reported with its day number and a path that ends in a separator.
    // ExportSearchEvent is called with null output and a null callback, and must return 0.
    search.ExportSearchDay(dir.path().c_str(), &days, [](DayRecord* day, void* user) {
        static_cast<std::vector<DayRecord>*>(user)->push_back(*day);
    });
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].day, 15);
    EXPECT_EQ(std::string(days[0].path), dir.file("2024-03-15/"));
    EXPECT_EQ(search.ExportSearchEvent(dir.path().c_str(), nullptr, nullptr), 0);
}

// Every value here comes from the name alone, so the paths need not exist. The hex mask A5 is
// binary 10100101, which gives channels 0, 2, 5 and 7; a name cut off before the mask gives no
// channels.
TEST(FileSearch, ChannelsTimeEventAndRateComeFromTheName) {
    CFileSearch search;
    std::vector<int> channels;
    search.GetFileChannels("/r/R20240315-103000N0025-A5.264", &channels);
    EXPECT_EQ(channels, (std::vector<int>{0, 2, 5, 7}));
    channels.clear();
    search.GetFileChannels("/r/R20240315-103000N00.264", &channels);
    EXPECT_TRUE(channels.empty());
    int rate = -1;
    EXPECT_EQ(search.GetFileChannel("/r/R20240315-103000N0045-01.264", &rate), 1);
    // A rate field of 0045 comes back as 30, and 0000 as 0. An A after the time marks an event and
    // an N does not.
    EXPECT_EQ(rate, 30);
    EXPECT_EQ(search.GetFileChannel("/r/R20240315-103000N0000-01.264", &rate), 1);
    EXPECT_EQ(rate, 0);
    EXPECT_EQ(search.IsEventFile("/r/R20240315-103000N0025-01.264"), 0);
    EXPECT_EQ(search.IsEventFile("/r/R20240315-103000A0025-01.264"), 1);
    SYSTEMTIME t{};
    // GetFileTime returns 1 and takes the seconds from the name. It returns 0 for a name too short
    // to hold a time.
    EXPECT_EQ(search.GetFileTime("/r/R20240315-103059N0025-01.264", &t), 1);
    EXPECT_EQ(t.wSecond, 59);
    EXPECT_EQ(search.GetFileTime("/r/R2024", &t), 0);
}

}  // namespace
