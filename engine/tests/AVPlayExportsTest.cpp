// The engine driven through libvelarn's exports alone, as the main program drives it.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AVPlay.h"
#include "FileUtil.h"
#include "PlayFixture.h"
#include "RunProgram.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;

constexpr const char* kAspen = "libsorvat_aspen.so";

// Every test starts with AVPLAY_Initialize having succeeded and ends with AVPLAY_UnInitialize in
// TearDown. m_dir holds the recordings and captures a test writes, and m_log collects what the
// decode, info and end callbacks report.
class AVPlayExports : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(AVPLAY_Initialize(), AVPLAY_OK); }
    void TearDown() override { AVPLAY_UnInitialize(); }

    // Creates the folder and writes a recording into it. A failure is a non-fatal expectation
    // carrying the writer's error text, and the possibly empty path is still returned, so the
    // caller's Open or assertion stops the test.
    std::string Write(const std::string& folder, const std::string& name,
                      const RecordingSpec& spec) {
        EXPECT_TRUE(CreateFolderPath(folder));
        std::string error;
        const std::string path = WriteRecording(folder, name, spec, &error);
        EXPECT_FALSE(path.empty()) << error;
        return path;
    }

    // Opens the files with one window each; 0 handle when it failed.
    AVPLAY_HANDLE Open(const std::vector<std::string>& files, const TestWindows& windows) {
        // Each path is copied into a zero-filled slot, so it ends with a terminator as long as it
        // is shorter than the slot. The vector of arrays is contiguous, which lets its data
        // pointer be passed as the array of slots AVPLAY_OpenFile takes.
        std::vector<std::array<char, AVPLAY_PATH_SIZE>> paths(files.size());
        std::vector<int32_t> channels;
        for (size_t i = 0; i < files.size(); ++i) {
            paths[i].fill(0);
            std::memcpy(paths[i].data(), files[i].c_str(), files[i].size());
            // Channel numbers are the file indices: files[0] plays as channel 0, files[1] as
            // channel 1, and window Ids()[i] goes with file i.
            channels.push_back(static_cast<int32_t>(i));
        }
        AVPLAY_HANDLE handle = 0;
        const int result =
            AVPLAY_OpenFile(kAspen, reinterpret_cast<const char(*)[AVPLAY_PATH_SIZE]>(paths.data()),
                            channels.data(), windows.Ids().data(),
                            static_cast<int32_t>(files.size()), nullptr, 0, 1, &handle);
        EXPECT_EQ(result, AVPLAY_OK);
        // Returning 0 on failure lets callers check the handle with ASSERT_NE against 0.
        return result == AVPLAY_OK ? handle : 0;
    }

    TempDir m_dir;
    PlayLog m_log;
};

// Every symbol nm lists for the library must begin with AVPLAY_ (rfind at position 0 is a prefix
// test), and there must be at least 70 of them. The test is skipped where nm is absent.
TEST_F(AVPlayExports, TheLibraryExportsItsAvplayFunctionsAndNothingElse) {
    if (!testsupport::ProgramAvailable("nm"))
        GTEST_SKIP() << "nm is not installed";
    std::vector<std::string> names;
    std::string error;
    ASSERT_TRUE(testsupport::ExportedNames(testsupport::BinDir() + "libvelarn.so", &names, &error))
        << error;
    for (const std::string& name : names)
        EXPECT_EQ(name.rfind("AVPLAY_", 0), 0u) << name;
    EXPECT_GE(names.size(), 70u);
}

