// Damaged recordings whose tables claim far more entries than the file holds, as fuzzing
// leaves them (a fragmented MP4 movie whose runs claim a million samples each in a few KB),
// are opened or refused by every plug-in within a few MB: a reader bounds its index by the
// bytes the file holds. The memory is measured as the growth of a child process's peak
// resident size while it opens the damaged file and reads its frames, after the child has
// played the plug-in's own recording once (so that one-time set-up is not counted).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Conformance.h"
#include "Mp4Damage.h"
#include "Mp4Writer.h"
#include "TestSupport.h"

namespace {

using namespace conformance;
using testsupport::TempDir;

// Far above what a file of a few KB needs, far below an index of millions of entries.
constexpr long kAllowedGrowthKiB = 48 * 1024;
constexpr int kMaxReads = 3000;
constexpr uint32_t kClaimedSamplesPerRun = 1000000;

long PeakKiB() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void OpenAndRead(testsupport::LoadedPlugin& plugin, const std::string& path) {
    Handle h(plugin, path, kChannel);
    if (!h.ok())
        return;
    Frame f;
    for (int i = 0; i < kMaxReads && ReadOne(h, 0, &f) == 0; ++i) {
    }
}

// The growth of the peak resident size (KiB) of a child that plays `warmUp` and then opens
// and reads `damaged` through the plug-in; -1 when the child did not end normally.
long PeakGrowthOfOpening(testsupport::LoadedPlugin& plugin, const std::string& warmUp,
                         const std::string& damaged) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        OpenAndRead(plugin, warmUp);
        const long before = PeakKiB();
        OpenAndRead(plugin, damaged);
        const long growth = PeakKiB() - before;
        const bool sent = write(fds[1], &growth, sizeof growth) == sizeof growth;
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    long growth = -1;
    if (pid < 0 || read(fds[0], &growth, sizeof growth) != sizeof growth)
        growth = -1;
    close(fds[0]);
    int status = 0;
    if (pid > 0 &&
        (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0))
        growth = -1;
    return growth;
}

class DamagedCounts : public ::testing::TestWithParam<Subject> {};

TEST_P(DamagedCounts, FragmentRunsClaimingMillionsOfSamplesOpenWithinAFewMegabytes) {
    TempDir dir;
    mp4rec::Mp4RecordingPlan plan;
    plan.video.codec = VideoCodec::H264;
    plan.video.fps = kFps;
    plan.video.frameCount = 12;
    plan.video.gop = 4;
    plan.video.crf = 51;
    plan.audio.durationMs = 480;
    plan.fragmented = true;
    const std::string good = dir.file("fragmented.mp4");
    std::string error;
    ASSERT_TRUE(mp4rec::WriteMp4Recording(good, plan, nullptr, &error)) << error;
    std::vector<uint8_t> bytes = testsupport::ReadFileBytes(good);
    ASSERT_GE(mp4rec::InflateFragmentRuns(&bytes, kClaimedSamplesPerRun), 3);
    const std::string damaged = dir.file("damaged.mp4");
    ASSERT_TRUE(testsupport::WriteFileBytes(damaged, bytes));

    const Subject& s = GetParam();
    testsupport::LoadedPlugin& plugin = Plugin(s.plugin);
    ASSERT_NE(plugin.AVFILE_FEOpenFile, nullptr);
    const std::string warmUp = s.plugin == "mp4" ? good : RecordingOf(s).FileOf(kChannel);
    const long growth = PeakGrowthOfOpening(plugin, warmUp, damaged);
    ASSERT_GE(growth, 0) << "the child opening the damaged movie did not end normally";
    EXPECT_LT(growth, kAllowedGrowthKiB) << "KiB";
}

std::string NameOf(const ::testing::TestParamInfo<Subject>& info) {
    return info.param.Name();
}

INSTANTIATE_TEST_SUITE_P(Formats, DamagedCounts, ::testing::ValuesIn(ClosedSubjects()), NameOf);

}  // namespace
