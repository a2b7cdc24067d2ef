// The disk reader on images written by the test disk writer: lists and frames equal the
// writer's plan, hostile images give clear errors within bounds, only the format writes.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "DiskWriter.h"
#include "Platterio.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;

// Shares one plan from SharedNormalPlan across the tests; a non-empty error fails the current
// test, but the reference is still returned.
const mkdisk::DiskPlan& Normal() {
    std::string error;
    const mkdisk::DiskPlan& plan = mkdisk::SharedNormalPlan(&error);
    EXPECT_EQ("", error);
    return plan;
}

// Holds the first media part as Use reads it: v1 is firstSector, v2 sectorCount, v3 serial and v4
// sectorSize, the order in which DR_Search_Init and DR_Read_Init take them.
struct Part {
    uint32_t v1, v2, v3, v4;
};

class PlatterioTest : public ::testing::Test {
protected:
    // Clears the drive-0 image after each test so that no later test reads an image set here.
    void TearDown() override { DR_SetDiskImage(nullptr); }

    std::string WriteImage(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = m_dir.file(name);
        EXPECT_TRUE(testsupport::WriteFileBytes(path, bytes));
        return path;
    }
    // Names the image as drive 0 and returns its first media part.
    int Use(const std::string& path, Part* part) {
        DR_SetDiskImage(path.c_str());
        MediaPartTable table;
        // Fills the table with a nonzero byte pattern so that a field the reader leaves unset
        // cannot pass as zero. When n is zero or an error, part then holds that pattern, and
        // callers check only n.
        std::memset(&table, 0xAB, sizeof table);
        int n = DR_GetMediaPartInfo(&table);
        const MediaPartEntry& e = table.entries[0];
        *part = {e.firstSector, e.sectorCount, e.serial, e.sectorSize};
        return n;
    }

    TempDir m_dir;
};

// Copies a list's values in list order by following next from Head, so that lists can be compared
// as vectors.
template <typename T>
std::vector<T> Items(const CCommList<T>& list) {
    std::vector<T> out;
    for (auto* n = list.Head(); n; n = n->next)
        out.push_back(n->value);
    return out;
}