TEST_F(AVPlayExports, UnknownClosedAndZeroHandlesGiveOne) {
    TestWindows windows(1);
    if (!windows.Ok())
        GTEST_SKIP() << "no X display";
    const std::string file = Write(m_dir.path(), "a.avi", RecordingSpec{1});
    // Opened and closed at once, so this handle was valid once but is no longer.
    AVPLAY_HANDLE closed = Open({file}, windows);
    ASSERT_NE(closed, 0u);
    EXPECT_EQ(AVPLAY_CloseFile(closed), AVPLAY_OK);

    PlayInfo info{};
    TerminalInfo terminal{};
    AVIOName ioName{};
    GpsInfo gps{};
    AVShowRect rect{0, 0, 10, 10};
    int32_t value = 0, width = 0, height = 0;
    char text[AVPLAY_FILEINFOEX_SIZE];
    const std::string shot = m_dir.file("x.bmp");
    // Each entry calls one export with arguments that are otherwise acceptable, so a failure can
    // only come from the handle. The lambdas capture value, width, info and the shot path by
    // reference, so the checks after the loop can see whether a refused call wrote anything.
    const std::vector<std::pair<const char*, std::function<int32_t(AVPLAY_HANDLE)>>> calls = {
        {"CloseFile", [](AVPLAY_HANDLE h) { return AVPLAY_CloseFile(h); }},
        {"Play", [](AVPLAY_HANDLE h) { return AVPLAY_Play(h); }},
        {"Stop", [](AVPLAY_HANDLE h) { return AVPLAY_Stop(h); }},
        {"Pause", [](AVPLAY_HANDLE h) { return AVPLAY_Pause(h, 1); }},
        {"PlayOneFrame", [](AVPLAY_HANDLE h) { return AVPLAY_PlayOneFrame(h, 0, 0); }},
        {"PlayFirstFrame", [](AVPLAY_HANDLE h) { return AVPLAY_PlayFirstFrame(h); }},
        {"SetPlayRate", [](AVPLAY_HANDLE h) { return AVPLAY_SetPlayRate(h, 2); }},
        {"SetMinPlayRate", [](AVPLAY_HANDLE h) { return AVPLAY_SetMinPlayRate(h, 2); }},
        {"SetFrameMode", [](AVPLAY_HANDLE h) { return AVPLAY_SetFrameMode(h, 1); }},
        {"SetPlayMode", [](AVPLAY_HANDLE h) { return AVPLAY_SetPlayMode(h, 0, 1); }},
        {"ReadInfoFrame", [](AVPLAY_HANDLE h) { return AVPLAY_ReadInfoFrame(h); }},
        {"GetPlayTime", [&](AVPLAY_HANDLE h) { return AVPLAY_GetPlayTime(h, &value); }},
        {"SetPlayTime", [](AVPLAY_HANDLE h) { return AVPLAY_SetPlayTime(h, 100); }},
        {"GetFileInfo", [&](AVPLAY_HANDLE h) { return AVPLAY_GetFileInfo(h, &info); }},
        {"GetFileInfoEx", [&](AVPLAY_HANDLE h) { return AVPLAY_GetFileInfoEx(h, text); }},
        {"GetTerminalInfo", [&](AVPLAY_HANDLE h) { return AVPLAY_GetTerminalInfo(h, &terminal); }},
        {"GetIOName", [&](AVPLAY_HANDLE h) { return AVPLAY_GetIOName(h, &ioName); }},
        {"ReadFirstGPSInfo",
         [&](AVPLAY_HANDLE h) { return AVPLAY_ReadFirstGPSInfo(h, 0, 9, &gps); }},
        {"GetVideoSize",
         [&](AVPLAY_HANDLE h) { return AVPLAY_GetVideoSize(h, 0, &width, &height); }},
        {"SetMsgInitDraw", [](AVPLAY_HANDLE h) { return AVPLAY_SetMsgInitDraw(h, 1, 2); }},
        {"AdjustedWnd", [](AVPLAY_HANDLE h) { return AVPLAY_AdjustedWnd(h); }},
        {"ShowOSDText",
         [](AVPLAY_HANDLE h) { return AVPLAY_ShowOSDText(h, -1, 0, "x", 1, 1, 0, 255); }},
        {"SetPlayRect", [&](AVPLAY_HANDLE h) { return AVPLAY_SetPlayRect(h, 0, &rect); }},
        {"SetMirrorMode", [](AVPLAY_HANDLE h) { return AVPLAY_SetMirrorMode(h, 0, 1); }},
        {"SetZoom", [](AVPLAY_HANDLE h) { return AVPLAY_SetZoom(h, 0, 500, 500, 200); }},
        {"SetMosaics", [](AVPLAY_HANDLE h) { return AVPLAY_SetMosaics(h, 0, 1, 1, 9, 9); }},
        {"SetRClickPt", [](AVPLAY_HANDLE h) { return AVPLAY_SetRClickPt(h, 0, 5, 5); }},
        {"UpdateMosaics", [](AVPLAY_HANDLE h) { return AVPLAY_UpdateMosaics(h, 0, 1); }},
        {"SetOffsetStart", [](AVPLAY_HANDLE h) { return AVPLAY_SetOffsetStart(h, 0, 1, 5, 5); }},
        {"SetOffsetEnd", [](AVPLAY_HANDLE h) { return AVPLAY_SetOffsetEnd(h, 0, 5, 5); }},
        {"SplitScreen", [](AVPLAY_HANDLE h) { return AVPLAY_SplitScreen(h, 0, 1); }},
        {"SetDisplayCallBack",
         [](AVPLAY_HANDLE h) { return AVPLAY_SetDisplayCallBack(h, nullptr, nullptr); }},
        {"CaptureBMP", [&](AVPLAY_HANDLE h) { return AVPLAY_CaptureBMP(h, 0, shot.c_str()); }},
        {"CaptureJPEG", [&](AVPLAY_HANDLE h) { return AVPLAY_CaptureJPEG(h, 0, shot.c_str()); }},
        {"PlaySound", [](AVPLAY_HANDLE h) { return AVPLAY_PlaySound(h, 0); }},
        {"StopSound", [](AVPLAY_HANDLE h) { return AVPLAY_StopSound(h); }},
        {"SetVolume", [](AVPLAY_HANDLE h) { return AVPLAY_SetVolume(h, 50); }},
        {"SetSplitScreenSound",
         [](AVPLAY_HANDLE h) { return AVPLAY_SetSplitScreenSound(h, 0, 1); }},
        {"SetBFrameCallBack",
         [](AVPLAY_HANDLE h) { return AVPLAY_SetBFrameCallBack(h, nullptr, nullptr); }},
        {"SetEndCallBack",
         [](AVPLAY_HANDLE h) { return AVPLAY_SetEndCallBack(h, nullptr, nullptr); }},
        {"SetDecCallBack",
         [](AVPLAY_HANDLE h) { return AVPLAY_SetDecCallBack(h, nullptr, nullptr); }},
        {"StopConvert", [](AVPLAY_HANDLE h) { return AVPLAY_StopConvert(h); }},
        {"CloseSeparation", [](AVPLAY_HANDLE h) { return AVPLAY_CloseSeparation(h); }},
    };
    // Three handles: zero, the closed one, and a value no open returned. Every export in the table
    // must return AVPLAY_FAIL for each of them. IsPause answers with a state and not a status, so
    // it is checked for 0 (not paused).
    for (AVPLAY_HANDLE handle : {AVPLAY_HANDLE{0}, closed, AVPLAY_HANDLE{0xDEADBEEF}}) {
        for (const auto& [name, call] : calls)
            EXPECT_EQ(call(handle), AVPLAY_FAIL) << name << " with handle " << handle;
        EXPECT_EQ(AVPLAY_IsPause(handle), 0);
    }
    // The out variables are still zero and no capture file exists, so the refused calls wrote
    // nothing.
    EXPECT_EQ(value, 0);
    EXPECT_EQ(width, 0);
    EXPECT_FALSE(FileExists(shot));
}

