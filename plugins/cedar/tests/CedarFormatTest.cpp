/*
 * Checks the plug-in against recorder trees written by the tree generator's "cedar" format, and
 * the format's own refusal of plans it cannot hold. The first test writes a tree with
 * RecorderTree::Write, then walks it with the plug-in's day search and file search, whose
 * capture-free callbacks collect into the vector passed as the user pointer; the second calls
 * Check directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CedarFormat.h"
#include "FileSearchCedar.h"
#include "RecorderTree.h"
#include "TestSupport.h"

namespace {

// A recorder card written by mkrec's "cedar" format is found by the plug-in's searches: its
// days, one group per recording moment with every channel, the alarm recording marked.
TEST(CedarFormat, TreesWrittenForMkrecAreFoundByTheSearch) {
    TreeSpec spec;
    spec.format = "cedar";
    spec.days = 2;
    spec.channels = 2;
    spec.normalPerDay = 1;
    spec.alarmPerDay = 1;
    spec.lengthS = 2;
    spec.alarmLengthS = 2;
    spec.width = 176;
    spec.height = 144;
    spec.audio = "g726";
    spec.unclosedLast = true;
    // Validate returns an empty string when the spec is acceptable.
    ASSERT_EQ(spec.Validate(), "");
    testsupport::TempDir dir;
    CedarFormat format;
    std::vector<std::string> files;
    std::string error;
    ASSERT_TRUE(RecorderTree::Write(format, dir.path(), spec, &files, &error)) << error;
    // 2 days times 2 channels times one normal and one alarm recording each gives 8 files.
    ASSERT_EQ(files.size(), 8u);

    CFileSearchCedar search;
    std::vector<std::string> days;
    search.ExportSearchDay(dir.path().c_str(), &days, [](DayRecord* day, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(day->path);
    });
    ASSERT_EQ(days.size(), 2u);
    int alarms = 0;
    for (const std::string& day : days) {
        std::vector<FileGroupRecord> groups;
        search.ExportSearchFile(day.c_str(), &groups, [](FileGroupRecord* g, void* user) {
            static_cast<std::vector<FileGroupRecord>*>(user)->push_back(*g);
        });
        // One normal and one alarm recording a day make two groups, each holding both channels.
        ASSERT_EQ(groups.size(), 2u) << day;
        for (const FileGroupRecord& g : groups) {
            EXPECT_EQ(g.count, 2);
            const int duration = g.durationMs;
            // Each recording is 2 seconds long, so every group must report at least a second.
            EXPECT_GE(duration, 1000);
            alarms += g.eventFlag != 0;
        }
    }
    // One alarm recording on each of the two days.
    EXPECT_EQ(alarms, 2);
}

TEST(CedarFormat, RefusesWhatTheFormatCannotHold) {
    CedarFormat format;
    RecordingPlan plan;
    plan.durationMs = 1000;
    plan.width = 176;
    plan.height = 144;
    plan.audio = "pcm";
    // "pcm" is refused while "adpcm" passes, and 17 channels is refused again.
    EXPECT_NE(format.Check(plan), "");
    plan.audio = "adpcm";
    EXPECT_EQ(format.Check(plan), "");
    plan.channels = 17;
    EXPECT_NE(format.Check(plan), "");
}

}  // namespace
