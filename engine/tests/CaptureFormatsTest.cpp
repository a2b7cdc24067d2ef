// Captures of every picture format the decoder gives, against FFmpeg's own conversion of the
// same frame. The recordings are made by the ffmpeg tool at test time, as cameras and phones
// write MP4 files: B-frames, 8 and 10 bits, 4:2:0 and 4:2:2, studio and full range.

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "AVFileMgr.h"
#include "AVShow.h"
#include "MulPlay.h"
#include "PlayFixture.h"
#include "RunProgram.h"
#include "TestSupport.h"

using testsupport::TempDir;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
// The picture the tests capture: a B-frame, reached by single steps from the first.
constexpr int kFrame = 7;
// What the 8-bit 4:2:0 path reaches against FFmpeg's conversion (50 to 56 dB, as the picture
// goes); a picture converted from reduced chroma or bit depth stays well below it (28 to 35).
constexpr double kSameConversionPsnr = 50.0;
// The screen's planes against FFmpeg's own 4:2:0 of the frame (some 51 dB); 4:2:2 chroma
// brought to 4:2:0 by another filter scores 42.
constexpr double kSameScreenPsnr = 48.0;
// A neighbouring frame of the test picture scores about 41.
constexpr double kOtherFramePsnr = 45.0;

struct FormatCase {
    const char* name;
    const char* encoder;
    const char* pixelFormat;
    std::vector<std::string> extra;  // further options of the encoding
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

using Bgr = std::vector<uint8_t>;

// The planes the channel hands to its window, from the decode callback: the last picture.
struct ScreenPlanes {
    std::mutex lock;
    std::vector<uint8_t> y, u, v;
    int width = 0, height = 0, count = 0;

    static void OnDecoded(int32_t, uint8_t* y, int32_t yPitch, uint8_t* u, uint8_t* v,
                          int32_t uvPitch, int32_t width, int32_t height, uint32_t, uint32_t,
                          int32_t, void* user) {
        auto* self = static_cast<ScreenPlanes*>(user);
        std::lock_guard<std::mutex> guard(self->lock);
        self->width = width;
        self->height = height;
        self->y.clear();
        self->u.clear();
        self->v.clear();
        for (int r = 0; r < height; ++r)
            self->y.insert(self->y.end(), y + r * yPitch, y + r * yPitch + width);
        for (int r = 0; r < height / 2; ++r) {
            self->u.insert(self->u.end(), u + r * uvPitch, u + r * uvPitch + width / 2);
            self->v.insert(self->v.end(), v + r * uvPitch, v + r * uvPitch + width / 2);
        }
        ++self->count;
    }

    // As the displayers turn them into RGB (BT.601 studio range).
    Bgr ToBgr() {
        std::lock_guard<std::mutex> guard(lock);
        Bgr bgr(static_cast<size_t>(width) * height * 3);
        _AVSHOW_yv12_to_rgb24_c(bgr.data(), width, y.data(), u.data(), v.data(), width, width / 2,
                                width, height);
        return bgr;
    }
};

class CaptureFormats : public ::testing::TestWithParam<FormatCase> {
protected:
    static void SetUpTestSuite() {
        CAVFileMgr::GetInstance()->LoadPlugins(testsupport::BinDir());
        _AVSHOW_Initialize();
    }
    static void TearDownTestSuite() { CAVFileMgr::ReleaseInstance(); }

    void SetUp() override {
        if (!testsupport::ProgramAvailable("ffmpeg"))
            GTEST_SKIP() << "the ffmpeg tool is not installed";
        ASSERT_NE(CAVFileMgr::GetInstance()->Find("libsorvat_mp4.so"), nullptr);
        const FormatCase& c = GetParam();
        m_path = m_dir.file("CH01_20240502_140830.mp4");
        std::vector<std::string> argv = {
            "ffmpeg",
            "-v",
            "error",
            "-y",
            "-f",
            "lavfi",
            "-i",
            "testsrc=size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":rate=25",
            "-frames:v",
            "25",
            "-c:v",
            c.encoder,
            "-pix_fmt",
            c.pixelFormat,
            "-g",
            "12",
            "-bf",
            "2"};
        if (std::string(c.encoder) == "libx265")
            argv.insert(argv.end(), {"-x265-params", "log-level=error"});
        argv.insert(argv.end(), c.extra.begin(), c.extra.end());
        argv.push_back(m_path);
        testsupport::ProgramResult made;
        ASSERT_TRUE(testsupport::RunProgram(argv, &made));
        if (made.exitCode != 0)
            GTEST_SKIP() << c.encoder << " does not encode " << c.pixelFormat << ": " << made.err;

        m_windows = std::make_unique<TestWindows>(1, kWidth, kHeight);
        if (!m_windows->Ok())
            GTEST_SKIP() << "no X display";
        char paths[1][AV_PATH_SIZE] = {};
        std::strncpy(paths[0], m_path.c_str(), AV_PATH_SIZE - 1);
        const int32_t number = 0;
        ASSERT_EQ(m_player.Open("libsorvat_mp4.so", paths, &number, m_windows->Ids().data(), 1,
                                nullptr, 0, 1),
                  0);
        m_player.SetDecCallBack(&m_screen, &ScreenPlanes::OnDecoded);
    }