TEST_F(AVPlayExports, OpeningRefusesWhatCannotBePlayed) {
    // Eleven windows, so the eleven-channel case fails on its count and not for lack of window
    // ids.
    TestWindows windows(11);
    if (!windows.Ok())
        GTEST_SKIP() << "no X display";
    const std::string file = Write(m_dir.path(), "a.avi", RecordingSpec{1});
    char paths[11][AVPLAY_PATH_SIZE] = {};
    for (auto& p : paths)
        std::strcpy(p, file.c_str());
    // Every channel number is 0; these checks do not depend on the channel values.
    const int32_t channels[11] = {};
    struct Case {
        const char* name;
        const char* key;
        int32_t count;
        int result;
    };
    // No channels, eleven channels, and a key no plug-in answers to are each refused with 1.
    const Case cases[] = {
        {"no channel", kAspen, 0, 1},
        {"more than ten channels", kAspen, 11, 1},
        {"a key that names no plug-in", "libsorvat_none.so", 1, 1},
    };
    for (const Case& c : cases) {
        // Preset to 77 so the check can see that a refused open leaves the out parameter as it
        // was.
        AVPLAY_HANDLE handle = 77;
        EXPECT_EQ(AVPLAY_OpenFile(c.key, paths, channels, windows.Ids().data(), c.count, nullptr, 0,
                                  1, &handle),
                  c.result)
            << c.name;
        EXPECT_EQ(handle, 77u) << c.name;
    }
    // A second channel that cannot be read fails the open; nothing stays open.
    std::strcpy(paths[1], (m_dir.path() + "missing.avi").c_str());
    AVPLAY_HANDLE handle = 77;
    EXPECT_EQ(
        AVPLAY_OpenFile(kAspen, paths, channels, windows.Ids().data(), 2, nullptr, 0, 1, &handle),
        1);
    EXPECT_EQ(handle, 77u);
    // Channel 0 on its own is readable, so the only fault in this call is the null out pointer.
    EXPECT_EQ(
        AVPLAY_OpenFile(kAspen, paths, channels, windows.Ids().data(), 1, nullptr, 0, 1, nullptr),
        1);
    // Without a key every plug-in is asked.
    EXPECT_EQ(
        AVPLAY_OpenFile(nullptr, paths, channels, windows.Ids().data(), 1, nullptr, 0, 1, &handle),
        0);
    // The open succeeds here, with no key given, so the handle has changed from 77 and must be
    // closed again.
    EXPECT_NE(handle, 77u);
    EXPECT_EQ(AVPLAY_CloseFile(handle), 0);
}