TEST_F(PlatterioTest, ListsAndFramesEqualWhatWasWritten) {
    std::string path = WriteImage("disk.img", mkdisk::WriteDisk(Normal()).bytes);
    // The digest is taken before any reader call and compared at the end, so the reader must leave
    // the image's bytes unchanged.
    uint64_t digest = testsupport::FileDigest(path);
    Part p;
    ASSERT_EQ(1, Use(path, &p));
    uint32_t s = DR_Search_Init(path.c_str(), p.v1, p.v2, p.v3, p.v4);
    ASSERT_NE(0u, s);

    CCommList<uint32_t> days;
    ASSERT_EQ(3, DR_GetDateInfo(s, &days));
    std::vector<uint32_t> wantDays = {mkdisk::Seconds(2024, 5, 2), mkdisk::Seconds(2024, 5, 3),
                                      mkdisk::Seconds(2040, 1, 15)};
    EXPECT_EQ(wantDays, Items(days));
    EXPECT_GT(wantDays[2], 0x80000000u);  // past 2038: unsigned seconds
    DR_FreeDateInfo(&days);
    EXPECT_EQ(nullptr, days.Head());

    CCommList<UnitItem_t> units;
    ASSERT_EQ(3, DR_GetUnitList(s, &units));
    std::vector<UnitItem_t> gotUnits = Items(units);
    for (size_t u = 0; u < 3; ++u) {
        // The returned unit list must be in the plan's unit order, matched index by index on block
        // and start.
        EXPECT_EQ(Normal().units[u].block, gotUnits[u].block);
        EXPECT_EQ(Normal().units[u].start, gotUnits[u].start);
    }
    DR_FreeUnitList(&units);

    uint32_t r = DR_Read_Init(path.c_str(), p.v1, p.v2, p.v3, p.v4);
    ASSERT_NE(0u, r);
    for (const mkdisk::PlannedUnit& unit : Normal().units) {
        CCommList<RecordItem_t> records;
        // The count must equal the planned recordings, so got and unit.recordings line up index by
        // index below. Matched fields show w0 holds the block, w4 the start, w5 the end, w6 the
        // events and w7 the frame count.
        ASSERT_EQ(static_cast<int>(unit.recordings.size()), DR_SearchUnit(s, unit.block, &records));
        std::vector<RecordItem_t> got = Items(records);
        for (size_t i = 0; i < got.size(); ++i) {
            const mkdisk::PlannedRecording& want = unit.recordings[i];
            SCOPED_TRACE("block " + std::to_string(unit.block) + " #" + std::to_string(i));
            EXPECT_EQ(unit.block, got[i].w0);
            EXPECT_EQ(want.channel, RecordChannel(got[i]));
            EXPECT_EQ(want.start, got[i].w4);
            EXPECT_EQ(want.end, got[i].w5);
            EXPECT_EQ(want.events, got[i].w6);
            EXPECT_EQ(want.frames.size(), got[i].w7);

            DiskRecordInfo info;
            ASSERT_EQ(PLATTERIO_OK, DR_GetInfo(r, &info, &got[i]));
            EXPECT_EQ(want.sizeCode, info.sizeCode);
            EXPECT_EQ(want.frameRate, info.frameRate);
            EXPECT_EQ(want.videoBitRate, info.videoBitRate);
            EXPECT_STREQ(want.name.c_str(), info.name);

            // A successful start hands back a positive stream number.
            int stream = DR_StartRead(r, 0, &got[i]);
            ASSERT_GT(stream, 0);
            for (const mkdisk::PlannedFrame& f : want.frames) {
                DiskFrameHeader h;
                uint8_t* data = nullptr;
                ASSERT_EQ(0, DR_ReadFrame(r, stream, &h, &data));
                EXPECT_EQ(f.timeUs, h.time);
                EXPECT_EQ(f.type, h.type);
                EXPECT_EQ(f.channel, h.channel);
                ASSERT_EQ(f.data.size(), h.length);
                EXPECT_EQ(0, std::memcmp(f.data.data(), data, h.length));
                DR_FreeFrame(&data);
                EXPECT_EQ(nullptr, data);
            }
            DiskFrameHeader h;
            uint8_t* data = nullptr;
            // A return of 1 marks the end of the stream; asking again must still give 1 and leave
            // data null, so reaching the end is not an error.
            EXPECT_EQ(1, DR_ReadFrame(r, stream, &h, &data));
            EXPECT_EQ(1, DR_ReadFrame(r, stream, &h, &data));
            EXPECT_EQ(nullptr, data);
            EXPECT_EQ(PLATTERIO_OK, DR_StopRead(r, stream));
            // Once stopped, the stream number is no longer a valid handle.
            EXPECT_EQ(PLATTERIO_E_HANDLE, DR_ReadFrame(r, stream, &h, &data));
        }
        DR_FreeSearch(&records);
    }

    // A day's search: the recordings that start on it, and one channel of them.
    CCommList<RecordItem_t> day;
    // 86399 is 86400 seconds less one, so the window covers the day from 00:00:00 to 23:59:59
    // inclusive.
    DiskSearchCondition all{0, 0, wantDays[0], wantDays[0] + 86399, 255};
    EXPECT_EQ(3, DR_Search(s, &all, &day));
    DR_FreeSearch(&day);
    DiskSearchCondition channel12{0, 0, wantDays[0], wantDays[0] + 86399, 12};
    // Only one of the three recordings that start that day is on channel 12.
    EXPECT_EQ(1, DR_Search(s, &channel12, &day));
    DR_FreeSearch(&day);
    DiskSearchCondition late{0, 0, wantDays[2], wantDays[2] + 86399, 255};
    EXPECT_EQ(1, DR_Search(s, &late, &day));
    DR_FreeSearch(&day);

    EXPECT_EQ(PLATTERIO_OK, DR_Search_Quit(s));
    EXPECT_EQ(PLATTERIO_OK, DR_Read_Quit(r));
    EXPECT_EQ(digest, testsupport::FileDigest(path));
}

