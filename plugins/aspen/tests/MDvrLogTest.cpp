/*
 * Tests the mDVR log readers: how the factory picks a reader from a file name, how event-log kinds
 * and values and binary alarm and operate entries map to event codes and classes, date filtering,
 * and behaviour on damaged, short and missing files. Each test writes its input with DevLogWriter
 * into a temporary directory and attaches a Collector as the reader's callback. The Collector
 * records every reported event and checks the callback arguments. The tests then compare the read
 * call's return value with the number of events collected.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DamagedFiles.h"
#include "DevLogWriter.h"
#include "MDvrBinLog.h"
#include "MDvrEventLog.h"
#include "MDvrLogFactory.h"
#include "TestSupport.h"

using devlogrec::AlarmLogEntry;
using devlogrec::DevLogFile;
using devlogrec::DevLogWriter;
using devlogrec::EventLogEntry;
using devlogrec::OperateLogEntry;

namespace {

// One reported event, keeping the class, code and time as the reader passed them.
struct Seen {
    int eventClass;
    int code;
    SYSTEMTIME time;
};

// Collects what a reader reports and checks the callback contract on the way.
struct Collector {
    std::vector<Seen> events;
    // Cleared when a callback breaks the contract; it never returns to true for that Collector.
    bool contractKept = true;

    // Static so it can be registered as a plain function pointer. Attach passes this as the user
    // pointer, and the reader must hand it back as both the first and the third argument. Every
    // reserved byte of the event must be zero.
    static void OnEvent(void* user, const MDvrLogEvent* event, void* userAgain) {
        auto* self = static_cast<Collector*>(user);
        if (userAgain != user || !event)
            self->contractKept = false;
        for (uint8_t b : event->reserved)
            if (b != 0)
                self->contractKept = false;
        self->events.push_back({event->eventClass, event->eventCode, event->time});
    }
    void Attach(CMDvrLogBase* log) { log->SetCallback(&Collector::OnEvent, this); }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const Seen& s : events)
            codes.push_back(s.code);
        return codes;
    }
};

// Day-of-week and milliseconds are left zero; the time defaults to 08:30:15. For example,
// Day(2024, 5, 2) gives 2024-05-02 08:30:15.000.
SYSTEMTIME Day(int year, int month, int day, int hour = 8, int minute = 30, int second = 15) {
    return SYSTEMTIME{static_cast<uint16_t>(year),
                      static_cast<uint16_t>(month),
                      0,
                      static_cast<uint16_t>(day),
                      static_cast<uint16_t>(hour),
                      static_cast<uint16_t>(minute),
                      static_cast<uint16_t>(second),
                      0};
}

class MDvrLogTest : public ::testing::Test {
protected:
    // EXPECT, not ASSERT, so a failed write is reported and the test still goes on with the path.
    std::string Put(const std::string& name, const DevLogFile& file) {
        std::string path = m_dir.file(name);
        EXPECT_TRUE(DevLogWriter::Write(path, file));
        return path;
    }
    testsupport::TempDir m_dir;
};

// The event log matches "mdvr.log" in any letter case, in any folder, with either slash. A binary
// log needs the exact "Alarm_" or "Operate_" prefix on the file name itself and a ".bin" ending. A
// folder named Alarm_logs does not make notes.bin a binary log.
TEST(MDvrLogFactoryTest, ChoosesTheReaderByFileName) {
    enum Kind { kNone, kEvent, kBin };
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {
        {"mdvr.log", kEvent},
        {"MDVR.LOG", kEvent},
        {"/media/card/LOG/Mdvr.Log", kEvent},
        {"D:\\LOG\\mdvr.log", kEvent},
        {"mdvr.log.bak", kNone},
        {"old_mdvr.log", kNone},
        {"Alarm_20240502.bin", kBin},
        {"/card/Operate_0001.bin", kBin},
        {"Alarm_20240502.txt", kNone},
        {"alarm_20240502.bin", kNone},
        {"/card/Alarm_logs/notes.bin", kNone},
        {"", kNone},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CMDvrLogBase> log = CreateMDvrLog(c.name);
        // A reader of neither type counts as kNone, the same as no reader.
        Kind got = !log                                                 ? kNone
                   : dynamic_cast<CMDvrEventLog*>(log.get()) != nullptr ? kEvent
                   : dynamic_cast<CMDvrBinLog*>(log.get()) != nullptr   ? kBin
                                                                        : kNone;
        EXPECT_EQ(got, c.kind) << c.name;
    }
    EXPECT_EQ(CreateMDvrLog(nullptr), nullptr);
}

// Kind 10002 is class 2 and its value is a bit set, each bit giving its own code. For example,
// 0x3F0B has bits 0, 1 and 3, which give 1017, 1018 and 1019, and bits 8 to 13, which give 1001 to
// 1006, in that order. The complement 0xFFFFC0F4 gives nothing. Kinds 10001 and 10000 map single
// values, and kind 10003 reports nothing.
TEST_F(MDvrLogTest, EventLogCodesByKindAndValue) {
    const struct {
        uint32_t kind;
        uint32_t value;
        int eventClass;
        std::vector<int> codes;
    } cases[] = {
        {10002, 0x0001, 2, {1017}},
        {10002, 0x0002, 2, {1018}},
        {10002, 0x0004, 2, {}},
        {10002, 0x0008, 2, {1019}},
        {10002, 0x3F0B, 2, {1017, 1018, 1019, 1001, 1002, 1003, 1004, 1005, 1006}},
        {10002, 0xFFFFC0F4, 2, {}},
        {10001, 1, 1, {2001}},
        {10001, 2, 1, {}},
        {10001, 3, 1, {}},
        {10001, 4, 1, {2004}},
        {10001, 24, 1, {2024}},
        {10001, 25, 1, {}},
        {10001, 0x20002, 1, {2002}},
        {10001, 0x20003, 1, {2003}},
        {10001, 0x20004, 1, {}},
        {10000, 0, 3, {}},
        {10000, 1, 3, {3001}},
        {10000, 3, 3, {3003}},
        {10000, 4, 3, {}},
        {10003, 1, 0, {}},
    };
    for (const auto& c : cases) {
        // Each case rewrites the same mdvr.log with a single entry on the day that is read.
        std::string path =
            Put("mdvr.log", DevLogWriter::EventLog({{Day(2024, 5, 2), c.kind, c.value}}));
        CMDvrEventLog log;
        Collector seen;
        seen.Attach(&log);
        int reported = log.ReadByDate(path.c_str(), 2024, 5, 2);
        std::string what = std::to_string(c.kind) + "/" + std::to_string(c.value);
        EXPECT_EQ(seen.Codes(), c.codes) << what;
        // The return value is the number of events reported.
        EXPECT_EQ(reported, static_cast<int>(c.codes.size())) << what;
        for (const Seen& s : seen.events)
            EXPECT_EQ(s.eventClass, c.eventClass) << what;
        EXPECT_TRUE(seen.contractKept);
    }
}

// ReadAll reports only alarm-kind entries (10002), whatever their date. That gives 1017 from the
// May 1 entry and 1001 from 0x100 (bit 8). ReadByDate reports every kind, but only for entries
// whose year, month and day all match. So the 2025 and June entries drop out, as does 23:59:59 of
// the day before.
TEST_F(MDvrLogTest, EventLogReadAllGivesAlarmsOnlyAndDateReadFiltersTheDay) {
    std::string path = Put("mdvr.log", DevLogWriter::EventLog({
                                           {Day(2024, 5, 1, 23, 59, 59), 10002, 0x1},
                                           {Day(2024, 5, 2, 0, 0, 1), 10001, 5},
                                           {Day(2024, 5, 2, 6, 7, 8), 10002, 0x100},
                                           {Day(2024, 5, 2, 9, 0, 0), 10000, 2},
                                           {Day(2025, 5, 2, 9, 0, 0), 10000, 1},
                                           {Day(2024, 6, 2, 9, 0, 0), 10000, 1},
                                       }));
    CMDvrEventLog log;
    Collector all;
    all.Attach(&log);
    EXPECT_EQ(log.ReadAll(path.c_str()), 2);
    EXPECT_EQ(all.Codes(), (std::vector<int>{1017, 1001}));
    ASSERT_EQ(all.events.size(), 2u);
    const SYSTEMTIME& t = all.events[0].time;
    // The time arrives unchanged to the second, with milliseconds zero.
    EXPECT_EQ(std::vector<int>(
                  {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds}),
              std::vector<int>({2024, 5, 1, 23, 59, 59, 0}));

    Collector day;
    day.Attach(&log);
    EXPECT_EQ(log.ReadByDate(path.c_str(), 2024, 5, 2), 3);
    EXPECT_EQ(day.Codes(), (std::vector<int>{2005, 1001, 3002}));
    // 10001 entries are operations and 10000 entries are system events, matching classes 1 and 3
    // in the table test.
    EXPECT_EQ(day.events[0].eventClass, MDVRLOG_CLASS_OPERATION);
    EXPECT_EQ(day.events[2].eventClass, MDVRLOG_CLASS_SYSTEM);
    EXPECT_EQ(day.events[2].time.wHour, 9);
}

// Types 0x10001 to 0x10008 give 1001 to 1008. 0x1000B gives 1101, 0x1000F gives 1103 and 0x10013
// gives 1107. The plain value 1102 gives 1102, and the other types give nothing.
TEST_F(MDvrLogTest, AlarmFileCodesAndTimes) {
    const struct {
        uint32_t type, a, b, c;
        int code;  // 0: no event
    } cases[] = {
        {0x10001, 0, 0, 0, 1001},
        {0x10002, 0, 0, 0, 1002},
        {0x10008, 0, 0, 0, 1008},
        {0x10009, 0, 0, 0, 0},
        {0x1000A, 0, 0, 0, 0},
        {0x1000B, 0, 0, 0, 1101},
        {1102, 0, 0, 0, 1102},
        {0x1000F, 0, 0, 0, 1103},
        {0x10013, 0, 0, 0, 1107},
        {0x10014, 0, 0, 0, 0},
        {0x10000, 0, 0, 0, 0},
        {0x1000D, 0, 0, 0, 0},
        // The speed alarm: none when both a and b reach c, 1019 when a is below c, else 1020.
        {0x1000C, 80, 90, 80, 0},
        {0x1000C, 79, 90, 80, 1019},
        {0x1000C, 79, 10, 80, 1019},
        {0x1000C, 80, 79, 80, 1020},
        {0x1000C, 0, 0, 0, 0},
        {0x1000C, 0xFFFFFFFF, 0, 1, 1020},
    };
    for (const auto& c : cases) {
        std::string path =
            Put("Alarm_20240502.bin",
                DevLogWriter::AlarmLog({{Day(2024, 5, 2, 13, 14, 15), c.type, c.a, c.b, c.c}}));
        CMDvrBinLog log;
        Collector seen;
        seen.Attach(&log);
        // A file of one entry returns 1 when that entry maps to a code and 0 otherwise.
        EXPECT_EQ(log.ReadAll(path.c_str()), c.code ? 1 : 0) << std::hex << c.type;
        if (c.code == 0) {
            EXPECT_TRUE(seen.events.empty()) << std::hex << c.type;
            continue;
        }
        ASSERT_EQ(seen.events.size(), 1u) << std::hex << c.type;
        EXPECT_EQ(seen.events[0].code, c.code) << std::hex << c.type;
        EXPECT_EQ(seen.events[0].eventClass, MDVRLOG_CLASS_ALARM);
        // The alarm files' year byte is taken as it stands.
        const SYSTEMTIME& t = seen.events[0].time;
        EXPECT_EQ(std::vector<int>({t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond}),
                  std::vector<int>({24, 5, 2, 13, 14, 15}));
        EXPECT_TRUE(seen.contractKept);
    }
}

// An operate type 0x20000 + n gives 2100 + n for the values shown: 0x20001 gives 2101, 0x20010
// gives 2116 and 0x2001E gives 2130. Types 0x20000 and 0x2001F and the plain value 5 give nothing.
// ReadAll ignores dates, so the May 3 entry counts.
TEST_F(MDvrLogTest, OperateFileCodesAndTimes) {
    std::string path = Put("Operate_20240502.bin", DevLogWriter::OperateLog({
                                                       {Day(2024, 5, 2, 1, 2, 3), 0x20001},
                                                       {Day(2024, 5, 2), 0x20000},
                                                       {Day(2024, 5, 2), 0x2001E},
                                                       {Day(2024, 5, 2), 0x2001F},
                                                       {Day(2024, 5, 2), 5},
                                                       {Day(2024, 5, 3), 0x20010},
                                                   }));
    CMDvrBinLog log;
    Collector seen;
    seen.Attach(&log);
    EXPECT_EQ(log.ReadAll(path.c_str()), 3);
    EXPECT_EQ(seen.Codes(), (std::vector<int>{2101, 2130, 2116}));
    ASSERT_FALSE(seen.events.empty());
    EXPECT_EQ(seen.events[0].eventClass, MDVRLOG_CLASS_OPERATION);
    const SYSTEMTIME& t = seen.events[0].time;
    EXPECT_EQ(std::vector<int>({t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond}),
              std::vector<int>({2024, 5, 2, 1, 2, 3}));

    // The date-filtered read of these logs reports nothing.
    Collector none;
    none.Attach(&log);
    // It returns 0, not -1: the file reads, but nothing is reported.
    EXPECT_EQ(log.ReadByDate(path.c_str(), 2024, 5, 2), 0);
    EXPECT_TRUE(none.events.empty());
}

// The reader takes the kind from "Operate_" in the file name. The "Alarm_" folder above it is
// ignored, so 0x20002 gives operate code 2102 three times.
TEST_F(MDvrLogTest, BinLogKindComesFromTheFileNameNotItsFolder) {
    std::vector<OperateLogEntry> entries(3, {Day(2024, 5, 2), 0x20002});
    std::string folder = m_dir.file("Alarm_logs");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::string path = folder + "/Operate_1.bin";
    ASSERT_TRUE(DevLogWriter::Write(path, DevLogWriter::OperateLog(entries)));
    CMDvrBinLog log;
    Collector seen;
    seen.Attach(&log);
    EXPECT_EQ(log.ReadAll(path.c_str()), 3);
    EXPECT_EQ(seen.Codes(), (std::vector<int>{2102, 2102, 2102}));
}

// MakeDamagedFiles gives named variants with bytes damaged at each structure and field site. The
// expected count follows the name. "cut at header" fails with -1. "cut at entry[k]" gives the k
// whole entries before the cut. A header count of 0 gives 0. One byte short gives 5. Any other
// damage still yields all 6 entries.
TEST_F(MDvrLogTest, DamagedLogsReportWhatIsWholeAndLeaveTheFileAlone) {
    constexpr int kEntries = 6;
    std::vector<EventLogEntry> events;
    std::vector<AlarmLogEntry> alarms;
    for (int i = 0; i < kEntries; ++i) {
        events.push_back({Day(2024, 5, 2, 10, i, 0), 10002, 0x1});
        alarms.push_back({Day(2024, 5, 2, 10, i, 0), 0x10001});
    }
    const struct {
        const char* name;
        DevLogFile file;
        int code;
    } logs[] = {{"mdvr.log", DevLogWriter::EventLog(events), 1017},
                {"Alarm_1.bin", DevLogWriter::AlarmLog(alarms), 1001}};
    for (const auto& l : logs) {
        auto damaged =
            testsupport::MakeDamagedFiles(l.file.bytes, testsupport::SitesOf(l.file.structures),
                                          testsupport::SitesOf(l.file.fields));
        // A last entry cut short as well.
        damaged.push_back({"one byte short", l.file.bytes});
        damaged.back().bytes.pop_back();
        // The set must hold more than kEntries variants, counting the one added above.
        ASSERT_GT(damaged.size(), static_cast<size_t>(kEntries));
        for (const auto& d : damaged) {
            int expected = kEntries;
            if (d.name == "cut at header")
                expected = -1;
            else if (d.name.rfind("cut at entry[", 0) == 0)
                expected = std::stoi(d.name.substr(13));
            else if (d.name == "header.count = 0x0")
                expected = 0;
            else if (d.name == "one byte short")
                expected = kEntries - 1;

            std::string path = m_dir.file(l.name);
            ASSERT_TRUE(testsupport::WriteFileBytes(path, d.bytes));
            // A digest taken before and after the read shows that reading never writes to the
            // file.
            uint64_t before = testsupport::FileDigest(path);
            // The factory picks the reader from the file name, so one loop covers both formats.
            std::unique_ptr<CMDvrLogBase> log = CreateMDvrLog(path.c_str());
            ASSERT_NE(log, nullptr);
            Collector seen;
            seen.Attach(log.get());
            std::string what = std::string(l.name) + ": " + d.name;
            EXPECT_EQ(log->ReadAll(path.c_str()), expected) << what;
            // A failed read (-1) must report no events at all.
            EXPECT_EQ(seen.events.size(), static_cast<size_t>(std::max(expected, 0))) << what;
            for (const Seen& s : seen.events)
                EXPECT_EQ(s.code, l.code) << what;
            EXPECT_EQ(testsupport::FileDigest(path), before) << what;
        }
    }
}

// A missing file, a 31-byte event log, a 767-byte alarm file, a directory and a null path each
// return -1 with no callback.
TEST_F(MDvrLogTest, MissingOrShortFilesReportNothing) {
    std::string missing = m_dir.file("mdvr.log");
    std::string shortEvent = m_dir.file("short/mdvr.log");
    std::string shortAlarm = m_dir.file("Alarm_2.bin");
    ASSERT_EQ(mkdir(m_dir.file("short").c_str(), 0755), 0);
    ASSERT_TRUE(testsupport::WriteFileBytes(shortEvent, std::vector<uint8_t>(31, 0xFF)));
    ASSERT_TRUE(testsupport::WriteFileBytes(shortAlarm, std::vector<uint8_t>(767, 0x01)));

    CMDvrEventLog eventLog;
    CMDvrBinLog binLog;
    Collector seen;
    seen.Attach(&eventLog);
    // One Collector on both readers, so a stray event from either one shows up at the check below.
    seen.Attach(&binLog);
    EXPECT_EQ(eventLog.ReadAll(missing.c_str()), -1);
    EXPECT_EQ(eventLog.ReadByDate(missing.c_str(), 2024, 5, 2), -1);
    EXPECT_EQ(eventLog.ReadAll(shortEvent.c_str()), -1);
    EXPECT_EQ(eventLog.ReadAll(nullptr), -1);
    EXPECT_EQ(binLog.ReadAll(shortAlarm.c_str()), -1);
    EXPECT_EQ(binLog.ReadByDate(missing.c_str(), 2024, 5, 2), -1);
    EXPECT_EQ(binLog.ReadAll(m_dir.path().c_str()), -1);
    EXPECT_TRUE(seen.events.empty());

    // A count larger than the file ends at the last whole entry; no callback is no failure.
    std::string counted =
        Put("mdvr.log", DevLogWriter::EventLog({{Day(2024, 5, 2), 10002, 0x8}}, 0xFFFFFFFF));
    CMDvrEventLog quiet;
    // A reader with no callback still counts and returns the entry.
    EXPECT_EQ(quiet.ReadAll(counted.c_str()), 1);
    EXPECT_EQ(eventLog.ReadAll(counted.c_str()), 1);
    // Only the read through eventLog reports to seen; value 0x8 gives 1019.
    EXPECT_EQ(seen.Codes(), (std::vector<int>{1019}));
}

}  // namespace