TEST_F(AVPlayExports, OpenFileExTakesSemicolonSeparatedTexts) {
    TestWindows windows(2);
    if (!windows.Ok())
        GTEST_SKIP() << "no X display";
    const std::string a = Write(m_dir.path(), "a.avi", RecordingSpec{1, 25, 0, 0});
    const std::string b = Write(m_dir.path(), "b.avi", RecordingSpec{1, 25, 0, 1});
    // Window ids become decimal texts joined by ';', in the same order as the paths, so a.avi gets
    // window 0 and b.avi window 1.
    const std::string ids =
        std::to_string(windows.Ids()[0]) + ";" + std::to_string(windows.Ids()[1]);
    const std::string both = a + ";" + b;

    AVPLAY_HANDLE handle = 0;
    // Paths, channel numbers and window ids each arrive as one ';'-separated text, with the count
    // given beside them.
    ASSERT_EQ(AVPLAY_OpenFileEx(kAspen, both.c_str(), "0;1", ids.c_str(), 2, &handle), 0);
    ASSERT_EQ(AVPLAY_SetDecCallBack(handle, &m_log, &PlayLog::OnDecoded), 0);
    ASSERT_EQ(AVPLAY_PlayFirstFrame(handle), 0);
    Presented first;
    // The fourth RecordingSpec value is what PlayLog reports as the tag. A tag of 1 on channel 1's
    // picture shows that b.avi was decoded as channel 1.
    ASSERT_TRUE(m_log.Last(1, &first)) << "the second file plays as channel 1";
    EXPECT_EQ(first.tag, 1);
    EXPECT_EQ(AVPLAY_CloseFile(handle), 0);

    // AVPLAY_PATH_SIZE characters leave no room in the slot for the terminator, so this path is
    // one character too long.
    const std::string tooLong = std::string(AVPLAY_PATH_SIZE, 'x') + ";" + b;
    // both holds one ';'. Adding 15 more makes 16 separators, that is 17 pieces, and the empty
    // pieces at the end count too.
    const std::string seventeen = both + std::string(15, ';');
    struct Case {
        const char* name;
        std::string paths, channels, windows;
        int32_t count;
    };
    const Case refused[] = {
        {"fewer paths than the count", a, "0;1", ids, 2},
        {"fewer channel numbers than the count", both, "0", ids, 2},
        {"a channel that is no number", both, "0;x", ids, 2},
        {"a window id out of range", both, "0;1", "1;-5", 2},
        {"a path longer than its slot", tooLong, "0;1", ids, 2},
        {"more than sixteen pieces", seventeen, "0;1", ids, 2},
        {"more than ten channels", both, "0;1", ids, 11},
    };
    // Each malformed text is refused with 1. The handle is reset to 0 before each call, so the
    // check shows that nothing was written to it.
    for (const Case& c : refused) {
        handle = 0;
        EXPECT_EQ(AVPLAY_OpenFileEx(kAspen, c.paths.c_str(), c.channels.c_str(), c.windows.c_str(),
                                    c.count, &handle),
                  1)
            << c.name;
        EXPECT_EQ(handle, 0u) << c.name;
    }
    // Unlike AVPLAY_OpenFile, AVPLAY_OpenFileEx refuses a null key even for a readable file.
    EXPECT_EQ(AVPLAY_OpenFileEx(nullptr, a.c_str(), "0", ids.c_str(), 1, &handle), 1);
}