TEST_F(PlatterioTest, ARecordIsReadOnlyWhenHandedBackWhole) {
    std::string path = WriteImage("disk.img", mkdisk::WriteDisk(Normal()).bytes);
    Part p;
    ASSERT_EQ(1, Use(path, &p));
    // Drive 0's name must resolve to the image given to DR_SetDiskImage in Use; drive 1 names
    // nothing, and its Read_Init gives 0 below.
    uint32_t s = DR_Search_Init("\\\\.\\PhysicalDrive0", p.v1, p.v2, p.v3, p.v4);
    ASSERT_NE(0u, s);
    CCommList<RecordItem_t> records;
    ASSERT_EQ(3, DR_SearchUnit(s, 10000, &records));
    // This is the first item of block 10000, kept exactly as the search returned it.
    RecordItem_t whole = records.Head()->value;
    uint32_t r = DR_Read_Init("\\\\.\\PhysicalDrive0", p.v1, p.v2, p.v3, p.v4);
    ASSERT_NE(0u, r);
    ASSERT_GT(DR_StartRead(r, 0, &whole), 0);
    // What an item text carries: no unit, index or unit sector.
    RecordItem_t fromText{0, 0, whole.w2, 0, whole.w4, whole.w5, whole.w6, whole.w7};
    // Each altered copy must be refused with PLATTERIO_E_RECORD, so the reader checks the whole
    // item and not only the fields a caller could rebuild from text.
    RecordItem_t otherStart = whole;
    otherStart.w4 += 1;
    RecordItem_t otherIndex = whole;
    otherIndex.w1 = 77;
    for (const RecordItem_t& bad : {fromText, otherStart, otherIndex})
        EXPECT_EQ(PLATTERIO_E_RECORD, DR_StartRead(r, 0, &bad));
    // A nonzero second argument is refused as an argument error, even with a valid record.
    EXPECT_EQ(PLATTERIO_E_ARGUMENT, DR_StartRead(r, 1, &whole));
    EXPECT_EQ(0u, DR_Read_Init("\\\\.\\PhysicalDrive1", p.v1, p.v2, p.v3, p.v4));
    // With the serial off by one, the part no longer matches and Read_Init gives 0.
    EXPECT_EQ(0u, DR_Read_Init(path.c_str(), p.v1, p.v2, p.v3 + 1, p.v4));
    EXPECT_EQ(PLATTERIO_E_ARGUMENT, DR_GetDateInfo(s, nullptr));
    // Handles are kinds apart: a search handle passed where a read handle is needed gives
    // PLATTERIO_E_HANDLE.
    EXPECT_EQ(PLATTERIO_E_HANDLE, DR_StartRead(s, 0, &whole));  // a search is no read
    DR_FreeSearch(&records);
    DR_Search_Quit(s);
    DR_Read_Quit(r);
    CCommList<uint32_t> days;
    // After quitting, every call on s or r fails as a stale handle, including a second quit.
    EXPECT_EQ(PLATTERIO_E_HANDLE, DR_GetDateInfo(s, &days));
    EXPECT_EQ(PLATTERIO_E_HANDLE, DR_Search_Quit(s));
    EXPECT_EQ(PLATTERIO_E_HANDLE, DR_Read_Quit(r));
    uint8_t* none = nullptr;
    // Freeing a frame pointer that is already null is accepted.
    EXPECT_EQ(PLATTERIO_OK, DR_FreeFrame(&none));
}

TEST_F(PlatterioTest, EmptyPartlessAndMissingDisks) {
    Part p;
    // A disk with one part but nothing recorded yields zero days and zero units, not an error.
    std::string empty = WriteImage("empty.img", mkdisk::WriteDisk(mkdisk::EmptyPlan()).bytes);
    ASSERT_EQ(1, Use(empty, &p));
    uint32_t s = DR_Search_Init(empty.c_str(), p.v1, p.v2, p.v3, p.v4);
    CCommList<uint32_t> days;
    CCommList<UnitItem_t> units;
    EXPECT_EQ(0, DR_GetDateInfo(s, &days));
    EXPECT_EQ(0, DR_GetUnitList(s, &units));
    DR_Search_Quit(s);

    std::string partless =
        WriteImage("partless.img", mkdisk::WriteDisk(mkdisk::PartlessPlan()).bytes);
    // An image with no parts reports 0 parts. Files that cannot be opened and files that open but
    // are not images give different negative codes.
    EXPECT_EQ(0, Use(partless, &p));
    EXPECT_EQ(PLATTERIO_E_OPEN, Use("", &p));
    EXPECT_EQ(PLATTERIO_E_OPEN, Use(m_dir.file("missing.img"), &p));
    // /dev/zero opens, but its contents are not an image, so it gives PLATTERIO_E_NOT_IMAGE rather
    // than PLATTERIO_E_OPEN.
    EXPECT_EQ(PLATTERIO_E_NOT_IMAGE, Use("/dev/zero", &p));
    std::string text = m_dir.file("notes.txt");
    testsupport::WriteFileText(text, "not a disk");
    EXPECT_EQ(PLATTERIO_E_NOT_IMAGE, Use(text, &p));
}

