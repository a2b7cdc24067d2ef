/*
 * Checks CFileSearchCedar's parsing of .grec file names and its folder search. Name checks cover
 * the folder part, the dash count and the extension; the tail after the last dash gives channels,
 * the event flag and a digit, and the digits before it give the start time. The last test writes
 * real recordings in a day folder and checks how the search groups them into records through a
 * callback.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "FileSearchCedar.h"
#include "GrecRecording.h"
#include "SystemTime.h"
#include "TestSupport.h"

namespace {

// CheckFileName returns a pointer to the name after the last '/' or '\\', or null if the path is
// refused.
TEST(FileSearchCedar, AcceptsDashedGrecNamesWithAFolder) {
    struct Case {
        const char* path;
        const char* name;  // null: refused
    } cases[] = {
        {"/rec/MDVR01-240502-140830-000000-00500100.grec",
         "MDVR01-240502-140830-000000-00500100.grec"},
        {"C:\\rec\\a-b-c-d-e.GREC", "a-b-c-d-e.GREC"},
        {"/rec/sub\\a-b-c-d-e.Grec", "a-b-c-d-e.Grec"},
        {"a-b-c-d-e.grec", nullptr},           // no folder part
        {"/rec/a-b-c.grec", nullptr},          // three dashes
        {"/rec/a-b-c-d-e.grec.bak", nullptr},  // not the extension at the end
        {"/rec/", nullptr},
        {"/rec/----.grecx", nullptr},
        {"/rec/----.grec", "----.grec"},
    };
    // One search object serves every case, so no case depends on state left by another.
    CFileSearchCedar search;
    for (const Case& c : cases) {
        // The extension check ignores case, but ".grec" must end the path, and at least four
        // dashes are needed, as "----.grec" shows.
        const char* name = search.CheckFileName(c.path);
        if (c.name) {
            EXPECT_STREQ(name, c.name) << c.path;
        } else {
            EXPECT_EQ(name, nullptr) << c.path;
        }
    }
}

// Each case gives the channel list, the event result, and the result and digit of GetFileChannel
// for one name tail.
TEST(FileSearchCedar, ChannelEventAndFrameRateFromTheNameTail) {
    struct Case {
        const char* path;
        std::vector<int> channels;
        int event;
        int digitResult;
        int digit;
    } cases[] = {
        {"/r/U-240502-140830-000000-00500300.grec", {2}, 0, 1, 5},
        {"/r/U-240502-140830-000000-00710100.grec", {0}, 0, 1, 7},
        {"/r/U-240502-140830-000000-00520100.grec", {0}, 1, 1, 5},
        {"/r/U-240502-140830-000000-003201200.grec", {11}, 1, 1, 2},  // two-digit channel
        {"/r/U-240502-140830-000000-0050010.grec", {}, 0, 1, 0},      // seven characters
        {"/r/U-240502-140830-000000-00500X00.grec", {}, 0, 1, 5},     // no digit
        {"/r/U-240502-140830-000000-00500000.grec", {-1}, 0, 1, 5},   // channel 0 of 1-based
        {"/r/a-b-c-d-ab.grec", {}, 1, 0, 0},                          // the '.' is 4th
        {"/r/a-b-c-d-a", {}, 0, 0, 0},
        {"/r/a-b-c-d-00X00100.grec", {0}, 0, 0, 0},  // rate is no digit
    };
    CFileSearchCedar search;
    for (const Case& c : cases) {
        std::vector<int> channels;
        // The channel is one-based in the name: "00500300" gives channel 2, and "00500000" gives
        // -1.
        search.GetFileChannels(c.path, &channels);
        EXPECT_EQ(channels, c.channels) << c.path;
        EXPECT_EQ(search.IsEventFile(c.path), c.event) << c.path;
        int digit = 0;
        // GetFileChannel returns 1 and writes the digit when the tail has one; the digit is
        // checked only then.
        EXPECT_EQ(search.GetFileChannel(c.path, &digit), c.digitResult) << c.path;
        if (c.digitResult) {
            EXPECT_EQ(digit, c.digit) << c.path;
        }
    }
}

// The start time is read from the 20 characters before the last dash, in the form
// YYMMDD-HHMMSS-xxxxxx, with years taken as 20YY.
TEST(FileSearchCedar, TimeFromTheDigitsBeforeTheLastDash) {
    struct Case {
        const char* path;
        const char* time;  // null: the name gives none
    } cases[] = {
        {"/r/MDVR01-240502-140830-000000-00500100.grec", "2024-05-02 14:08:30"},
        {"/r/X-991231-235959-ABCDEF-00500100.grec", "2099-12-31 23:59:59"},
        {"/r/a-b-c-240502-140830-0000-00.grec", nullptr},  // no digits where the dash says
        {"/r/U-2405x2-140830-000000-00500100.grec", nullptr},
        {"/r/U-241302-140830-000000-00500100.grec", nullptr},  // month 13
        {"/r/U-240502-146030-000000-00500100.grec", nullptr},  // minute 60
        {"/r/-240502-140830-000000-", "2024-05-02 14:08:30"},
        {"/r/240502-140830-000000-", "2024-05-02 14:08:30"},
        {"/r/40502-140830-000000-", nullptr},  // only 19 characters before the dash
    };
    CFileSearchCedar search;
    for (const Case& c : cases) {
        SYSTEMTIME t{};
        // A name with 19 characters, a non-digit where digits belong, month 13 or minute 60 makes
        // GetFileTime return 0.
        ASSERT_EQ(search.GetFileTime(c.path, &t), c.time ? 1 : 0) << c.path;
        if (c.time) {
            EXPECT_STREQ(FormatDateTimeText(t).c_str(), c.time) << c.path;
        }
    }
}

// Names made by the test writer must parse back to their channel, event flag, day and second.
TEST(FileSearchCedar, WriterNamesParseBack) {
    const SYSTEMTIME start{2024, 11, 0, 30, 23, 4, 5, 0};
    CFileSearchCedar search;
    for (int channel : {0, 3, 8, 9, 15}) {
        for (bool event : {false, true}) {
            // Channels 9 and 15 show that names with both one-digit and two-digit channel numbers
            // parse back.
            const std::string path = "/x/" + grecrec::GrecFileName(start, channel, event, 4);
            ASSERT_NE(search.CheckFileName(path.c_str()), nullptr) << path;
            std::vector<int> channels;
            search.GetFileChannels(path.c_str(), &channels);
            EXPECT_EQ(channels, std::vector<int>{channel}) << path;
            EXPECT_EQ(search.IsEventFile(path.c_str()), event ? 1 : 0) << path;
            SYSTEMTIME t{};
            ASSERT_EQ(search.GetFileTime(path.c_str(), &t), 1) << path;
            EXPECT_EQ(t.wDay, 30);
            EXPECT_EQ(t.wSecond, 5);
        }
    }
}

// Two channels of one moment and a lone event recording, in a day folder.
TEST(FileSearchCedar, SearchGroupsTheChannelsOfOneMoment) {
    // The recordings are written into a day-named folder inside the temporary one.
    testsupport::TempDir dir;
    const std::string day = dir.path() + "2024-05-02/";
    // The day folder must be new, so mkdir has to succeed.
    ASSERT_EQ(mkdir(day.c_str(), 0755), 0);
    grecrec::GrecRecordingPlan plan;
    plan.frames = 50;
    plan.header.start = {2024, 5, 0, 2, 14, 8, 30, 0};
    ASSERT_TRUE(
        grecrec::WriteGrecRecording(day + grecrec::GrecFileName(plan.header.start, 0), plan));
    ASSERT_TRUE(
        grecrec::WriteGrecRecording(day + grecrec::GrecFileName(plan.header.start, 1), plan));
    // The third recording starts an hour later on channel 2 and is marked as an event, so it forms
    // its own group.
    plan.header.start.wHour = 15;
    ASSERT_TRUE(
        grecrec::WriteGrecRecording(day + grecrec::GrecFileName(plan.header.start, 2, true), plan));
    // The last file has a valid name but holds only text, and it gives no group.
    ASSERT_TRUE(testsupport::WriteFileText(day + "U-240502-160000-000000-00500100.grec", "junk"));

    CFileSearchCedar search;
    struct Found {
        int count;
        int channels[2];
        int hour;
        int duration;
        int event;
    };
    std::vector<Found> found;
    // The callback gets each group and the user pointer passed in, here the vector of results.
    search.ExportSearchFile(day.c_str(), &found, [](FileGroupRecord* g, void* user) {
        static_cast<std::vector<Found>*>(user)->push_back({g->count,
                                                           {g->channels[0], g->channels[1]},
                                                           g->start.wHour,
                                                           g->durationMs,
                                                           g->eventFlag});
    });
    // Channels 0 and 1 of the same start make one group of two; the event file makes the second
    // group.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].count, 2);
    EXPECT_EQ(found[0].channels[0], 0);
    EXPECT_EQ(found[0].channels[1], 1);
    EXPECT_EQ(found[0].hour, 14);
    EXPECT_EQ(found[0].duration, 1960);
    EXPECT_EQ(found[0].event, 0);
    EXPECT_EQ(found[1].count, 1);
    EXPECT_EQ(found[1].channels[0], 2);
    EXPECT_EQ(found[1].hour, 15);
    EXPECT_EQ(found[1].event, 1);

    TerminalInfo terminal{};
    AVIOName names{};
    // ExportCheckFolder is given the parent folder and returns 0, filling the terminal text from
    // the recordings' header.
    EXPECT_EQ(search.ExportCheckFolder(dir.path().c_str(), nullptr, 0, 0, &terminal, &names), 0);
    EXPECT_STREQ(terminal.text1, "MDVR-0042");
}

}  // namespace