TEST_F(AVPlayExports, FileInformationAsTextWithSeparators) {
    TestWindows windows(1);
    if (!windows.Ok())
        GTEST_SKIP() << "no X display";
    RecordingSpec spec{2};
    // The third SYSTEMTIME field is the day of the week. The expected text leaves it out and uses
    // the year, month, day, hour, minute and second fields.
    spec.start = SYSTEMTIME{2024, 3, 2, 5, 7, 8, 9, 0};
    AVPLAY_HANDLE handle = Open({Write(m_dir.path(), "a.avi", spec)}, windows);
    ASSERT_NE(handle, 0u);
    char text[AVPLAY_FILEINFOEX_SIZE];
    // The 'z' fill shows that GetFileInfoEx terminates its text, since EXPECT_STREQ would read the
    // fill otherwise.
    std::memset(text, 'z', sizeof text);
    ASSERT_EQ(AVPLAY_GetFileInfoEx(handle, text), 0);
    // After the start time come fields matching what GetFileInfo reports: durationMs (2000 for
    // this two-second recording), three zero fields, and lastFrameTime.
    EXPECT_STREQ(text, "2024-03-05 07:08:09,2000,0,0,0,2000000");
    EXPECT_EQ(AVPLAY_GetFileInfoEx(handle, nullptr), 1);
    PlayInfo info{};
    ASSERT_EQ(AVPLAY_GetFileInfo(handle, &info), 0);
    // Packed fields are copied before they are compared.
    const int32_t duration = info.durationMs;
    const uint64_t last = info.lastFrameTime;
    EXPECT_EQ(duration, 2000);
    EXPECT_EQ(last, 2000000u);
    AVPLAY_CloseFile(handle);
}

TEST_F(AVPlayExports, PlainValueFunctions) {
    // PlayOneByOne refuses 0 and accepts 5. IsPause and Pause on handle 0 answer as they do for
    // any unknown handle.
    EXPECT_EQ(AVPLAY_PlayOneByOne(0), 1);
    EXPECT_EQ(AVPLAY_PlayOneByOne(5), 0);
    EXPECT_EQ(AVPLAY_IsPause(0), 0);
    EXPECT_EQ(AVPLAY_Pause(0, 1), 1);
    EXPECT_EQ(AVPLAY_SetDDrawParam(3), 0);
    // Before the plug-ins are loaded no file is anybody's.
    AVPLAY_UnInitialize();
    char key[AVPLAY_KEY_SIZE] = {};
    const std::string file = Write(m_dir.path(), "a.avi", RecordingSpec{1});
    EXPECT_EQ(AVPLAY_CheckFileName(file.c_str(), key), 1);
    ASSERT_EQ(AVPLAY_Initialize(), 0);
    EXPECT_EQ(AVPLAY_CheckFileName(file.c_str(), key), 0);
    EXPECT_STREQ(key, kAspen);
    EXPECT_EQ(AVPLAY_CheckFileName(nullptr, key), 1);
    EXPECT_EQ(AVPLAY_CheckFileName(file.c_str(), nullptr), 1);
}