    void TearDown() override { m_player.Close(); }

    // FFmpeg's own conversion of frame `frame` (display order) to 24-bit BGR, after the
    // filters in `filters` (none when empty).
    Bgr FfmpegPicture(int frame, const std::string& filters) {
        std::string chain = "select=eq(n\\," + std::to_string(frame) + ")";
        if (!filters.empty())
            chain += "," + filters;
        testsupport::ProgramResult out;
        if (!testsupport::RunProgram({"ffmpeg", "-v", "error", "-i", m_path, "-vf", chain,
                                      "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgr24", "-"},
                                     &out) ||
            out.exitCode != 0)
            return {};
        return Bgr(out.out.begin(), out.out.end());
    }

    Bgr Capture() {
        const std::string bmp = m_dir.file("shot.bmp");
        if (m_player.WithChannel(0, [&](CPlayer& c) { return c.CaptureBMP(bmp.c_str()); }) != 1)
            return {};
        const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(bmp);
        if (bytes.size() != 54u + kWidth * kHeight * 3)
            return {};
        Bgr captured(kWidth * kHeight * 3);
        for (int row = 0; row < kHeight; ++row)  // bottom-up rows
            std::memcpy(captured.data() + static_cast<size_t>(row) * kWidth * 3,
                        bytes.data() + 54 + static_cast<size_t>(kHeight - 1 - row) * kWidth * 3,
                        kWidth * 3);
        return captured;
    }

    TempDir m_dir;
    std::string m_path;
    std::unique_ptr<TestWindows> m_windows;
    ScreenPlanes m_screen;
    CMulPlay m_player;
};

TEST_P(CaptureFormats, CaptureMatchesFfmpegsConversionOfTheSameFrame) {
    m_player.PlayFirstFrame();
    for (int frame = 1; frame <= kFrame; ++frame)
        ASSERT_EQ(m_player.PlayOneFrame(0, 0), 0) << "step to frame " << frame;
    ASSERT_EQ(m_player.GetPlayTime(), kFrame * 40);

    const Bgr want = FfmpegPicture(kFrame, "");
    ASSERT_EQ(want.size(), static_cast<size_t>(kWidth * kHeight * 3));
    const Bgr captured = Capture();
    ASSERT_FALSE(captured.empty());
    EXPECT_GT(Psnr(captured, want), kSameConversionPsnr);
    // The neighbouring frames score far lower: the comparison tells frames apart.
    EXPECT_LT(Psnr(captured, FfmpegPicture(kFrame + 1, "")), kOtherFramePsnr);

    // The screen gets 8-bit 4:2:0 planes in the BT.601 studio colours: the same picture, as
    // FFmpeg takes the frame to that layout.
    const Bgr screen = m_screen.ToBgr();
    EXPECT_GT(Psnr(screen, FfmpegPicture(kFrame, "format=yuv420p")), kSameScreenPsnr);
}

const std::vector<FormatCase> kFormats = {
    {"h264_yuv420p", "libx264", "yuv420p", {}},
    {"h264_yuv420p10le", "libx264", "yuv420p10le", {}},
    {"hevc_yuv420p10le", "libx265", "yuv420p10le", {}},
    {"h264_yuv422p", "libx264", "yuv422p", {}},
    {"h264_yuv422p10le", "libx264", "yuv422p10le", {}},
    {"hevc_yuv422p", "libx265", "yuv422p", {}},
    {"h264_yuvj420p_full_range", "libx264", "yuvj420p", {}},
    {"h264_yuv420p_bt709",
     "libx264",
     "yuv420p",
     {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"}},
};

INSTANTIATE_TEST_SUITE_P(Formats, CaptureFormats, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<FormatCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
