// The library through its exports, bound from a folder of its own, on recordings of the test
// plug-in: handles, opening, the blocks handed over, the output files, stopping, failures.

#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ExportRun.h"
#include "FileUtil.h"
#include "PermissionOverride.h"
#include "RunProgram.h"
#include "ScriptRecording.h"
#include "TestSupport.h"
#include "TrackoutLibrary.h"

namespace {

using scriptrec::Fix;
using scriptrec::Sample;
using scriptrec::ScriptRecording;
using testsupport::NamesIn;
using testsupport::TempDir;
using trackouttest::ExportRun;
using trackouttest::RunExport;
using trackouttest::TrackoutLibrary;

const std::vector<std::string> kExports = {
    "GpsDataExport_CloseFile",
    "GpsDataExport_ExportFile",
    "GpsDataExport_GetErrorText",
    "GpsDataExport_GetFilePath",
    "GpsDataExport_Initialize",
    "GpsDataExport_OpenFile",
    "GpsDataExport_SetBFrameCallBack",
    "GpsDataExport_SetEndCallBack",
    "GpsDataExport_Start",
    "GpsDataExport_Stop",
    "GpsDataExport_UnInitialize",
};

class TrackoutExports : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(lib().ok()) << lib().error(); }
    static TrackoutLibrary& lib() { return TrackoutLibrary::Get(); }

    std::string Write(const std::string& name, const ScriptRecording& rec) {
        const std::string path = m_dir.file(name);
        EXPECT_TRUE(scriptrec::Write(path, rec));
        return path;
    }

    // A recording with a GPS block every second from 0 to `seconds` - 1 and video around.
    std::string WriteDrive(const std::string& name, int seconds, uint32_t flags = 0) {
        ScriptRecording rec;
        for (int s = 0; s < seconds; ++s) {
            rec.AddVideo(s * 1000, true);
            rec.AddBlock(s * 1000, scriptrec::GpsBlock(Fix(114 + s * 0.0001, 22.5)), flags);
            rec.AddVideo(s * 1000 + 500, false);
        }
        return Write(name, rec);
    }

    static std::vector<uint64_t> Times(const std::vector<trackouttest::ReceivedBlock>& blocks) {
        std::vector<uint64_t> times;
        for (const auto& b : blocks)
            times.push_back(b.time);
        return times;
    }

    TempDir m_dir;
};

TEST_F(TrackoutExports, ExportsExactlyItsCalls) {
    testsupport::ProgramResult nm;
    ASSERT_TRUE(testsupport::RunProgram(
        {"nm", "-D", "--defined-only", "--format=just-symbols", trackouttest::BuiltLibraryPath()},
        &nm));
    ASSERT_EQ(nm.exitCode, 0) << nm.err;
    std::vector<std::string> names;
    std::istringstream lines(nm.out);
    for (std::string line; std::getline(lines, line);)
        names.push_back(line);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, kExports);

    void* module = dlopen(trackouttest::BuiltLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(module) << dlerror();
    for (const std::string& name : kExports)
        EXPECT_TRUE(dlsym(module, name.c_str())) << name;
    dlclose(module);
}

TEST_F(TrackoutExports, UnknownAndClosedHandlesFail) {
    const std::string path = WriteDrive("a.kvs", 3);
    ExportRun run;
    ASSERT_EQ(run.Open({path}), 0);
    const GPSEXPORT_HANDLE open = run.Handle();
    ASSERT_NE(open, 0u);
    ASSERT_EQ(run.Close(), 0);
    char buffer[GPSEXPORT_PATH_SIZE];
    for (GPSEXPORT_HANDLE h : {0u, open, open + 1000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(lib().Calls().ExportFile(h, GPSEXPORT_TYPE_KML, m_dir.file("x.avi").c_str()), 1)
            << h;
        EXPECT_EQ(lib().Calls().GetFilePath(h, buffer, sizeof buffer), 1) << h;
        EXPECT_EQ(lib().Calls().SetBFrameCallBack(h, nullptr, nullptr), 1) << h;
        EXPECT_EQ(lib().Calls().SetEndCallBack(h, nullptr, nullptr), 1) << h;
        EXPECT_EQ(lib().Calls().Start(h, 0, 1000), 1) << h;
        EXPECT_EQ(lib().Calls().Stop(h), 1) << h;
        EXPECT_EQ(lib().Calls().CloseFile(h), 1) << h;
    }
    EXPECT_FALSE(FileExists(m_dir.file("x.kml")));
}

struct OpenCase {
    const char* name;
    std::vector<std::string> files;  // "ok", "password", "missing", "long", "unterminated"
    std::string key;
    int expected;
};

void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.name;
}