TEST_F(AVPlayExports, CopiesARecordingThroughItsPlugin) {
    // This test opens no windows, so it runs without an X display.
    const std::string source = Write(m_dir.path(), "a.avi", RecordingSpec{1});
    const std::string copy = m_dir.file("copy.avi");
    ASSERT_EQ(chmod(source.c_str(), 0644), 0);
    // The umask is process-wide, so it is narrowed only around the copy and restored straight
    // after. A source of 0644 and a umask of 077 must give a copy of 0600, so the copy takes its
    // mode from the umask and not from the source.
    const mode_t mask = umask(077);
    const int copied = AVPLAY_CopyFile(kAspen, source.c_str(), copy.c_str(), 1);
    umask(mask);
    EXPECT_EQ(copied, 0);
    EXPECT_EQ(testsupport::FileDigest(copy), testsupport::FileDigest(source));
    // A new file of the operator's: the mode the umask gives, not the source's.
    struct stat st {};
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Not over an existing file when asked so; never from a file that is not there.
    EXPECT_EQ(AVPLAY_CopyFile(kAspen, source.c_str(), copy.c_str(), 1), 1);
    EXPECT_EQ(
        AVPLAY_CopyFile(kAspen, m_dir.file("none.avi").c_str(), m_dir.file("x.avi").c_str(), 0), 1);
    EXPECT_EQ(AVPLAY_CopyFile("libsorvat_none.so", source.c_str(), m_dir.file("y.avi").c_str(), 0),
              1);
    EXPECT_EQ(AVPLAY_CopyFile(nullptr, source.c_str(), m_dir.file("z.avi").c_str(), 0), 1);
}

// Shared by CountPost and the test body. CountPost gets no user pointer, so what it sees must be
// kept in a global. Atomics are used because the engine may call the hook from its own thread.
struct Posted {
    std::atomic<int> count{0};
    std::atomic<uintptr_t> window{0};
};
Posted g_posted;

// Installed as the post-message hook. It keeps the last window it was given and counts its calls,
// and the unnamed message arguments are ignored.
int32_t CountPost(uintptr_t window, uint32_t, uintptr_t, intptr_t) {
    g_posted.window.store(window);
    g_posted.count.fetch_add(1);
    return 1;
}

