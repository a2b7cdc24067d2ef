// The library as the engine sees it: the exports of libostrix.so.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AVShow.h"
#include "TestPicture.h"
#include "TestWindow.h"

namespace {

// A nonzero handle no open call in this test returned, checked alongside 0 so that every export
// must refuse a value it never issued.
constexpr AVSHOW_HANDLE kUnknown = 0x7777;

// Sets the draw mode before opening because the new handle takes its kind from it (0 a hardware
// window, 1 a software one in the tests below), then resets it to 0 so later opens default to
// hardware; EXPECT rather than ASSERT lets a failed open return 0, which later calls then refuse.
AVSHOW_HANDLE Open(int ddraw) {
    _AVSHOW_SetDdrawMode(ddraw);
    AVSHOW_HANDLE h = 0;
    EXPECT_EQ(_AVSHOW_DWOpenDraw(&h), 0);
    EXPECT_NE(h, 0u);
    _AVSHOW_SetDdrawMode(0);
    return h;
}

// Every handle-taking export answers 1 for both 0 and kUnknown, except _AVSHOW_IsDrawD3D, which
// reports a kind rather than a status and so answers 0.
TEST(Exports, NullAndUnknownHandlesAreRefused) {
    for (AVSHOW_HANDLE h : {AVSHOW_HANDLE{0}, kUnknown}) {
        AVShowRect r{0, 0, 8, 8};
        int32_t a, b, c, d;
        void* device = nullptr;
        EXPECT_EQ(_AVSHOW_DWCloseDraw(h), 1);
        EXPECT_EQ(_AVSHOW_DWSetHwnd(h, 1), 1);
        EXPECT_EQ(_AVSHOW_DWSetHwndEx(h, 1, &r, 1), 1);
        EXPECT_EQ(_AVSHOW_DWSetIndex(h, 1), 1);
        EXPECT_EQ(_AVSHOW_DWInitDraw(h, 64, 64, 0), 1);
        EXPECT_EQ(_AVSHOW_DWFreeDraw(h), 1);
        EXPECT_EQ(_AVSHOW_DWAdjustedWnd(h), 1);
        EXPECT_EQ(_AVSHOW_DWDrawYUV420(h, nullptr, 0, nullptr, nullptr, 0, 0, 0, 0), 1);
        EXPECT_EQ(_AVSHOW_DWSetOSDText(h, 0, "x", 0, 0, 0, 0), 1);
        EXPECT_EQ(_AVSHOW_DWSetPlayRect(h, &r), 1);
        EXPECT_EQ(_AVSHOW_DWSetMirrorMode(h, 1), 1);
        EXPECT_EQ(_AVSHOW_DWSetZoom(h, 1, 1, 2), 1);
        EXPECT_EQ(_AVSHOW_DWSetMosaics(h, 0, 0, 10, 10), 1);
        EXPECT_EQ(_AVSHOW_DWSetRClickPt(h, 1, 1), 1);
        EXPECT_EQ(_AVSHOW_DWUpdateMosaics(h, 1), 1);
        EXPECT_EQ(_AVSHOW_DWSetOffsetStart(h, 1, 1, 1), 1);
        EXPECT_EQ(_AVSHOW_DWSetOffsetEnd(h, 1, 1), 1);
        EXPECT_EQ(_AVSHOW_DWSetDisplayCB(h, nullptr, nullptr), 1);
        EXPECT_EQ(_AVSHOW_DWSetDecCB(h, nullptr, nullptr), 1);
        EXPECT_EQ(_AVSHOW_IsDrawD3D(h), 0);
        EXPECT_EQ(_AVSHOW_SplitScreen(h, 1), 1);
        EXPECT_EQ(_AVSHOW_InitDxva2Device(h, &device), 1);
        EXPECT_EQ(_AVSHOW_Dxva2RetrieveData(h, nullptr, nullptr), 1);
        EXPECT_EQ(_AVSHOW_SetColorParams(h, 1, 1, 1, 1, 0), 1);
        EXPECT_EQ(_AVSHOW_GetColorParams(h, &a, &b, &c, &d), 1);

        EXPECT_EQ(_AVSHOW_WVSetWaveFormat(h, &r, 1280), 1);
        EXPECT_EQ(_AVSHOW_WVSetWriteWaveCB(h, nullptr, nullptr), 1);
        EXPECT_EQ(_AVSHOW_WVPlayWave(h), 1);
        EXPECT_EQ(_AVSHOW_WVStopWave(h), 1);
        EXPECT_EQ(_AVSHOW_WVPauseWave(h, 1), 1);
        EXPECT_EQ(_AVSHOW_WVSetVolume(h, 50), 1);
        EXPECT_EQ(_AVSHOW_WVCloseWave(h), 1);
    }
    // A null out-pointer for the new handle is refused with 1, for the draw and the wave kind
    // alike.
    EXPECT_EQ(_AVSHOW_DWOpenDraw(nullptr), 1);
    EXPECT_EQ(_AVSHOW_WVOpenWave(nullptr), 1);
}

// Closing drops the handle, so a second close and any later call on it answer 1 just as for a
// never-issued handle, for draw and wave handles alike.
TEST(Exports, ClosedHandleIsUnknown) {
    AVSHOW_HANDLE h = Open(1);
    EXPECT_EQ(_AVSHOW_DWCloseDraw(h), 0);
    EXPECT_EQ(_AVSHOW_DWCloseDraw(h), 1);
    EXPECT_EQ(_AVSHOW_DWSetIndex(h, 1), 1);
    AVSHOW_HANDLE w = 0;
    ASSERT_EQ(_AVSHOW_WVOpenWave(&w), 0);
    EXPECT_EQ(_AVSHOW_WVCloseWave(w), 0);
    EXPECT_EQ(_AVSHOW_WVCloseWave(w), 1);
}

TEST(Exports, LibraryWideCalls) {
    EXPECT_EQ(_AVSHOW_UnInitialize(), 1);
    // Setting the mode to 0 also restores the default, so this call leaves later Open calls
    // unaffected.
    EXPECT_EQ(_AVSHOW_SetDdrawMode(0), 0);
}

// The folders the library's log files go to: "Log/" beside the program, else the per-user
// state folder.
std::vector<std::filesystem::path> LogFolders() {
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    // On Linux /proc/self/exe links to the running binary; if it cannot be read the error is kept
    // in error and that folder is simply left out.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        folders.push_back(exe.parent_path() / "Log");
    // With XDG_STATE_HOME unset only the folder beside the program is searched.
    if (const char* state = std::getenv("XDG_STATE_HOME"))
        folders.push_back(std::filesystem::path(state) / "korvane" / "Log");
    return folders;
}

// The sizes of the library's log files now.
std::map<std::filesystem::path, uintmax_t> LibraryLogSizes() {
    std::map<std::filesystem::path, uintmax_t> sizes;
    for (const auto& folder : LogFolders()) {
        std::error_code error;
        // The error_code overload yields an end iterator for a missing folder, so absent folders
        // add nothing; a file whose size cannot be read gets uintmax_t(-1) from file_size.
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().filename().string().find("----libostrix----") != std::string::npos)
                sizes[entry.path()] = entry.file_size(error);
    }
    return sizes;
}

