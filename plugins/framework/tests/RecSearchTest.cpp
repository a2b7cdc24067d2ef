/*
 * Drives CRecSearch through a made-up format. FakeSearch reads the channel, time and alarm flag
 * from file names. FakeRecFile decides whether a file opens from the text inside it. Search runs
 * SearchFiles, and Collect turns each reported FileGroupRecord into a Group of names, channels,
 * duration, event flag and start time. The tests cover parsing day folder names, grouping files by
 * moment, probing groups, paths too long for a record, the results of CheckFolder, a folder link
 * loop, the day search, and the two moment comparisons.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FileUtil.h"
#include "RecFile.h"
#include "RecSearch.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFileText;

// Recordings of a made-up format: "ch<C>_<YYYYMMDD>_<HHMMSS>[_alarm].rec" (or any other
// ".rec" name, which gives no time); the content "bad" cannot be opened, "pw" needs a
// password, "D<ms>" gives the duration.
class FakeRecFile : public CRecFile {
public:
    // The opening result depends on the file's text: empty or "bad" gives 1, "pw" gives 2, and
    // anything else opens.
    int Open(const char* path, int channel, const PasswordEntry*, int, int) override {
        std::string text = testsupport::ReadFileText(path);
        // rfind with position 0 can only match at the start, so it works as a prefix test.
        if (text.empty() || text.rfind("bad", 0) == 0)
            return 1;
        if (text.rfind("pw", 0) == 0)
            return 2;
        SetPath(path);
        m_playInfo.channel = channel;
        if (text[0] == 'D')
            m_playInfo.durationMs = std::atoi(text.c_str() + 1);
        std::strcpy(m_terminalInfo.text1, "fake");
        // Marking the terminal text valid lets CheckFolder copy "fake" out to the caller.
        m_bTerminalValid = 1;
        return 0;
    }
    int Close() override { return 0; }
    int SeekBegin() override { return 0; }
    int ReadFrame(AVFrameRecord*, AVFrameRecord*) override { return 1; }
    int SeekIFrame(uint32_t, uint32_t, int) override { return 0; }
    int BackwardIFrame(AVFrameRecord*, AVFrameRecord*) override { return 1; }
    int ForwardIFrame(AVFrameRecord*, AVFrameRecord*) override { return 1; }
};

class FakeSearch : public CRecSearch {
public:
    std::map<std::string, int> openedWithChannel;

    CRecFile* OpenFile(const char* path, int channel, const PasswordEntry* pw, int n, int flag,
                       int* error) override {
        // Keyed by file name, so if a file is opened again, the later channel replaces the earlier
        // one. The probe test reads this map to check the channel passed for each file.
        openedWithChannel[PathName(path)] = channel;
        auto* f = new FakeRecFile();
        *error = f->Open(path, channel, pw, n, flag);
        if (*error == 0)
            return f;
        // A failed object is deleted here, so a caller only ever gets an opened one, with *error
        // holding the failure otherwise.
        delete f;
        return nullptr;
    }
    const char* CheckFileName(const char* path) override {
        size_t n = std::strlen(path);
        // A name shorter than four characters cannot end in ".rec", and the length test keeps the
        // comparison inside the string.
        if (n < 4 || std::strcmp(path + n - 4, ".rec") != 0)
            return nullptr;
        const char* slash = std::strrchr(path, '/');
        return slash ? slash + 1 : path;
    }
    void GetFileChannels(const char* path, std::vector<int>* channels) override {
        int c = 0;
        // Names without a leading "ch<number>_" give no channel at all.
        if (std::sscanf(PathName(path).c_str(), "ch%d_", &c) == 1)
            channels->push_back(c);
    }
    int IsEventFile(const char* path) override {
        return PathName(path).find("alarm") != std::string::npos;
    }
    int GetFileTime(const char* path, SYSTEMTIME* t) override {
        int c, y, mo, d, h, mi, s;
        // All seven fields must parse. For "ch1_20240115_100005.rec" the field widths split the
        // digits into 2024-01-15 10:00:05, while "ch0_x.rec" stops after the channel and gives no
        // time.
        if (std::sscanf(PathName(path).c_str(), "ch%d_%4d%2d%2d_%2d%2d%2d", &c, &y, &mo, &d, &h,
                        &mi, &s) != 7)
            return 0;
        *t = SYSTEMTIME{};
        t->wYear = y;
        t->wMonth = mo;
        t->wDay = d;
        t->wHour = h;
        t->wMinute = mi;
        t->wSecond = s;
        return 1;
    }
    int GetFileChannel(const char*, int*) override { return 0; }

    // Returns the part after the last '/', or the whole path when it has none.
    static std::string PathName(const char* path) {
        const char* slash = std::strrchr(path, '/');
        return slash ? slash + 1 : path;
    }
};

struct Group {
    std::vector<std::string> names;
    std::vector<int> channels;
    int durationMs;
    int eventFlag;
    SYSTEMTIME start;
};

// Each of the first `count` slots of the record becomes one name and one channel, and `user` is
// the caller's vector of groups.
void Collect(FileGroupRecord* rec, void* user) {
    Group g;
    for (int i = 0; i < rec->count; ++i) {
        g.names.push_back(FakeSearch::PathName(rec->paths[i]));
        g.channels.push_back(rec->channels[i]);
    }
    g.durationMs = rec->durationMs;
    g.eventFlag = rec->eventFlag;
    g.start = rec->start;
    static_cast<std::vector<Group>*>(user)->push_back(g);
}

std::vector<Group> Search(const std::string& folder) {
    FakeSearch search;
    std::vector<Group> groups;
    // The "*.rec" pattern lists only the fake recordings.
    search.SearchFiles(folder.c_str(), "*.rec", &groups, Collect);
    return groups;
}

TEST(RecSearchTest, DashedDayNames) {
    struct Case {
        const char* name;
        bool ok;
        int y, m, d;
    } cases[] = {
        {"2024-01-15", true, 2024, 1, 15},   {"2024-12-31-extra", true, 2024, 12, 31},
        {"2024-02-07abc", true, 2024, 2, 7},  // the day is the part's first two digits
        {"1970-01-01", true, 1970, 1, 1},    {"2024-13-01", false, 0, 0, 0},
        {"2024-00-01", false, 0, 0, 0},      {"2024-01-32", false, 0, 0, 0},
        {"2051-01-01", false, 0, 0, 0},      {"2024-1-15", false, 0, 0, 0},
        {"24-01-15", false, 0, 0, 0},        {"2024-01-5", false, 0, 0, 0},
        {"2024-01", false, 0, 0, 0},         {"20240115", false, 0, 0, 0},
        {"abcd-01-15", false, 0, 0, 0},
    };
    // The expected parts are checked only for accepted names, since a rejected name may leave them
    // unset.
    for (const Case& c : cases) {
        int y = 0, m = 0, d = 0;
        EXPECT_EQ(ParseDashedDayName(c.name, &y, &m, &d), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(y, c.y) << c.name;
            EXPECT_EQ(m, c.m) << c.name;
            EXPECT_EQ(d, c.d) << c.name;
        }
    }
}

class GroupingTest : public ::testing::Test {
protected:
    // The default text "D60000" opens with a one-minute duration.
    void Add(const std::string& name, const std::string& content = "D60000") {
        ASSERT_TRUE(WriteFileText(dir.file(name), content));
    }
    TempDir dir;
};

// Each case lists the channels of each reported group in order. The five-channel and three-channel
// cases show that a group of five exact matches takes no near entry, while a group of three does.
TEST_F(GroupingTest, GroupingCases) {
    struct Case {
        const char* name;
        std::vector<const char*> files;
        std::vector<std::vector<int>> groups;  // channels of each group, in report order
    } cases[] = {
        {"near in time, same day",
         {"ch1_20240115_100005.rec", "ch0_20240115_100000.rec"},
         {{0, 1}}},
        {"same time of day on different days",
         {"ch0_20240115_100000.rec", "ch1_20240116_100000.rec"},
         {{0}, {1}}},
        {"seven seconds apart", {"ch0_20240115_100000.rec", "ch1_20240115_100007.rec"}, {{0}, {1}}},
        {"five channels are not extended by the near pass",
         {"ch0_20240115_100000.rec", "ch1_20240115_100000.rec", "ch2_20240115_100000.rec",
          "ch3_20240115_100000.rec", "ch4_20240115_100000.rec", "ch5_20240115_100003.rec"},
         {{0, 1, 2, 3, 4}, {5}}},
        {"three channels are",
         {"ch0_20240115_100000.rec", "ch1_20240115_100000.rec", "ch2_20240115_100000.rec",
          "ch3_20240115_100003.rec"},
         {{0, 1, 2, 3}}},
        {"same moment and channel twice",
         {"ch0_20240115_100000.rec", "ch0_20240115_100000_b.rec"},
         {{0}, {0}}},
        {"names without a time never merge", {"ch0_x.rec", "ch1_x.rec"}, {{0}, {1}}},
        {"channels beyond 15 are left out",
         {"ch0_20240115_100000.rec", "ch16_20240115_100000.rec"},
         {{0}}},
    };
    for (const Case& c : cases) {
        TempDir local;
        for (const char* f : c.files)
            ASSERT_TRUE(WriteFileText(local.file(f), "D1000"));
        // Each case gets its own folder, so files from one case never join the groups of another.
        std::vector<Group> groups = Search(local.path());
        ASSERT_EQ(groups.size(), c.groups.size()) << c.name;
        for (size_t i = 0; i < groups.size(); ++i)
            EXPECT_EQ(groups[i].channels, c.groups[i]) << c.name;
    }
}

TEST_F(GroupingTest, ProbeDropsUnreadableFilesAndOpensEachWithItsOwnChannel) {
    // The "bad" file of channel 0 fails to open and is dropped from the group, even though it
    // shares the moment.
    Add("ch0_20240115_100000.rec", "bad");
    // A duration of 0 counts as unknown, so channel 2's 5000 ms describes the group.
    Add("ch1_20240115_100000.rec", "D0");
    // "alarm" in this name makes IsEventFile true, which sets the group's event flag.
    Add("ch2_20240115_100000_alarm.rec", "D5000");
    Add("ch3_20240115_100000.rec", "D7000");
    FakeSearch search;
    std::vector<Group> groups;
    search.SearchFiles(dir.path().c_str(), "*.rec", &groups, Collect);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].channels, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(groups[0].names[0], "ch1_20240115_100000.rec");
    // The first file that knows its duration describes the group.
    EXPECT_EQ(groups[0].durationMs, 5000);
    EXPECT_EQ(groups[0].eventFlag, 1);
    EXPECT_EQ(groups[0].start.wHour, 10);
    for (int c = 0; c < 4; ++c) {
        std::string name =
            "ch" + std::to_string(c) + "_20240115_100000" + (c == 2 ? "_alarm" : "") + ".rec";
        // Every file, including channel 0's unreadable one, was opened with the channel from its
        // own name.
        EXPECT_EQ(search.openedWithChannel[name], c) << name;
    }
}

TEST_F(GroupingTest, AGroupOfUnreadableFilesIsNotReported) {
    Add("ch0_20240115_100000.rec", "bad");
    Add("ch1_20240115_100000.rec", "bad");
    // This file's hour differs from the others, so it forms its own group, and that is the only
    // one that opens.
    Add("ch0_20240115_110000.rec", "D0");
    std::vector<Group> groups = Search(dir.path());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].start.wHour, 11);
    EXPECT_EQ(groups[0].durationMs, 0);
}

TEST_F(GroupingTest, PathsThatDoNotFitARecordAreSkipped) {
    // With a 200-character folder, channel 0's 60 extra name characters make its path too long for
    // the record. Channel 1's path fits, so the group keeps only channel 1.
    std::string longFolder = dir.path() + std::string(200, 'f') + "/";
    ASSERT_TRUE(CreateFolderPath(longFolder));
    ASSERT_TRUE(
        WriteFileText(longFolder + "ch0_20240115_100000" + std::string(60, 'x') + ".rec", "D1"));
    ASSERT_TRUE(WriteFileText(longFolder + "ch1_20240115_100000.rec", "D1"));
    std::vector<Group> groups = Search(longFolder);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].channels, std::vector<int>{1});
}

TEST_F(GroupingTest, CheckFolderResults) {
    FakeSearch search;
    TerminalInfo t{};
    AVIOName n{};
    // Nothing: 1.
    EXPECT_EQ(search.CheckFolder(dir.path().c_str(), nullptr, 0, 0, &t, &n, 1), 1);
    // A protected recording in the folder itself lets the walk go on to the next file.
    Add("ch0_20240115_090000.rec", "pw");
    // The only file needs a password, so the result is that open error, 2.
    EXPECT_EQ(search.CheckFolder(dir.path().c_str(), nullptr, 0, 0, &t, &n, 1), 2);
    Add("ch1_20240115_090000.rec", "D1");
    // Once channel 1's file opens, the result is 0 and the recorder text of the opened file is
    // copied out.
    EXPECT_EQ(search.CheckFolder(dir.path().c_str(), nullptr, 0, 0, &t, &n, 1), 0);
    EXPECT_STREQ(t.text1, "fake");

    // A protected recording in a day folder ends the walk with 2.
    TempDir other;
    ASSERT_TRUE(CreateFolderPath(other.path() + "2024-01-15"));
    ASSERT_TRUE(WriteFileText(other.path() + "2024-01-15/ch0_20240115_090000.rec", "pw"));
    // This top-level file would open, yet the result is still 2.
    ASSERT_TRUE(WriteFileText(other.path() + "ch1_20240115_090000.rec", "D1"));
    EXPECT_EQ(search.CheckFolder(other.path().c_str(), nullptr, 0, 0, &t, &n, 1), 2);
}

TEST_F(GroupingTest, CheckFolderNeverFollowsALinkLoop) {
    ASSERT_TRUE(CreateFolderPath(dir.path() + "2024-01-15"));
    // The link inside the day folder points back at the root and its name parses as a day, so
    // following it would revisit the same folders without end. The only recording fails, so the
    // expected result is 1.
    ASSERT_EQ(symlink(dir.path().c_str(), (dir.path() + "2024-01-15/2024-01-16").c_str()), 0);
    Add("2024-01-15/ch0_x.rec", "bad");
    FakeSearch search;
    TerminalInfo t{};
    AVIOName n{};
    EXPECT_EQ(search.CheckFolder(dir.path().c_str(), nullptr, 0, 0, &t, &n, 1), 1);
}

TEST_F(GroupingTest, DaySearch) {
    // Only "2024-01-15" and "2024-02-07abc" parse as days. "2024-13-01" has month 13, and the
    // other two lack the year, month and day parts.
    for (const char* d : {"2024-01-15", "2024-13-01", "2024-02-07abc", "notaday-1-1", "x"})
        ASSERT_TRUE(CreateFolderPath(dir.path() + d));
    // The name parses as a day, but it is a file rather than a folder, so it is not listed.
    Add("2024-03-03.rec");  // a file, not a folder
    FakeSearch search;
    std::vector<DayRecord> days;
    search.SearchDays(dir.path().c_str(), &days, [](DayRecord* d, void* user) {
        static_cast<std::vector<DayRecord>*>(user)->push_back(*d);
    });
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].day, 15);
    // The reported day path is the folder plus the day name, ending with '/'.
    EXPECT_EQ(std::string(days[0].path), dir.path() + "2024-01-15/");
    EXPECT_EQ(days[1].month, 2);
    EXPECT_EQ(days[1].day, 7);
}

// Six seconds either way counts as near and seven does not; any day difference breaks both tests,
// and two zero times match neither.
TEST(SameMomentTest, ExactAndNear) {
    auto at = [](int y, int mo, int d, int h, int mi, int s) {
        SYSTEMTIME t{};
        t.wYear = y;
        t.wMonth = mo;
        t.wDay = d;
        t.wHour = h;
        t.wMinute = mi;
        t.wSecond = s;
        return t;
    };
    struct Case {
        SYSTEMTIME a, b;
        bool exact, near;
    } cases[] = {
        {at(2024, 1, 15, 10, 0, 0), at(2024, 1, 15, 10, 0, 0), true, true},
        {at(2024, 1, 15, 10, 0, 0), at(2024, 1, 16, 10, 0, 0), false, false},
        {at(2024, 1, 15, 10, 0, 0), at(2024, 1, 15, 10, 0, 6), false, true},
        {at(2024, 1, 15, 10, 0, 0), at(2024, 1, 15, 9, 59, 54), false, true},
        {at(2024, 1, 15, 10, 0, 0), at(2024, 1, 15, 10, 0, 7), false, false},
        {SYSTEMTIME{}, SYSTEMTIME{}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameMomentExact(c.a, c.b), c.exact);
        EXPECT_EQ(SameMomentNear(c.a, c.b), c.near);
    }
}

}  // namespace