// Every list and every frame of a possibly damaged image; returns the first error met (or 0)
// and how many frames were delivered.
int WalkAll(const std::string& path, int* frames) {
    *frames = 0;
    DR_SetDiskImage(path.c_str());
    MediaPartTable table;
    int n = DR_GetMediaPartInfo(&table);
    // Zero parts or an error ends the walk with that value, so a partless image counts as success
    // with no frames.
    if (n <= 0)
        return n;
    const MediaPartEntry& e = table.entries[0];
    uint32_t s = DR_Search_Init(path.c_str(), e.firstSector, e.sectorCount, e.serial, e.sectorSize);
    // A search that cannot be opened is reported as PLATTERIO_E_PART.
    if (!s)
        return PLATTERIO_E_PART;
    // Only the first negative result is kept; later calls still run, so one damaged record does
    // not hide problems in the rest.
    int firstError = 0;
    CCommList<uint32_t> days;
    int r = DR_GetDateInfo(s, &days);
    if (r < 0)
        firstError = r;
    CCommList<RecordItem_t> records;
    DiskSearchCondition all{0, 0, 0, 0xFFFFFFFF, 255};
    r = DR_Search(s, &all, &records);
    if (r < 0 && !firstError)
        firstError = r;
    uint32_t rd = DR_Read_Init(path.c_str(), e.firstSector, e.sectorCount, e.serial, e.sectorSize);
    // If Read_Init fails, rd stays zero, every record is skipped and no error is recorded for it.
    for (auto* node = records.Head(); node && rd; node = node->next) {
        DiskRecordInfo info;
        r = DR_GetInfo(rd, &info, &node->value);
        if (r < 0 && !firstError)
            firstError = r;
        int stream = DR_StartRead(rd, 0, &node->value);
        if (stream < 0) {
            // A refused record becomes the first error if none came before, and the walk moves on
            // to the next record.
            firstError = firstError ? firstError : stream;
            continue;
        }
        // Each stream is capped at 100000 frames so that an image whose frames never end cannot
        // hang the test.
        for (int guard = 0; guard < 100000; ++guard) {
            DiskFrameHeader h;
            uint8_t* data = nullptr;
            r = DR_ReadFrame(rd, stream, &h, &data);
            // The frame is freed after every read, including the end and errors, since freeing a
            // null pointer is accepted.
            DR_FreeFrame(&data);
            // A result of 0 means a frame was delivered, 1 the end of the stream and a negative
            // value an error; both 1 and errors end the loop.
            if (r != 0) {
                if (r < 0 && !firstError)
                    firstError = r;
                break;
            }
            ++*frames;
        }
        DR_StopRead(rd, stream);
    }
    DR_Read_Quit(rd);
    DR_Search_Quit(s);
    return firstError;
}

// Each hostile image must walk to a result of zero or below, match its listed code when it has
// one, and stay byte for byte unchanged.
TEST_F(PlatterioTest, HostileImagesGiveClearErrorsAndStayUnchanged) {
    std::string error;
    std::vector<mkdisk::HostileImage> images = mkdisk::HostileImages(&error);
    ASSERT_EQ("", error);
    // What some of them must give; the rest must only end cleanly.
    const std::map<std::string, int> expected = {
        {"unit chain loops", PLATTERIO_E_LOOP},
        {"unit count above the chain", PLATTERIO_E_BOUNDS},
        {"unit count below the chain", PLATTERIO_E_BOUNDS},
        {"unit without its signature", PLATTERIO_E_DAMAGED},
        {"record count 4294967295", PLATTERIO_E_BOUNDS},
        {"data length 4294967295", 0},  // that recording is left out, the rest listed
        {"frame length 4294967295", PLATTERIO_E_BOUNDS},
        {"part count 4294967295", PLATTERIO_E_BOUNDS},
        {"sector count 4294967295", PLATTERIO_E_TRUNCATED},
        {"name without its end", PLATTERIO_E_DAMAGED},
        {"no signature", PLATTERIO_E_NOT_IMAGE},
        {"frame channel 200", 0},
        {"information frames of 3 bytes", 0},
        {"cut at 100", PLATTERIO_E_TRUNCATED},
    };
    for (const mkdisk::HostileImage& h : images) {
        SCOPED_TRACE(h.name);
        std::string path = WriteImage(testsupport::CaseName(h.name) + ".img", h.bytes);
        uint64_t digest = testsupport::FileDigest(path);
        int frames = 0;
        int r = WalkAll(path, &frames);
        EXPECT_LE(r, 0);
        auto it = expected.find(h.name);
        if (it != expected.end()) {
            EXPECT_EQ(it->second, r);
        }
        EXPECT_EQ(digest, testsupport::FileDigest(path));
    }
}

// Four threads walk the same image at once, each with its own handles. Each must end without error
// and deliver as many frames as the walk run alone.
TEST_F(PlatterioTest, ReadsOnManyThreadsAtOnceAgree) {
    std::string path = WriteImage("disk.img", mkdisk::WriteDisk(Normal()).bytes);
    Part p;
    ASSERT_EQ(1, Use(path, &p));
    int alone = 0;
    ASSERT_EQ(0, WalkAll(path, &alone));
    // Threads that disagree are counted atomically, since the lambdas increment the count
    // concurrently.
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            int frames = 0;
            if (WalkAll(path, &frames) != 0 || frames != alone)
                ++bad;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(0, bad.load());
}

std::string g_detail;
// Appends each formatted piece to g_detail; vsnprintf truncates any piece longer than 4095
// characters.
void CollectDetail(const char* format, ...) {
    char line[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g_detail += line;
}

TEST_F(PlatterioTest, DetailDescribesDiskPartUnitsAndRecordings) {
    std::string path = WriteImage("disk.img", mkdisk::WriteDisk(Normal()).bytes);
    Part p;
    ASSERT_EQ(1, Use(path, &p));
    // Cleared before the call, because g_detail is global and keeps text from earlier runs.
    g_detail.clear();
    // The detail arrives through the callback in pieces. The checks below look for each line
    // anywhere in the joined text, so the order of the lines is not tested.
    EXPECT_EQ(PLATTERIO_OK, DR_GetDiskDetail(path.c_str(), p.v1, p.v2, p.v3, p.v4, &CollectDetail));
    EXPECT_NE(std::string::npos, g_detail.find("Parts: 2\n"));
    EXPECT_NE(std::string::npos, g_detail.find("model KV-MDVR8"));
    EXPECT_NE(std::string::npos, g_detail.find("block10002  2040-01-15 12:00:00  1 recordings"));
    EXPECT_NE(std::string::npos, g_detail.find("channel 12  2024-05-02 08:15:42 ~ 08:15:44"));
    // A null callback is an argument error.
    EXPECT_EQ(PLATTERIO_E_ARGUMENT,
              DR_GetDiskDetail(path.c_str(), p.v1, p.v2, p.v3, p.v4, nullptr));
}

// Formatting the part must leave an image that walks without error, delivers no frames and lists
// no days. The file keeps its size, and a sibling copy stays byte-identical.
TEST_F(PlatterioTest, FormatEmptiesOnlyTheChosenImage) {
    std::vector<uint8_t> bytes = mkdisk::WriteDisk(Normal()).bytes;
    std::string path = WriteImage("disk.img", bytes);
    std::string sibling = WriteImage("sibling.img", bytes);
    Part p;
    ASSERT_EQ(1, Use(path, &p));
    MediaPartTable table;
    ASSERT_EQ(1, DR_GetMediaPartInfo(&table));
    // The format acts on the image named by DR_SetDiskImage in Use, with the table read from that
    // image.
    ASSERT_EQ(PLATTERIO_OK, DR_FormatMediaPart(&table));
    int frames = -1;
    EXPECT_EQ(0, WalkAll(path, &frames));
    EXPECT_EQ(0, frames);
    uint32_t s = DR_Search_Init(path.c_str(), p.v1, p.v2, p.v3, p.v4);
    CCommList<uint32_t> days;
    EXPECT_EQ(0, DR_GetDateInfo(s, &days));
    DR_Search_Quit(s);
    EXPECT_EQ(bytes, testsupport::ReadFileBytes(sibling));
    EXPECT_EQ(bytes.size(), testsupport::ReadFileBytes(path).size());
}

TEST_F(PlatterioTest, FormatRefusesWhatIsNotAWritableImage) {
    std::vector<uint8_t> bytes = mkdisk::WriteDisk(Normal()).bytes;
    std::string image = WriteImage("disk.img", bytes);
    Part p;
    ASSERT_EQ(1, Use(image, &p));
    MediaPartTable table;
    ASSERT_EQ(1, DR_GetMediaPartInfo(&table));

    std::string readOnly = WriteImage("readonly.img", bytes);
    ASSERT_EQ(0, chmod(readOnly.c_str(), 0444));
    std::string fifo = m_dir.file("fifo.img");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
    std::string link = m_dir.file("zero.img");
    // The link points to /dev/zero, so the format must judge what the path resolves to and not
    // only its name.
    ASSERT_EQ(0, symlink("/dev/zero", link.c_str()));
    std::string text = m_dir.file("notes.txt");
    testsupport::WriteFileText(text, std::string(1024, 'x'));
    struct Case {
        std::string path;
        int result;
    };
    for (const Case& c :
         {Case{"/dev/null", PLATTERIO_E_NOT_IMAGE}, Case{link, PLATTERIO_E_NOT_IMAGE},
          Case{fifo, PLATTERIO_E_NOT_IMAGE}, Case{text, PLATTERIO_E_NOT_IMAGE},
          Case{readOnly, PLATTERIO_E_READ_ONLY}}) {
        SCOPED_TRACE(c.path);
        // Only regular files have contents to compare (reading the FIFO or /dev/zero
        // would never end).
        struct stat st {};
        bool regular = stat(c.path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        // Paths that are not regular files get 0 and skip the comparison.
        uint64_t before = regular ? testsupport::FileDigest(c.path) : 0;
        DR_SetDiskImage(c.path.c_str());
        EXPECT_EQ(c.result, DR_FormatMediaPart(&table));
        if (regular) {
            EXPECT_EQ(before, testsupport::FileDigest(c.path));
        }
    }
    // A table that names another part than the image has.
    DR_SetDiskImage(image.c_str());
    MediaPartTable other = table;
    // Flipping the serial's low bit keeps the rest of the table, so only the serial mismatch can
    // cause PLATTERIO_E_PART, and the image must stay unchanged.
    other.entries[0].serial ^= 1;
    EXPECT_EQ(PLATTERIO_E_PART, DR_FormatMediaPart(&other));
    EXPECT_EQ(bytes, testsupport::ReadFileBytes(image));
}

}  // namespace

namespace {

std::string LastError() {
    // Zeroed so the result is an empty string if DR_GetLastErrorText writes nothing.
    char text[512] = {};
    DR_GetLastErrorText(text, sizeof text);
    return text;
}

// Parameterized over every image UnusableImages returns; TearDown clears the drive-0 image as
// PlatterioTest does.
class UnusableImageTest : public ::testing::TestWithParam<mkdisk::UnusableImage> {
protected:
    void TearDown() override { DR_SetDiskImage(nullptr); }
    TempDir m_dir;
};

// Each way an image can be unusable gives its own result and a reason that names the path
// and the place of the damage.
TEST_P(UnusableImageTest, GivesItsOwnResultAndReason) {
    const mkdisk::UnusableImage& image = GetParam();
    const std::string path = m_dir.file("disk.img");
    ASSERT_TRUE(mkdisk::PlaceImage(image, path));
    DR_SetDiskImage(path.c_str());
    MediaPartTable table;
    EXPECT_EQ(image.result, DR_GetMediaPartInfo(&table));
    const std::string reason = LastError();
    // The reason must begin with the image path (found at position 0) and contain the image's
    // expected reason text somewhere.
    EXPECT_EQ(0u, reason.find(path)) << reason;
    EXPECT_NE(std::string::npos, reason.find(image.reason)) << reason;
    // A search on the same unusable image fails with 0, and the last error text must still equal
    // the reason from DR_GetMediaPartInfo.
    EXPECT_EQ(0u, DR_Search_Init(path.c_str(), 1, 1, 1, 512));
    EXPECT_EQ(reason, LastError());
}

// Supplies the parameters; a non-empty generator error is reported through EXPECT_EQ, and whatever
// images came back are still used.
std::vector<mkdisk::UnusableImage> Unusable() {
    std::string error;
    std::vector<mkdisk::UnusableImage> images = mkdisk::UnusableImages(&error);
    EXPECT_EQ("", error);
    return images;
}

// Each instance is named from its image's name through CaseName, so a failure names the image.
INSTANTIATE_TEST_SUITE_P(Images, UnusableImageTest, ::testing::ValuesIn(Unusable()),
                         [](const auto& info) { return testsupport::CaseName(info.param.name); });

std::mutex g_notesLock;
std::string g_notes;

// Formats a note of up to 511 characters and appends it under g_notesLock, so appends made from
// different threads do not interleave.
void KeepNote(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(g_notesLock);
    g_notes += text;
}

// One record entry whose data length reads 0xFFFFFFFF: that recording is left out and noted,
// every other one is listed and reads.
TEST_F(PlatterioTest, ABadRecordEntryIsSkippedAndTheRestListed) {
    std::string error;
    std::string path = WriteImage("damaged.img", mkdisk::DamagedRecordImage(&error));
    ASSERT_EQ("", error);
    Part p{};
    ASSERT_EQ(1, Use(path, &p));
    // Cleared before the callback is set, since g_notes outlives each test.
    g_notes.clear();
    DR_SetNoteCallback(&KeepNote);
    uint32_t s = DR_Search_Init(path.c_str(), p.v1, p.v2, p.v3, p.v4);
    ASSERT_NE(0u, s);
    CCommList<uint32_t> days;
    // The skipped recording does not remove its day: all three days remain.
    EXPECT_EQ(3, DR_GetDateInfo(s, &days));
    CCommList<RecordItem_t> all;
    DiskSearchCondition everything{0, 0, 0, 0xFFFFFFFF, 255};
    // Five recordings are listed in all, two of them in block 10000 once its second entry is
    // skipped.
    ASSERT_EQ(5, DR_Search(s, &everything, &all));
    CCommList<RecordItem_t> unit;
    EXPECT_EQ(2, DR_SearchUnit(s, 10000, &unit));
    DR_Search_Quit(s);
    // The callback is unset before the checks, so later reader calls send no notes into g_notes.
    DR_SetNoteCallback(nullptr);
    EXPECT_NE(std::string::npos,
              g_notes.find("block10000 record 1 skipped: its data (4294967295 bytes at sector "))
        << g_notes;
    // The listed ones are those the writer wrote, the second of block 10000 left out.
    std::vector<RecordItem_t> listed = Items(all);
    // w1 holds each recording's index within its block. The listed indices 0 and 2 show that index
    // 1 is the one left out and that the others keep their numbers.
    EXPECT_EQ(0u, listed[0].w1);
    EXPECT_EQ(2u, listed[1].w1);
    uint32_t rd = DR_Read_Init(path.c_str(), p.v1, p.v2, p.v3, p.v4);
    for (const RecordItem_t& r : listed) {
        DiskRecordInfo info;
        // Every listed recording must give its information without error, including those after
        // the skipped one.
        EXPECT_EQ(0, DR_GetInfo(rd, &info, &r));
    }
    DR_Read_Quit(rd);
}

}  // namespace