// The road of one request: find the recorder folder, search it, open a recording moment,
// and play it with every command until its end is reported.
TEST_F(AVPlayExports, FindSearchOpenAndPlayARecorderFolder) {
    TestWindows windows(2);
    if (!windows.Ok())
        GTEST_SKIP() << "no X display";
    const std::string day = m_dir.path() + "2024-05-02/";
    Write(day, "CH01_20240502_140830.avi", RecordingSpec{2, 25, 0, 0, AspenAudio::Pcm});
    Write(day, "CH02_20240502_140830.avi", RecordingSpec{2, 25, 0, 1, AspenAudio::Pcm});

    char key[AVPLAY_KEY_SIZE] = {};
    TerminalInfo terminal{};
    AVIOName ioName{};
    // CheckFolder is pointed at the root, above the day folder, and must name the plug-in that
    // owns the recordings. That key is then passed to both searches.
    ASSERT_EQ(AVPLAY_CheckFolder(m_dir.path().c_str(), nullptr, 0, 1, key, &terminal, &ioName), 0);
    EXPECT_STREQ(key, kAspen);
    std::vector<DayRecord> days;
    // The user pointer is the vector, and the callback copies each DayRecord, since the engine's
    // record is only read inside the call.
    ASSERT_EQ(AVPLAY_SearchDay(m_dir.path().c_str(), key, &days,
                               [](DayRecord* d, void* user) {
                                   static_cast<std::vector<DayRecord>*>(user)->push_back(*d);
                               }),
              0);
    ASSERT_EQ(days.size(), 1u);
    const int32_t dayOfMonth = days[0].day;
    EXPECT_EQ(dayOfMonth, 2);
    std::vector<std::string> files;
    // The return value is not checked; the two paths found are what count. Each group's paths are
    // copied out as strings.
    AVPLAY_SearchFile(days[0].path, key, &files, [](FileGroupRecord* g, void* user) {
        for (int i = 0; i < g->count; ++i)
            static_cast<std::vector<std::string>*>(user)->push_back(g->paths[i]);
    });
    ASSERT_EQ(files.size(), 2u);
    // Sorted so that CH01 opens as channel 0 and CH02 as channel 1, whatever order the search
    // reported them in.
    std::sort(files.begin(), files.end());

    AVPLAY_HANDLE handle = Open(files, windows);
    ASSERT_NE(handle, 0u);
    AVPLAY_SetPostMessage(&CountPost);
    // Routes the engine's notifications to window 0x51. After PlayFirstFrame, CountPost must have
    // been called twice, with that window.
    EXPECT_EQ(AVPLAY_SetMsgInitDraw(handle, 0x51, 1024 + 4100), 0);
    EXPECT_EQ(AVPLAY_SetDecCallBack(handle, &m_log, &PlayLog::OnDecoded), 0);
    EXPECT_EQ(AVPLAY_SetBFrameCallBack(handle, &m_log, &PlayLog::OnInfo), 0);
    EXPECT_EQ(AVPLAY_SetEndCallBack(handle, &m_log, &PlayLog::OnEnd), 0);
    EXPECT_EQ(AVPLAY_GetTerminalInfo(handle, &terminal) >= 0, true);
    GpsInfo gps{};
    EXPECT_EQ(AVPLAY_ReadFirstGPSInfo(handle, 0, 500, &gps), 0);
    const int32_t valid = gps.valid;
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(AVPLAY_PlayFirstFrame(handle), 0);
    EXPECT_EQ(g_posted.count.load(), 2);
    EXPECT_EQ(g_posted.window.load(), 0x51u);
    // The hook is cleared so that later posts do not count into g_posted.
    AVPLAY_SetPostMessage(nullptr);

    int32_t width = 0, height = 0;
    // Channel 1 exists among the two channels, but channel 2 does not, so that call is refused.
    // ShowOSDText likewise accepts -1 and refuses channel 5.
    EXPECT_EQ(AVPLAY_GetVideoSize(handle, 1, &width, &height), 0);
    EXPECT_EQ(width, 176);
    EXPECT_EQ(AVPLAY_GetVideoSize(handle, 2, &width, &height), 1);
    EXPECT_EQ(AVPLAY_ShowOSDText(handle, -1, 2, "KV-0001", 10, 30, 0, 0xFFFFFF), 0);
    EXPECT_EQ(AVPLAY_ShowOSDText(handle, 5, 2, "KV-0001", 10, 30, 0, 0xFFFFFF), 1);
    EXPECT_EQ(AVPLAY_SetMirrorMode(handle, 0, 1), 0);
    EXPECT_EQ(AVPLAY_SetZoom(handle, 1, 500, 500, 200), 0);
    EXPECT_EQ(AVPLAY_AdjustedWnd(handle), 0);
    const std::string bmp = m_dir.file("shot.bmp"), jpg = m_dir.file("shot.jpg");
    EXPECT_EQ(AVPLAY_CaptureBMP(handle, 0, bmp.c_str()), 0);
    EXPECT_EQ(AVPLAY_CaptureJPEG(handle, 1, jpg.c_str()), 0);
    EXPECT_TRUE(FileExists(bmp));
    EXPECT_TRUE(FileExists(jpg));
    // A capture into a folder that does not exist fails with 1.
    EXPECT_EQ(AVPLAY_CaptureBMP(handle, 0, (m_dir.path() + "no/such/x.bmp").c_str()), 1);

    EXPECT_EQ(AVPLAY_Play(handle), 0);
    EXPECT_EQ(AVPLAY_SetPlayMode(handle, 0, 0), 0);
    EXPECT_EQ(AVPLAY_PlaySound(handle, 0), 0);
    EXPECT_EQ(AVPLAY_SetVolume(handle, 50), 0);
    EXPECT_EQ(AVPLAY_Pause(handle, 1), 0);
    EXPECT_EQ(AVPLAY_IsPause(handle), 1);
    EXPECT_EQ(AVPLAY_PlayOneFrame(handle, 0, 0), 0);
    EXPECT_EQ(AVPLAY_PlayOneFrame(handle, 1, 0), 0);
    EXPECT_EQ(AVPLAY_Pause(handle, 0), 0);
    EXPECT_EQ(AVPLAY_IsPause(handle), 0);
    // Fast forward shows key frames only; it may well reach the last one, and the end, at
    // once on a recording this short.
    EXPECT_EQ(AVPLAY_SetPlayRate(handle, 1), 0);
    // A rate of 1 starts fast forward and 0 returns to normal speed. The seek to 1200 ms must then
    // report a play time of at least 1200.
    EXPECT_EQ(AVPLAY_SetPlayRate(handle, 0), 0);
    const int endsBefore = m_log.Ends();
    EXPECT_EQ(AVPLAY_SetPlayTime(handle, 1200), 0);
    int32_t ms = 0;
    EXPECT_EQ(AVPLAY_GetPlayTime(handle, &ms), 0);
    EXPECT_GE(ms, 1200);
    // The end that fast forward may have reached can still be on its way when the seek is
    // made, so wait for both channels' last pictures and an end after them.
    auto playedToTheEnd = [&] {
        for (int c = 0; c < 2; ++c) {
            Presented last;
            if (!m_log.Last(c, &last) || last.frame != 49)
                return false;
        }
        return m_log.Ends() > endsBefore;
    };
    EXPECT_TRUE(WaitUntil(playedToTheEnd)) << "the end is reported after the seek";
    const int endsAfter = m_log.Ends();
    // After the end is seen, 300 ms more with no new end shows the end was reported once.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(m_log.Ends(), endsAfter) << "and only once";
    EXPECT_EQ(AVPLAY_StopSound(handle), 0);
    EXPECT_EQ(AVPLAY_Stop(handle), 0);
    for (int c = 0; c < 2; ++c) {
        Presented last;
        ASSERT_TRUE(m_log.Last(c, &last));
        EXPECT_EQ(last.frame, 49) << "channel " << c << " played to its last frame: "
                                  << ::testing::PrintToString(m_log.Frames(c));
    }
    EXPECT_FALSE(m_log.InfoTimes().empty());
    EXPECT_EQ(AVPLAY_CloseFile(handle), 0);
    // A second close of the same handle is refused.
    EXPECT_EQ(AVPLAY_CloseFile(handle), 1);
}

TEST_F(AVPlayExports, UninitialisingClosesWhatIsStillOpen) {
    TestWindows windows(1);
    if (!windows.Ok())
        GTEST_SKIP() << "no X display";
    AVPLAY_HANDLE handle = Open({Write(m_dir.path(), "a.avi", RecordingSpec{2})}, windows);
    ASSERT_NE(handle, 0u);
    ASSERT_EQ(AVPLAY_Play(handle), 0);
    // UnInitialize closes the handle that is still playing, so Play and CloseFile on it then
    // return 1.
    EXPECT_EQ(AVPLAY_UnInitialize(), 0);
    EXPECT_EQ(AVPLAY_Play(handle), 1);
    EXPECT_EQ(AVPLAY_CloseFile(handle), 1);
}

}  // namespace