// Runs the library's start-up and gives the line it wrote to its log about the displayer of
// this test's X display (empty when it wrote none).
std::string DisplayerLogLineOfStartUp() {
    // The sizes taken before start-up let each file be read only from where it ended, so lines
    // from earlier starts are skipped; a file that is new is read from 0.
    const auto before = LibraryLogSizes();
    EXPECT_EQ(_AVSHOW_Initialize(), 0);
    const char* display = std::getenv("DISPLAY");
    // With DISPLAY=":99" the wanted text is "video displayer on :99:"; when more than one line
    // matches, the last one read is kept.
    const std::string wanted = std::string("video displayer on ") + (display ? display : "") + ":";
    std::string found;
    for (const auto& [path, size] : LibraryLogSizes()) {
        const auto was = before.find(path);
        std::ifstream file(path, std::ios::binary);
        file.seekg(static_cast<std::streamoff>(was == before.end() ? 0 : was->second));
        std::string line;
        while (std::getline(file, line))
            if (line.find(wanted) != std::string::npos)
                found = line;
    }
    return found;
}

// Under Xvfb, Mesa gives a working OpenGL through its software rasteriser: asked for by name,
// the probe accepts it and windows are hardware ones.
TEST(Exports, ProbeFindsOpenGLUnderTheTestServer) {
    // The probe runs inside _AVSHOW_Initialize, so the variable only has to be set across that
    // call; the log line is expected to name it KORVANE_SOFTWARE_DISPLAY.
    setenv(AVSHOW_ENV_SOFTWARE, "0", 1);
    const std::string line = DisplayerLogLineOfStartUp();
    unsetenv(AVSHOW_ENV_SOFTWARE);
    EXPECT_NE(line.find(": OpenGL, asked for by KORVANE_SOFTWARE_DISPLAY=0"), std::string::npos)
        << line;
    EXPECT_EQ(_AVSHOW_IsSupport(), 1);
    AVSHOW_HANDLE h = Open(0);
    EXPECT_EQ(_AVSHOW_IsDrawD3D(h), 1);
    _AVSHOW_DWCloseDraw(h);
}

