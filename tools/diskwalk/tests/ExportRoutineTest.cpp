// The export routine on generated disk images, its files checked by ffprobe and ffmpeg.
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "AsfProbe.h"
#include "DiskWriter.h"
#include "DiskwalkText.h"
#include "ExportRoutine.h"
#include "OutputFiles.h"
#include "PermissionOverride.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;
using testsupport::WithoutPermissionOverride;

// Every file under a folder (hidden ones and temporary ones included), but the disk image
// and the logs.
std::vector<std::string> OutputsUnder(const std::string& folder) {
    // Only regular files are counted. The list is sorted so a failure prints the same order every
    // time.
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        // rfind(prefix, 0) == 0 is a starts-with test.
        if (e.is_regular_file() && name != "disk.img" && name.rfind("logfile-", 0) != 0)
            out.push_back(e.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Every folder under `folder`, sorted.
std::vector<std::string> FoldersUnder(const std::string& folder) {
    // Paths come back as "./..." because the callers pass ".", which is how the expected lists are
    // written.
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (e.is_directory())
            out.push_back(e.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The text of the export's log.
std::string LogText() {
    // Reads only the working folder, not the folders below it, since the fixture makes that the
    // log's folder.
    std::string text;
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().filename().string().rfind("logfile-", 0) == 0)
            text += testsupport::ReadFileText(e.path().string());
    return text;
}

// A reference to the shared plan is returned without copying. An error is recorded with EXPECT,
// and the plan is returned all the same.
const mkdisk::DiskPlan& Normal() {
    std::string error;
    const mkdisk::DiskPlan& plan = mkdisk::SharedNormalPlan(&error);
    EXPECT_EQ("", error);
    return plan;
}

// Every test runs with its own temporary folder as the working folder, so the export's relative
// "./..." paths and its logs stay inside it.
class ExportRoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[PATH_MAX];
        ASSERT_TRUE(getcwd(cwd, sizeof cwd));
        m_cwd = cwd;
        ASSERT_EQ(0, chdir(m_dir.path().c_str()));
        CDiskLog::Instance().Restart();  // each test's log in its own folder
    }
    void TearDown() override {
        CDiskLog::Instance().Restart();
        ASSERT_EQ(0, chdir(m_cwd.c_str()));
        // Drops the image that UseImage gave the reader, so the next test starts without one.
        DR_SetDiskImage(nullptr);
    }

    // The image must have exactly one media part, and that entry is what the export and the search
    // use.
    void UseImage(const std::vector<uint8_t>& bytes) {
        m_image = m_dir.file("disk.img");
        ASSERT_TRUE(testsupport::WriteFileBytes(m_image, bytes));
        DR_SetDiskImage(m_image.c_str());
        MediaPartTable table;
        ASSERT_EQ(1, DR_GetMediaPartInfo(&table));
        m_part = table.entries[0];
    }

    // Every recording of the image, in disk order, as the tree's items would give them.
    std::vector<ExportItem> Recordings() {
        // Opens a search over the whole part, collects every record, then frees the list and
        // closes the search. Positions count from 1 in disk order, the way the tree numbers its
        // items.
        std::vector<ExportItem> out;
        uint32_t s = DR_Search_Init(m_image.c_str(), m_part.firstSector, m_part.sectorCount,
                                    m_part.serial, m_part.sectorSize);
        // A zero handle means the search could not start.
        EXPECT_NE(0u, s);
        CCommList<RecordItem_t> list;
        DiskSearchCondition all{0, 0, 0, 0xFFFFFFFF, 255};
        DR_Search(s, &all, &list);
        int position = 0;
        for (auto* n = list.Head(); n; n = n->next) {
            ExportItem item;
            item.position = ++position;
            item.record = n->value;
            item.text = RecordText(n->value);
            out.push_back(item);
        }
        DR_FreeSearch(&list);
        DR_Search_Quit(s);
        return out;
    }

    // Each call builds a fresh routine that shares m_cancel and appends its lines to m_lines.
    // frameWritten is optional, and the cancel test uses it to stop after a given count.
    std::vector<ExportFileResult> Run(const std::vector<ExportItem>& items,
                                      std::function<void(int)> frameWritten = nullptr) {
        CExportRoutine::Sink sink;
        sink.line = [this](const std::string& line) { m_lines += line; };
        sink.frameWritten = std::move(frameWritten);
        CExportRoutine routine(m_image, m_part, sink, &m_cancel);
        routine.Run(items);
        return routine.Results();
    }

    TempDir m_dir;
    std::string m_cwd;
    std::string m_image;
    MediaPartEntry m_part{};
    std::atomic<bool> m_cancel{false};
    std::string m_lines;
};

// Checks an exported file against the recording it came from.
void CheckExport(const std::string& path, const mkdisk::PlannedRecording& rec) {
    SCOPED_TRACE(path);
    asfprobe::Report r = asfprobe::Probe(path);
    ASSERT_TRUE(r.ok) << r.error;
    const asfprobe::Stream* video = r.ByType("video");
    const asfprobe::Stream* audio = r.ByType("audio");
    ASSERT_TRUE(video && audio && r.ByType("data"));
    // sizeCode 0 means 704x576, and any other value means 352x288.
    int width = rec.sizeCode == 0 ? 704 : 352;
    int height = rec.sizeCode == 0 ? 576 : 288;
    EXPECT_EQ("h264", video->codec);
    EXPECT_EQ(width, video->width);
    EXPECT_EQ(height, video->height);
    EXPECT_EQ(8000, audio->sampleRate);

    // Video keeps the recorded spacing from the first key frame; sound and status records
    // come 5 ms after the latest stamp, in the order they were read. Stamps rise with every
    // frame written, so the order of the stamps is the order of writing (the demuxer's
    // parser may hand video packets out a little late).
    std::vector<const mkdisk::PlannedFrame*> video0, infos;
    // Plan frames of type 2 or lower are counted as the video frames, and those of type 5 as the
    // status records.
    for (const mkdisk::PlannedFrame& f : rec.frames) {
        if (f.type <= 2)
            video0.push_back(&f);
        if (f.type == 5)
            infos.push_back(&f);
    }
    std::vector<asfprobe::Packet> packets = r.packets;
    // The sort is stable, so packets with equal stamps keep the order the demuxer read them in.
    std::stable_sort(
        packets.begin(), packets.end(),
        [](const asfprobe::Packet& a, const asfprobe::Packet& b) { return a.ptsMs < b.ptsMs; });
    int64_t previous = 0;
    size_t v = 0, statusCount = 0;
    for (const asfprobe::Packet& p : packets) {
        if (p.stream == video->index) {
            ASSERT_LT(v, video0.size());
            // Stamps are measured from the first planned video frame and truncated to
            // milliseconds. A frame planned 1040000 us after 1000000 us should carry 40 ms.
            EXPECT_EQ(static_cast<int64_t>((video0[v]->timeUs - video0[0]->timeUs) / 1000), p.ptsMs)
                << "video " << v;
            ++v;
        } else {
            // Every sound or status packet must sit exactly 5 ms after the packet before it in
            // stamp order.
            EXPECT_EQ(previous + 5, p.ptsMs) << "stream " << p.stream;
            if (p.stream != audio->index) {
                uint32_t subType = infos[statusCount]->data[0];
                // The first byte of a status record picks its size: 1 gives 24 bytes, anything
                // else 68.
                EXPECT_EQ(subType == 1 ? 24 : 68, p.size) << "status " << statusCount;
                ++statusCount;
            }
        }
        previous = p.ptsMs;
    }
    EXPECT_EQ(video0.size(), v);
    EXPECT_EQ(infos.size(), statusCount);
    EXPECT_EQ("", asfprobe::DecodeErrors(path));
    // One MD5 per video packet, compared with the planned payload, shows the video passes through
    // byte for byte.
    std::vector<std::string> md5 = asfprobe::VideoPacketMd5(path);
    ASSERT_EQ(video0.size(), md5.size());
    for (size_t i = 0; i < md5.size(); ++i)
        EXPECT_EQ(asfprobe::Md5Hex(video0[i]->data.data(), video0[i]->data.size()), md5[i]) << i;
}

TEST_F(ExportRoutineTest, RecordingsAndAnUnlistedDayBecomeAsfFilesFfmpegReads) {
    UseImage(mkdisk::WriteDisk(Normal()).bytes);
    std::vector<ExportItem> items = Recordings();
    ASSERT_EQ(6u, items.size());
    // The day item is not a listed recording. It is found from dayStart and the day's text, which
    // is why the lines include "Get 1 Records".
    items.resize(3);  // unit 10000: channels 3, 0 and 12
    ExportItem day;
    day.kind = ExportItem::Kind::Day;
    day.position = 3;
    day.text = "2040-01-15";
    day.dayStart = mkdisk::Seconds(2040, 1, 15);
    items.push_back(day);
    std::vector<ExportFileResult> results = Run(items);
    ASSERT_EQ(4u, results.size()) << m_lines;
    const std::vector<std::string> paths = {
        "./Bus 12/2024-05-02/T081542000300.asf", "./Bus 12/2024-05-02/T081542000000.asf",
        "./Bus 12/2024-05-02/T081542001200.asf", "./Bus 12/2040-01-15/T120000000000.asf"};
    const std::vector<const mkdisk::PlannedRecording*> recs = {
        &Normal().units[0].recordings[0], &Normal().units[0].recordings[1],
        &Normal().units[0].recordings[2], &Normal().units[2].recordings[0]};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(results[i].ok) << results[i].error;
        EXPECT_EQ(paths[i], results[i].path);
        // written is the plan's frame count less the one dropped frame.
        EXPECT_EQ(1, results[i].dropped);  // the sound frame before the first key frame
        EXPECT_EQ(static_cast<int>(recs[i]->frames.size()) - 1, results[i].written);
        CheckExport(paths[i], *recs[i]);
    }
    EXPECT_NE(std::string::npos, m_lines.find("Get 1 Records\n"));
    EXPECT_NE(std::string::npos, m_lines.find("Export Node: 3, T081542001200.asf"));
    EXPECT_NE(std::string::npos, m_lines.find("ALL FINISHED\n"));
    // The summary line for the day's file gives its written and dropped counts and ends in OK.
    std::string summary =
        "./Bus 12/2040-01-15/T120000000000.asf: " + std::to_string(recs[3]->frames.size() - 1) +
        " frames written, 1 dropped, OK\n";
    EXPECT_NE(std::string::npos, m_lines.find(summary)) << m_lines;
}

TEST_F(ExportRoutineTest, ACancelledFileEndsAsAShorterFileThatReads) {
    UseImage(mkdisk::WriteDisk(Normal()).bytes);
    std::vector<ExportItem> items = Recordings();
    // The callback gets the running count of written frames. Setting m_cancel at 20 ends the whole
    // run, so only the first of the six items yields a result.
    std::vector<ExportFileResult> results = Run(items, [this](int written) {
        if (written == 20)
            m_cancel = true;
    });
    ASSERT_EQ(1u, results.size());
    EXPECT_TRUE(results[0].cancelled);
    EXPECT_FALSE(results[0].ok);
    EXPECT_EQ(20, results[0].written);
    asfprobe::Report r = asfprobe::Probe(results[0].path);
    ASSERT_TRUE(r.ok) << r.error;
    // The shortened file still has all three streams and exactly the 20 packets written.
    EXPECT_EQ(3u, r.streams.size());
    EXPECT_EQ(20u, r.packets.size());
    EXPECT_EQ("", asfprobe::DecodeErrors(results[0].path));
    EXPECT_NE(std::string::npos, m_lines.find("Export Cancelled\n"));
    // Kept under a name that says it is partial; nothing under the name a whole one gets.
    EXPECT_EQ("./Bus 12/2024-05-02/T081542000300-partial.asf", results[0].path);
    // FileDigest must give no value for the whole-file name, because nothing was written there.
    EXPECT_FALSE(testsupport::FileDigest("Bus 12/2024-05-02/T081542000300.asf"));
    EXPECT_NE(std::string::npos, m_lines.find(results[0].path + " ends here (kept as partial)"));
}

// Every file the export writes follows the umask.
TEST_F(ExportRoutineTest, FilesFollowTheUmask) {
    UseImage(mkdisk::WriteDisk(Normal()).bytes);
    std::vector<ExportItem> items = Recordings();
    items.resize(1);
    // With umask 027, a file created with 0666 ends up 0640. The old mask is put back straight
    // after the run, before any ASSERT can return early.
    const mode_t mask = umask(027);
    std::vector<ExportFileResult> results = Run(items);
    umask(mask);
    ASSERT_EQ(1u, results.size());
    ASSERT_TRUE(results[0].ok);
    struct stat st {};
    ASSERT_EQ(0, stat(results[0].path.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 0777);
}

TEST_F(ExportRoutineTest, AnExistingFileIsNeverOverwritten) {
    UseImage(mkdisk::WriteDisk(Normal()).bytes);
    std::vector<ExportItem> items = Recordings();
    items.resize(1);
    // The quotes keep the space in "Bus 12" inside a single folder name.
    ASSERT_EQ(0, system("mkdir -p 'Bus 12/2024-05-02'"));
    ASSERT_TRUE(testsupport::WriteFileText("Bus 12/2024-05-02/T081542000300.asf", "evidence"));
    std::vector<ExportFileResult> first = Run(items);
    // Each run picks the next free suffix: _1 and then _2. The existing file keeps its text.
    std::vector<ExportFileResult> second = Run(items);
    ASSERT_EQ(1u, first.size());
    ASSERT_EQ(1u, second.size());
    EXPECT_EQ("./Bus 12/2024-05-02/T081542000300_1.asf", first[0].path);
    EXPECT_EQ("./Bus 12/2024-05-02/T081542000300_2.asf", second[0].path);
    EXPECT_EQ("evidence", testsupport::ReadFileText("Bus 12/2024-05-02/T081542000300.asf"));
    EXPECT_EQ(testsupport::FileDigest(first[0].path) != 0, true);
}

TEST_F(ExportRoutineTest, HostileImagesAreReportedAndNothingLeavesTheWorkingFolder) {
    std::string error;
    std::vector<mkdisk::HostileImage> images = mkdisk::HostileImages(&error);
    ASSERT_EQ("", error);
    struct Expect {
        std::string image;
        std::string path;  // the first file's path ("" when none is made)
        bool ok;
        int dropped;        // -1: not checked
        std::string error;  // part of the first file's error
    };
    // path is empty when no file was made, and dropped is -1 when it is not checked. In the first
    // case the name climbing out of the folder keeps its dots but loses its separators.
    const std::vector<Expect> table = {
        {"name climbing out", "./.._.._escape_../2024-05-02/T081542000300.asf", true, 1, ""},
        {"frame channel 200", "./Bus 12/2024-05-02/T081542000300.asf", true, 2, ""},
        {"information frames of 3 bytes", "./Bus 12/2024-05-02/T081542000300.asf", true, 3, ""},
        {"recording on channel 100", "", false, 0, "channel 100 has no writer slot"},
        {"frame length 4294967295", "", false, -1, "the recording is damaged after 1 frame ("},
        {"name without its end", "", false, 0, "information cannot be read (-10"},
    };
    for (const Expect& e : table) {
        SCOPED_TRACE(e.image);
        auto it = std::find_if(images.begin(), images.end(),
                               [&](const mkdisk::HostileImage& h) { return h.name == e.image; });
        ASSERT_NE(images.end(), it);
        // The working folder is emptied before each image, so only that image's outputs are
        // counted.
        for (const auto& entry : std::filesystem::directory_iterator("."))
            std::filesystem::remove_all(entry.path());
        UseImage(it->bytes);
        std::vector<ExportItem> items = Recordings();
        ASSERT_FALSE(items.empty());
        std::vector<ExportFileResult> results = Run(items);
        ASSERT_EQ(items.size(), results.size());
        EXPECT_EQ(e.path, results[0].path);
        EXPECT_EQ(e.ok, results[0].ok) << results[0].error;
        if (e.dropped >= 0) {
            EXPECT_EQ(e.dropped, results[0].dropped);
        }
        EXPECT_NE(std::string::npos, results[0].error.find(e.error)) << results[0].error;
        // Nothing of a failed file: the files are those of the recordings exported whole,
        // and no temporary file is left.
        size_t kept = 0;
        for (const ExportFileResult& r : results)
            kept += r.ok ? 1 : 0;
        // Only files exported whole may remain, one for each ok result.
        EXPECT_EQ(kept, OutputsUnder(".").size()) << testing::PrintToString(OutputsUnder("."));
        for (const std::string& f : OutputsUnder("."))
            EXPECT_EQ(std::string::npos, f.find(".part-")) << f;
        if (!e.path.empty()) {
            char real[PATH_MAX];
            // realpath resolves the file's real place. It must start with the working folder plus
            // "/", whatever name the image gave.
            ASSERT_TRUE(realpath(e.path.c_str(), real));
            char here[PATH_MAX];
            ASSERT_TRUE(getcwd(here, sizeof here));
            EXPECT_EQ(0u, std::string(real).find(std::string(here) + "/"));
            asfprobe::Report r = asfprobe::Probe(e.path);
            EXPECT_TRUE(r.ok) << r.error;
            if (e.image == "information frames of 3 bytes") {
                // Information frames of 3 bytes yield no data packets, yet the file still reads.
                EXPECT_TRUE(r.PacketsOf("data").empty());
            }
        }
        // The other recordings of the image are exported all the same.
        for (size_t i = 1; i < results.size(); ++i)
            EXPECT_TRUE(results[i].ok) << i << ": " << results[i].error;
    }
}

// The folders an export made for files that all failed go again; a folder that existed before
// the export stays, and so does every folder something landed in.
TEST_F(ExportRoutineTest, FoldersOfFailedExportsAreRemovedWhenEmpty) {
    std::string error;
    std::vector<mkdisk::HostileImage> images = mkdisk::HostileImages(&error);
    ASSERT_EQ("", error);
    auto it = std::find_if(images.begin(), images.end(), [](const mkdisk::HostileImage& h) {
        return h.name == "frame length 4294967295";
    });
    ASSERT_NE(images.end(), it);
    using Strings = std::vector<std::string>;
    const struct {
        const char* name;
        // Folders are made in list order, so each parent exists before its child.
        Strings before;  // folders made before the export
        // With every item exported, the whole recordings keep their folders, including the second
        // day's.
        bool all;        // every recording (the others export whole), else only the damaged one
        Strings after;
    } cases[] = {
        {"nothing before", {}, false, {}},
        {"the name folder before", {"Bus 12"}, false, {"./Bus 12"}},
        {"the day folder before",
         {"Bus 12", "Bus 12/2024-05-02"},
         false,
         {"./Bus 12", "./Bus 12/2024-05-02"}},
        {"other files land", {}, true, {"./Bus 12", "./Bus 12/2024-05-02", "./Bus 12/2024-05-03"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::filesystem::directory_iterator("."))
            std::filesystem::remove_all(entry.path());
        UseImage(it->bytes);
        for (const std::string& f : c.before)
            ASSERT_EQ(0, mkdir(f.c_str(), 0755));
        std::vector<ExportItem> items = Recordings();
        ASSERT_GT(items.size(), 1u);
        if (!c.all)
            items.resize(1);
        std::vector<ExportFileResult> results = Run(items);
        ASSERT_EQ(items.size(), results.size());
        EXPECT_FALSE(results[0].ok);
        EXPECT_EQ(c.after, FoldersUnder("."));
        // Only the whole recordings leave files: all but the first when every item runs, none
        // otherwise.
        EXPECT_EQ(c.all ? results.size() - 1 : 0u, OutputsUnder(".").size());
    }
}

// A disk that fills while a file is written: the file fails with the reason, the log says
// so instead of "Finished", and nothing is left under its name or under a temporary name.
TEST_F(ExportRoutineTest, AFullDiskFailsTheFileAndLeavesNothing) {
    // The threadsafe style runs the death test in a freshly started copy of the program, so the
    // file-size limit and the ignored signal stay in that child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    UseImage(mkdisk::WriteDisk(Normal()).bytes);
    std::vector<ExportItem> items = Recordings();
    items.resize(2);
    auto run = [&] {
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG ("File too large") instead
        // of killing the process.
        signal(SIGXFSZ, SIG_IGN);
        // std::exit skips the destructors of local objects, so the TempDir is removed here. The
        // exit code tells which check failed, and the reason and lines go to stderr.
        const auto finish = [&](int code, const std::string& why = "") {
            if (code)
                fprintf(stderr, "%s\n%s\n", why.c_str(), m_lines.c_str());
            std::error_code ignored;
            std::filesystem::remove_all(m_dir.path(), ignored);
            std::exit(code);
        };
        rlimit limit{};
        // Each file may grow to 16 KiB at most, and both recordings must fail before reaching
        // their end.
        limit.rlim_cur = limit.rlim_max = 16 * 1024;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            finish(10, "setrlimit");
        std::vector<ExportFileResult> results = Run(items);
        if (results.size() != 2)
            finish(11, "results");
        for (const ExportFileResult& r : results) {
            // A failed file must leave no path, meaning nothing of it was kept.
            if (r.ok || !r.path.empty())
                finish(12, "a file was kept: " + r.path);
            if (r.error.find("File too large") == std::string::npos)
                finish(13, "reason: " + r.error);
        }
        if (!OutputsUnder(".").empty())
            finish(14, "left: " + OutputsUnder(".")[0]);
        const std::string log = LogText();
        // The log must carry the write failure and its "no file was kept" note, and no "Finished"
        // line.
        if (log.find("ExportOneFile Finished") != std::string::npos ||
            log.find("ExportOneFile Failed: ./Bus 12/2024-05-02/T081542000300.asf: writing "
                     "failed after") == std::string::npos ||
            log.find("File too large; no file was kept") == std::string::npos)
            finish(15, "log: " + log);
        if (m_lines.find("T081542000300.asf: FAILED: ./Bus 12/2024-05-02/T081542000300.asf: "
                         "writing failed after") == std::string::npos)
            finish(16, "summary");
        finish(0);
    };
    // The empty pattern accepts any stderr output, so only the exit code decides.
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

// A read-only day folder: the file cannot even be started; the failure and its reason are
// reported and logged, and the folder stays empty.
TEST_F(ExportRoutineTest, AReadOnlyFolderFailsTheFileAndLeavesNothing) {
    UseImage(mkdisk::WriteDisk(Normal()).bytes);
    std::vector<ExportItem> items = Recordings();
    items.resize(1);
    // Mode 555 lets the day folder be entered and listed but not written to.
    ASSERT_EQ(0, system("mkdir -p 'Bus 12/2024-05-02' && chmod 555 'Bus 12/2024-05-02'"));
    std::vector<ExportFileResult> results;
    WithoutPermissionOverride([&] { results = Run(items); });
    // Write access is restored before any check, so a failed ASSERT still leaves a folder the
    // TempDir can remove.
    ASSERT_EQ(0, chmod("Bus 12/2024-05-02", 0755));
    ASSERT_EQ(1u, results.size());
    EXPECT_FALSE(results[0].ok);
    EXPECT_EQ("", results[0].path);
    // The error names the path that cannot be created, then repeats it with the system's reason.
    EXPECT_EQ(
        "./Bus 12/2024-05-02/T081542000300.asf cannot be created: "
        "./Bus 12/2024-05-02/T081542000300.asf: Permission denied",
        results[0].error);
    EXPECT_TRUE(OutputsUnder(".").empty());
    EXPECT_NE(std::string::npos,
              LogText().find("ExportOneFile Failed: ./Bus 12/2024-05-02/T081542000300.asf "
                             "cannot be created: ./Bus 12/2024-05-02/T081542000300.asf: "
                             "Permission denied\n"))
        << LogText();
    EXPECT_EQ(std::string::npos, LogText().find("ExportOneFile Finished"));
    EXPECT_NE(std::string::npos, m_lines.find("T081542000300.asf: FAILED: ")) << m_lines;
}

}  // namespace