class OpenResults : public TrackoutExports, public testing::WithParamInterface<OpenCase> {};

TEST_P(OpenResults, GiveTheFailingFilesCode) {
    const OpenCase& c = GetParam();
    ScriptRecording locked;
    locked.openResult = 2;
    const std::string ok = WriteDrive("ok.kvs", 2);
    const std::string password = Write("locked.kvs", locked);
    std::vector<std::array<char, GPSEXPORT_PATH_SIZE>> slots(std::max<size_t>(c.files.size(), 1));
    for (size_t i = 0; i < c.files.size(); ++i) {
        const std::string& f = c.files[i];
        std::string path = f == "ok" ? ok : f == "password" ? password : m_dir.file("none.kvs");
        if (f == "long")
            path = m_dir.path() + std::string(300, 'x') + ".kvs";
        slots[i].fill('x');
        if (f != "unterminated") {
            std::memcpy(slots[i].data(), path.data(), std::min(path.size(), slots[i].size() - 1));
            slots[i][std::min(path.size(), slots[i].size() - 1)] = 0;
        }
    }
    std::vector<int32_t> channels(slots.size(), 0);
    char key[GPSEXPORT_KEY_SIZE];
    std::memset(key, 'k', sizeof key);
    if (c.key != "unterminated") {
        std::memset(key, 0, sizeof key);
        std::strncpy(key, c.key.c_str(), sizeof key - 1);
    }
    GPSEXPORT_HANDLE handle = 77;
    const int result = lib().Calls().OpenFile(
        key, reinterpret_cast<const char(*)[GPSEXPORT_PATH_SIZE]>(slots.data()), channels.data(),
        static_cast<int32_t>(c.files.size()), &handle);
    EXPECT_EQ(result, c.expected);
    if (result == 0) {
        EXPECT_NE(handle, 0u);
        lib().Calls().CloseFile(handle);
    } else {
        EXPECT_EQ(handle, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, OpenResults,
    testing::Values(
        OpenCase{"one file any plugin", {"ok"}, "", 0},
        OpenCase{"one file named plugin", {"ok"}, "libsorvat_kvscript.so", 0},
        OpenCase{"sixteen files", std::vector<std::string>(16, "ok"), "", 0},
        OpenCase{"password", {"password"}, "", 2},
        OpenCase{"password after a good file", {"ok", "password"}, "libsorvat_kvscript.so", 2},
        OpenCase{"missing", {"missing"}, "", 1},
        OpenCase{"unknown plugin", {"ok"}, "libsorvat_none.so", 1},
        OpenCase{"other plugin", {"ok"}, "libsorvat_aspen.so", 1},
        OpenCase{"unterminated key", {"ok"}, "unterminated", 1},
        OpenCase{"path too long", {"long"}, "", 1},
        OpenCase{"unterminated path", {"unterminated"}, "", 1}, OpenCase{"no file", {}, "", 1},
        OpenCase{"seventeen files", std::vector<std::string>(17, "ok"), "", 1}),
    [](const auto& info) { return testsupport::CaseName(info.param.name); });

// Each channel file carries the vehicle's data: the same block comes once, the blocks of all
// files in time order, with the channel number of the file that had it first.
TEST_F(TrackoutExports, BlocksComeOnceInTimeOrder) {
    ScriptRecording a, b;
    const auto fixAt = [](int s) { return scriptrec::GpsBlock(Fix(114 + s, 22)); };
    // Different blocks of one moment are all given: a sensor block beside a fix, and a
    // file's own fix at a moment the other has too.
    for (int s = 0; s < 4; ++s) {
        a.AddBlock(s * 1000, fixAt(s));
        if (s == 1)
            a.AddBlock(1000, scriptrec::GSensorBlock(Sample(1, 2, 3)));
        b.AddBlock(s * 1000, fixAt(s));
        if (s == 2) {
            b.AddBlock(2000, scriptrec::GpsBlock(Fix(0, 0)));
            b.AddBlock(2500, scriptrec::GSensorBlock(Sample(4, 5, 6)), scriptrec::kInRequest);
        }
    }
    b.AddBlock(3000, fixAt(3));  // twice in the same file
    const auto r = RunExport({Write("a.kvs", a), Write("b.kvs", b)}, 0, "", 0, 60000, {5, 9});
    ASSERT_TRUE(r.ended);
    std::vector<std::pair<int, uint64_t>> got;
    for (const auto& block : r.blocks)
        got.emplace_back(block.channel, block.time);
    const std::vector<std::pair<int, uint64_t>> expected = {
        {5, 0}, {5, 1000000}, {5, 1000000}, {5, 2000000}, {9, 2000000}, {9, 2500000}, {5, 3000000}};
    EXPECT_EQ(got, expected);
    ASSERT_EQ(r.blocks.size(), expected.size());
    EXPECT_EQ(r.blocks[2].bytes, scriptrec::GSensorBlock(Sample(1, 2, 3)));
    EXPECT_EQ(r.blocks[4].bytes, scriptrec::GpsBlock(Fix(0, 0)));
    EXPECT_EQ(r.ends, std::vector<int>{0});
}

struct SpanCase {
    const char* name;
    int startMs;
    int endMs;
    std::vector<int> expectedMs;  // block times handed over
};

void PrintTo(const SpanCase& c, std::ostream* os) {
    *os << c.name;
}

class Span : public TrackoutExports, public testing::WithParamInterface<SpanCase> {};

// Blocks at 0.5 s steps over 20 s, key frames every 4 s: both ends are included, and a
// span that starts late seeks without losing a block stored before its key frame.
TEST_P(Span, GivesTheBlocksOfTheSpan) {
    ScriptRecording rec;
    for (int ms = 0; ms < 20000; ms += 500) {
        if (ms % 4000 == 0)
            rec.AddBlock(ms, scriptrec::GpsBlock(Fix(ms, 1)));
        rec.AddVideo(ms, ms % 4000 == 0);
        if (ms % 4000 != 0)
            rec.AddBlock(ms, scriptrec::GpsBlock(Fix(ms, 1)));
    }
    const SpanCase& c = GetParam();
    const auto r = RunExport({Write("span.kvs", rec)}, 0, "", c.startMs, c.endMs);
    ASSERT_TRUE(r.ended);
    std::vector<int> got;
    for (const auto& block : r.blocks)
        got.push_back(static_cast<int>(block.time / 1000));
    EXPECT_EQ(got, c.expectedMs);
}

INSTANTIATE_TEST_SUITE_P(
    Spans, Span,
    testing::Values(SpanCase{"start equals end on a block", 8000, 8000, {8000}},
                    SpanCase{"start equals end between blocks", 8100, 8100, {}},
                    SpanCase{"both ends on blocks", 1000, 2500, {1000, 1500, 2000, 2500}},
                    SpanCase{"late start at a key frame", 12000, 13000, {12000, 12500, 13000}},
                    SpanCase{"last blocks", 18500, 60000, {18500, 19000, 19500}},
                    SpanCase{"past the end", 30000, 40000, {}}),
    [](const auto& info) { return testsupport::CaseName(info.param.name); });

TEST_F(TrackoutExports, RefusesBadStarts) {
    const std::string path = WriteDrive("a.kvs", 2);
    for (auto [start, end] : std::vector<std::pair<int, int>>{{-1, 100}, {500, 499}}) {
        ExportRun run;
        ASSERT_EQ(run.Open({path}), 0);
        EXPECT_EQ(run.Start(start, end), 1) << start << " " << end;
    }
    ExportRun twice;
    ASSERT_EQ(twice.Open({path}), 0);
    ASSERT_EQ(twice.Start(0, 1000), 0);
    EXPECT_EQ(twice.Start(0, 1000), 1);
    EXPECT_TRUE(twice.WaitForEnd());
    EXPECT_EQ(lib().Calls().SetEndCallBack(twice.Handle(), nullptr, nullptr), 1);
    EXPECT_EQ(twice.Ends(), std::vector<int>{0});
}

TEST_F(TrackoutExports, OutputFileIsNamedOnceAndReported) {
    const std::string path = WriteDrive("CH01.kvs", 2);
    ExportRun run;
    ASSERT_EQ(run.Open({path}), 0);
    EXPECT_EQ(run.Export(3, m_dir.file("CH01.avi")), 1);
    EXPECT_EQ(run.Export(GPSEXPORT_TYPE_KML, m_dir.file("no/CH01.avi")), 1);
    ASSERT_EQ(run.Export(GPSEXPORT_TYPE_KML, m_dir.file("CH01.avi")), 0);
    EXPECT_EQ(run.Output(), m_dir.file("CH01.kml"));
    EXPECT_EQ(run.Export(GPSEXPORT_TYPE_GPS_TEXT, m_dir.file("CH01.avi")), 1);
    char small[8];
    EXPECT_EQ(lib().Calls().GetFilePath(run.Handle(), small, sizeof small), 1);
    // The recording itself is never the output, even when its folder is the output folder.
    ExportRun own;
    ASSERT_EQ(own.Open({path}), 0);
    const uint64_t digest = testsupport::FileDigest(path);
    ASSERT_EQ(own.Export(GPSEXPORT_TYPE_KML, path), 0);
    EXPECT_EQ(own.Output(), m_dir.file("CH01_1.kml"));
    EXPECT_EQ(testsupport::FileDigest(path), digest);
}

// An output file that cannot be made (a read-only folder) is a failure to the end: the start
// is refused with the reason kept, no block and no end come, and nothing is written; with a
// file made afterwards in a folder that takes it, the export runs and ends well.
TEST_F(TrackoutExports, AnExportWhoseFileCannotBeMadeDoesNotStart) {
    const std::string path = WriteDrive("CH01.kvs", 3);
    const std::string locked = m_dir.file("locked");
    ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
    for (int type : {GPSEXPORT_TYPE_KML, GPSEXPORT_TYPE_GPS_TEXT, GPSEXPORT_TYPE_SENSOR_TEXT}) {
        SCOPED_TRACE(type);
        ExportRun run;
        ASSERT_EQ(run.Open({path}), 0);
        testsupport::WithoutPermissionOverride(
            [&] { EXPECT_EQ(run.Export(type, locked + "/CH01.avi"), 1); });
        char why[GPSEXPORT_PATH_SIZE + 128] = {};
        ASSERT_EQ(lib().Calls().GetErrorText(run.Handle(), why, sizeof why), 0);
        EXPECT_NE(std::string(why).find(locked), std::string::npos) << why;
        EXPECT_NE(std::string(why).find("Permission denied"), std::string::npos) << why;
        EXPECT_EQ(run.Start(0, 3000), 1);
        EXPECT_EQ(run.Close(), 0);
        EXPECT_TRUE(run.Ends().empty()) << "an end came: " << run.Ends().front();
        EXPECT_TRUE(run.Blocks().empty());
        EXPECT_TRUE(NamesIn(locked).empty());

        ExportRun again;
        ASSERT_EQ(again.Open({path}), 0);
        testsupport::WithoutPermissionOverride(
            [&] { EXPECT_EQ(again.Export(type, locked + "/CH01.avi"), 1); });
        ASSERT_EQ(again.Export(type, m_dir.file("CH01.avi")), 0);
        ASSERT_EQ(again.Start(0, 3000), 0);
        ASSERT_TRUE(again.WaitForEnd());
        EXPECT_EQ(again.Ends(), std::vector<int>{0});
        EXPECT_TRUE(FileExists(again.Output())) << again.Output();
        EXPECT_EQ(again.Close(), 0);
    }
}

// An output the library refuses before any file is tried (a path over its room, a type it
// does not know) is a failure to the end as well: the reason is told, the start is refused
// and no end reports a file written.
TEST_F(TrackoutExports, AnOutputRefusedForItsPathOrTypeDoesNotStart) {
    const std::string path = WriteDrive("CH01.kvs", 3);
    struct Case {
        const char* name;
        int type;
        std::string proposed;
        const char* reason;
    };
    const std::string longPath = m_dir.file(std::string(300, 'a') + ".avi");
    const std::vector<Case> cases = {
        {"path over 260 bytes", GPSEXPORT_TYPE_KML, longPath, "File name too long"},
        {"unknown type", 3, m_dir.file("CH01.avi"), "no output type 3"},
        {"type 0", 0, m_dir.file("CH01.avi"), "no output type 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportRun run;
        ASSERT_EQ(run.Open({path}), 0);
        EXPECT_EQ(run.Export(c.type, c.proposed), 1);
        char why[GPSEXPORT_PATH_SIZE + 128] = {};
        ASSERT_EQ(lib().Calls().GetErrorText(run.Handle(), why, sizeof why), 0);
        EXPECT_NE(std::string(why).find(c.reason), std::string::npos) << why;
        EXPECT_EQ(std::string(why).rfind(c.proposed.substr(0, 40), 0), 0u) << why;
        EXPECT_EQ(run.Start(0, 3000), 1);
        EXPECT_EQ(run.Close(), 0);
        EXPECT_TRUE(run.Ends().empty()) << "an end came: " << run.Ends().front();
        EXPECT_TRUE(run.Blocks().empty());
    }
    EXPECT_EQ(NamesIn(m_dir.path()), std::vector<std::string>{"CH01.kvs"});
}

// Nothing is under the output's name before the export ended, and an export never started
// leaves nothing at all.
TEST_F(TrackoutExports, OutputOfAnExportNeverStartedIsRemoved) {
    const std::string path = WriteDrive("CH01.kvs", 2);
    ExportRun run;
    ASSERT_EQ(run.Open({path}), 0);
    ASSERT_EQ(run.Export(GPSEXPORT_TYPE_GPS_TEXT, m_dir.file("CH01.avi")), 0);
    EXPECT_EQ(run.Output(), m_dir.file("CH01_gps.txt"));
    EXPECT_FALSE(FileExists(run.Output()));
    EXPECT_EQ(run.Close(), 0);
    EXPECT_EQ(NamesIn(m_dir.path()), std::vector<std::string>{"CH01.kvs"});
}

// A stop half-way: the output is complete with what was written, under a name that says it
// is partial (and nothing under the whole one's), and nothing is called once the stop
// returned.
TEST_F(TrackoutExports, StopHalfWayLeavesACompleteFile) {
    const std::string path = WriteDrive("slow.kvs", 200, scriptrec::kSlow);
    for (int type : {GPSEXPORT_TYPE_KML, GPSEXPORT_TYPE_GPS_TEXT}) {
        ExportRun run;
        ASSERT_EQ(run.Open({path}), 0);
        ASSERT_EQ(run.Export(type, m_dir.file("slow.avi")), 0);
        ASSERT_EQ(run.Start(0, 200000), 0);
        ASSERT_TRUE(run.WaitForBlocks(10));
        EXPECT_EQ(run.Stop(), 0);
        char kept[GPSEXPORT_PATH_SIZE] = {};
        ASSERT_EQ(lib().Calls().GetFilePath(run.Handle(), kept, sizeof kept), 0);
        const std::string whole = run.Output();
        const size_t dot = whole.rfind('.');
        EXPECT_EQ(std::string(kept), whole.substr(0, dot) + "-partial" + whole.substr(dot));
        const size_t given = run.Blocks().size();
        usleep(100000);
        EXPECT_EQ(run.Blocks().size(), given);
        EXPECT_LT(given, 200u);
        EXPECT_TRUE(run.Ends().empty());
        EXPECT_EQ(run.Close(), 0);
        EXPECT_FALSE(testsupport::FileDigest(whole));
        const std::string text = testsupport::ReadFileText(kept);
        if (type == GPSEXPORT_TYPE_KML) {
            testsupport::ProgramResult lint;
            ASSERT_TRUE(testsupport::RunProgram({"xmllint", "--noout", kept}, &lint));
            EXPECT_EQ(lint.exitCode, 0) << lint.err;
            EXPECT_NE(text.find("</kml>"), std::string::npos);
        } else {
            EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), given + 1);
        }
    }
}

// A disk that fills: the end callback says the export failed, once, and nothing is left
// under the output's name (nor under its temporary one), for every output type.
TEST_F(TrackoutExports, FullDiskEndsWithFailure) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = WriteDrive("long.kvs", 3000);
    const std::string out = m_dir.file("full.avi");
    auto run = [&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 64 * 1024;
        // The child leaves nothing behind: its folders go with its statics.
        const auto finish = [&](int code) {
            std::error_code ignored;
            std::filesystem::remove_all(m_dir.path(), ignored);
            std::exit(code);
        };
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            finish(10);
        for (int type : {GPSEXPORT_TYPE_KML, GPSEXPORT_TYPE_GPS_TEXT}) {
            const auto r = RunExport({path}, type, out);
            if (r.open != 0 || r.exportFile != 0 || !r.ended)
                finish(11);
            if (r.ends != std::vector<int>{1})
                finish(12);
            if (r.blocks.size() >= 3000)
                finish(13);  // reading stopped at the failure
            if (FileExists(r.output))
                finish(14);
            if (NamesIn(m_dir.path()) != std::vector<std::string>{"long.kvs"})
                finish(15);
        }
        finish(0);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

// A recording cut anywhere: what it holds is exported and the export ends normally.
TEST_F(TrackoutExports, TruncatedRecordingsExportWhatTheyHold) {
    const std::string whole = WriteDrive("whole.kvs", 20);
    const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(whole);
    size_t previous = 0;
    for (size_t cut : {bytes.size() - 1, bytes.size() * 2 / 3, bytes.size() / 3, size_t{60},
                       size_t{10}, size_t{0}}) {
        const std::string path = m_dir.file("cut.kvs");
        ASSERT_TRUE(testsupport::WriteFileBytes(
            path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut))));
        const auto r = RunExport({path}, GPSEXPORT_TYPE_KML, m_dir.file("cut.avi"));
        if (cut < 60) {
            EXPECT_EQ(r.open, 1) << cut;
            continue;
        }
        ASSERT_EQ(r.open, 0) << cut;
        EXPECT_TRUE(r.ended) << cut;
        EXPECT_EQ(r.ends, std::vector<int>{0}) << cut;
        if (previous) {
            EXPECT_LE(r.blocks.size(), previous) << cut;
        }
        previous = std::max<size_t>(r.blocks.size(), 1);
        testsupport::ProgramResult lint;
        ASSERT_TRUE(testsupport::RunProgram({"xmllint", "--noout", r.output}, &lint));
        EXPECT_EQ(lint.exitCode, 0) << cut << lint.err;
        std::remove(r.output.c_str());
    }
}

}  // namespace