// Left to itself on the test server, whose OpenGL is a software rasteriser, the library draws
// with the software displayer (which zooms and masks as well), and its log names the renderer
// and the way to ask for OpenGL.
TEST(Exports, SoftwareRasteriserChoosesTheSoftwareDisplayerAndTheLogSaysWhy) {
    // The results are gathered and the hardware verdict restored before any ASSERT or GTEST_SKIP,
    // so an early return never leaves the software verdict for later tests.
    unsetenv(AVSHOW_ENV_SOFTWARE);
    const std::string line = DisplayerLogLineOfStartUp();
    const int supported = _AVSHOW_IsSupport();
    AVSHOW_HANDLE h = Open(0);
    const int hardwareWindow = _AVSHOW_IsDrawD3D(h);
    _AVSHOW_DWCloseDraw(h);
    // The other tests want the hardware displayer back.
    setenv(AVSHOW_ENV_SOFTWARE, "0", 1);
    _AVSHOW_Initialize();
    unsetenv(AVSHOW_ENV_SOFTWARE);
    ASSERT_FALSE(line.empty()) << "no displayer line in the library's log";
    // Without a GLX context there is no renderer to judge, so the remaining checks cannot apply.
    if (line.find("no OpenGL context") != std::string::npos)
        GTEST_SKIP() << "no OpenGL (GLX) on this X server: " << line;
    EXPECT_NE(line.find(": software, OpenGL renderer \""), std::string::npos) << line;
    EXPECT_NE(line.find("is a software rasteriser, where the software displayer costs less CPU"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("KORVANE_SOFTWARE_DISPLAY=0 asks for OpenGL"), std::string::npos) << line;
    EXPECT_EQ(supported, 0);
    EXPECT_EQ(hardwareWindow, 0);
}

// The mode is read only when a handle is opened, so two handles opened under different modes keep
// different kinds.
TEST(Exports, DdrawModeDecidesLaterHandlesOnly) {
    AVSHOW_HANDLE hw = Open(0);
    AVSHOW_HANDLE sw = Open(1);
    EXPECT_EQ(_AVSHOW_IsDrawD3D(hw), 1);
    EXPECT_EQ(_AVSHOW_IsDrawD3D(sw), 0);
    _AVSHOW_DWCloseDraw(hw);
    _AVSHOW_DWCloseDraw(sw);
}

// The operator's view gives the same results on both kinds of window.
TEST(Exports, ViewResultsOnEitherKind) {
    for (int ddraw : {0, 1}) {
        AVSHOW_HANDLE h = Open(ddraw);
        // The offset calls are refused while the view is unzoomed and accepted after the zoom
        // below.
        EXPECT_EQ(_AVSHOW_DWSetOffsetStart(h, 1, 5, 5), 1) << ddraw;  // not zoomed
        EXPECT_EQ(_AVSHOW_DWSetMosaics(h, 0, 0, 0, 0), 1) << ddraw;   // empty
        EXPECT_EQ(_AVSHOW_DWSetMosaics(h, 0, 0, 100, 100), 0) << ddraw;
        EXPECT_EQ(_AVSHOW_DWUpdateMosaics(h, 1), 0) << ddraw;
        // The point 50,50 lies inside the 0..100 mosaic just set and 900,900 lies outside it, and
        // the two calls are expected to answer 0 and 1.
        EXPECT_EQ(_AVSHOW_DWSetRClickPt(h, 50, 50), 0) << ddraw;
        EXPECT_EQ(_AVSHOW_DWSetRClickPt(h, 900, 900), 1) << ddraw;
        EXPECT_EQ(_AVSHOW_DWUpdateMosaics(h, 0), 0) << ddraw;
        EXPECT_EQ(_AVSHOW_DWSetZoom(h, 500, 500, 2), 0) << ddraw;
        EXPECT_EQ(_AVSHOW_DWSetOffsetStart(h, 1, 5, 5), 0) << ddraw;
        EXPECT_EQ(_AVSHOW_DWSetOffsetEnd(h, 50, 50), 0) << ddraw;
        EXPECT_EQ(_AVSHOW_DWSetOffsetStart(h, 0, 50, 50), 0) << ddraw;
        EXPECT_EQ(_AVSHOW_SplitScreen(h, 4), 0) << ddraw;
        _AVSHOW_DWCloseDraw(h);
    }
}

TEST(Exports, ResultsOfEachKind) {
    AVSHOW_HANDLE sw = Open(1);
    AVShowRect r{0, 0, 10, 10};
    // A marker value, never dereferenced, that shows whether the call writes device: software
    // leaves it as it was, hardware sets it to null.
    void* device = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(_AVSHOW_DWSetPlayRect(sw, &r), 0);
    EXPECT_EQ(_AVSHOW_InitDxva2Device(sw, &device), 0);
    EXPECT_EQ(device, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(_AVSHOW_Dxva2RetrieveData(sw, nullptr, nullptr), 0);
    // SetColorParams answers 1 on both kinds.
    EXPECT_EQ(_AVSHOW_SetColorParams(sw, 1, 1, 1, 1, 0), 1);  // no colour controls here

    AVSHOW_HANDLE hw = Open(0);
    EXPECT_EQ(_AVSHOW_DWSetPlayRect(hw, &r), 0);
    EXPECT_EQ(_AVSHOW_DWSetHwndEx(hw, 0, &r, 1), 0);
    EXPECT_EQ(_AVSHOW_InitDxva2Device(hw, &device), AVSHOW_ERR_NOT_SUPPORTED);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(_AVSHOW_Dxva2RetrieveData(hw, nullptr, nullptr), AVSHOW_ERR_NOT_SUPPORTED);
    EXPECT_EQ(_AVSHOW_SetColorParams(hw, 1, 1, 1, 1, 0), 1);
    _AVSHOW_DWCloseDraw(sw);
    _AVSHOW_DWCloseDraw(hw);
}

// A draw failure concerns that window only: later windows are still hardware ones.
TEST(Exports, DrawBeforeInitialisationFailsForThatWindowOnly) {
    AVSHOW_HANDLE h = Open(0);
    TestPicture pic(64, 64);
    // Drawing before _AVSHOW_DWInitDraw is refused with AVSHOW_ERR_NOT_INIT.
    EXPECT_EQ(_AVSHOW_DWDrawYUV420(h, pic.y.data(), pic.strideY, pic.u.data(), pic.v.data(),
                                   pic.strideUV, 0, 0, 0),
              AVSHOW_ERR_NOT_INIT);
    AVSHOW_HANDLE next = Open(0);
    // Both the new handle and the failed one still report hardware, so the failure did not switch
    // the displayer.
    EXPECT_EQ(_AVSHOW_IsDrawD3D(next), 1);
    EXPECT_EQ(_AVSHOW_IsDrawD3D(h), 1);
    _AVSHOW_DWCloseDraw(h);
    _AVSHOW_DWCloseDraw(next);
}

// The parameter is the draw mode handed to Open: 0 gives the OpenGL window, 1 the software one.
class ExportDraw : public ::testing::TestWithParam<int> {};

TEST_P(ExportDraw, PictureAndTextReachTheWindow) {
    TestWindow window(352, 288);
    ASSERT_TRUE(window.Ok());
    AVSHOW_HANDLE h = Open(GetParam());
    ASSERT_EQ(_AVSHOW_IsDrawD3D(h), GetParam() == 0 ? 1 : 0);
    ASSERT_EQ(_AVSHOW_DWSetHwnd(h, window.Id()), 0);
    ASSERT_EQ(_AVSHOW_DWInitDraw(h, 352, 288, 0), 0);
    ASSERT_EQ(_AVSHOW_DWSetOSDText(h, 5, "WATERMARK", 20, 10, 0, 0x00FFFFFF), 0);
    TestPicture pic(352, 288);
    pic.FillRect(0, 0, 352, 288, 82, 90, 240);  // red
    ASSERT_EQ(_AVSHOW_DWDrawYUV420(h, pic.y.data(), pic.strideY, pic.u.data(), pic.v.data(),
                                   pic.strideUV, 0, 1000, 0),
              0);
    // Counts near-white pixels in the 180 x 30 box starting at 20,10, where the text is placed;
    // more than 30 shows the text was drawn.
    auto whiteInTheText = [](const std::vector<uint32_t>& px) {
        int white = 0;
        for (int y = 10; y < 40; ++y)
            for (int x = 20; x < 200; ++x)
                white += ColourDistance(px[y * 352 + x], 0xFFFFFF) < 60;
        return white;
    };
    // Captures until pixel 200,200 is red and the text is present; the same checks follow because
    // an empty result means nothing was captured, and a returned capture must still meet them.
    const std::vector<uint32_t> px = window.CaptureWhen([&](const std::vector<uint32_t>& p) {
        return ColourDistance(p[200 * 352 + 200], 0xFF0000) < 16 && whiteInTheText(p) > 30;
    });
    ASSERT_FALSE(px.empty());
    EXPECT_LT(ColourDistance(px[200 * 352 + 200], 0xFF0000), 16);
    EXPECT_GT(whiteInTheText(px), 30);
    EXPECT_EQ(_AVSHOW_DWCloseDraw(h), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExportDraw, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) {
                             // Names the instances after the kind each mode gives.
                             return std::string(i.param ? "Software" : "OpenGL");
                         });

TEST(Exports, ColourConverterForCaptures) {
    TestPicture pic(64, 32);
    // Y 235 with U and V at 128 is full white in video range, so the converted RGB should come out
    // at 250 or above.
    pic.Fill(235, 128, 128);
    std::vector<uint8_t> rgb(64 * 32 * 3, 0);
    EXPECT_EQ(_AVSHOW_yv12_to_rgb24_c(rgb.data(), 64, pic.y.data(), pic.u.data(), pic.v.data(),
                                      pic.strideY, pic.strideUV, 64, 32),
              0);
    EXPECT_GE(rgb[0], 250);
    // The last byte, index 64 * 32 * 3 - 1 = 6143, shows the whole 64 x 32 picture was written.
    EXPECT_GE(rgb[64 * 32 * 3 - 1], 250);
    EXPECT_EQ(_AVSHOW_yv12_to_rgb24_c(nullptr, 64, pic.y.data(), pic.u.data(), pic.v.data(),
                                      pic.strideY, pic.strideUV, 64, 32),
              1);
}

TEST(Exports, SoundOutputLifecycle) {
    // The last argument 0 keeps any audio driver the environment already names.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    AVSHOW_HANDLE w = 0;
    ASSERT_EQ(_AVSHOW_WVOpenWave(&w), 0);
    AVShowWaveFormat bad{};
    // An all-zero format is accepted here; the failure only shows when playback starts.
    EXPECT_EQ(_AVSHOW_WVSetWaveFormat(w, &bad, 1280), 0);
    EXPECT_EQ(_AVSHOW_WVPlayWave(w), 1);  // a device that cannot start is reported
    // The numbers agree with each other: 8000 samples a second of 2 bytes gives 16000 bytes a
    // second.
    AVShowWaveFormat pcm{1, 1, 8000, 16000, 2, 16, 0, 0};
    EXPECT_EQ(_AVSHOW_WVSetWaveFormat(w, &pcm, 1280), 0);
    EXPECT_EQ(_AVSHOW_WVSetWaveFormat(w, nullptr, 1280), 1);
    EXPECT_EQ(_AVSHOW_WVPlayWave(w), 0);
    EXPECT_EQ(_AVSHOW_WVPlayWave(w), 0);  // already playing
    EXPECT_EQ(_AVSHOW_WVPauseWave(w, 1), 0);
    EXPECT_EQ(_AVSHOW_WVSetVolume(w, 50), 0);
    EXPECT_EQ(_AVSHOW_WVStopWave(w), 0);
    // Stopping, like playing, answers 0 when repeated.
    EXPECT_EQ(_AVSHOW_WVStopWave(w), 0);
    EXPECT_EQ(_AVSHOW_WVCloseWave(w), 0);
}

// The probe's verdict lasts for the process: this runs in a child process of its own.
bool SoftwareForcedThroughTheEnvironment() {
    setenv(AVSHOW_ENV_SOFTWARE, "1", 1);
    AVSHOW_HANDLE before = Open(0);
    bool ok = _AVSHOW_IsDrawD3D(before) == 0;
    ok = ok && _AVSHOW_Initialize() == 0 && _AVSHOW_IsSupport() == 0;
    unsetenv(AVSHOW_ENV_SOFTWARE);
    AVSHOW_HANDLE after = Open(0);
    ok = ok && _AVSHOW_IsDrawD3D(after) == 0;
    return ok;
}

TEST(Exports, EnvironmentForcesTheSoftwareDisplayer) {
    // The threadsafe style re-runs the test binary for this test alone, so the child starts
    // without the verdict the earlier tests left; the empty pattern accepts any output and only
    // the exit code counts.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(SoftwareForcedThroughTheEnvironment() ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace
