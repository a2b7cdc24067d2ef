// Damaged recordings whose counts claim far more than the file holds, as fuzzing leaves them,
// are opened or refused by every plug-in within a few MB: a reader bounds its index and
// buffers by the bytes the file holds. Every plug-in is tried on a fragmented MP4 movie whose
// runs claim a million samples each in a few KB, and on its own format's recording with a
// count or length made to claim megabytes the file does not hold.
//
// The memory is measured in a child process: after it has played the plug-in's own recording
// once (so that one-time set-up is not counted), the heap's free memory is handed back to
// the system and the peak resident size reset to the present one, so that any allocation the
// damaged file causes shows as new resident memory. The memory is measured as the
// growth of a child process's peak resident size while it opens the damaged file and reads its
// frames, after the child has played the plug-in's own recording once (so that one-time set-up is
// not counted).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Conformance.h"
#include "Mp4Damage.h"
#include "Mp4Writer.h"
#include "PeakResident.h"
#include "TestSupport.h"

namespace {

using namespace conformance;
using testsupport::TempDir;

// Above what opening a small damaged file needs, below the megabytes the counts claim.
constexpr long kAllowedGrowthKiB = 3 * 1024;
constexpr int kMaxReads = 3000;
constexpr uint32_t kClaimedSamplesPerRun = 1000000;

void OpenAndRead(testsupport::LoadedPlugin& plugin, const std::string& path) {
    Handle h(plugin, path, kChannel);
    if (!h.ok())
        return;
    Frame f;
    for (int i = 0; i < kMaxReads && ReadOne(h, 0, &f) == 0; ++i) {
    }
}

// The growth of the peak resident size (KiB) of a child that plays `warmUp` and then opens
// and reads `damaged` through the plug-in; -1 when the child did not end normally, -2 when
// the peak cannot be reset here.
long PeakGrowthOfOpening(testsupport::LoadedPlugin& plugin, const std::string& warmUp,
                         const std::string& damaged) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        OpenAndRead(plugin, warmUp);
        const bool reset = testsupport::ResetPeakResident();
        const long before = testsupport::PeakResidentKiB();
        OpenAndRead(plugin, damaged);
        const long after = testsupport::PeakResidentKiB();
        const long growth = reset && before >= 0 && after >= 0 ? after - before : -2;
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

using Bytes = std::vector<uint8_t>;

void PutLE32(Bytes* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        (*b)[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

size_t Find(const Bytes& b, const char* id) {
    const auto at = std::search(b.begin(), b.end(), id, id + std::strlen(id));
    return static_cast<size_t>(at - b.begin());
}

// The format's own recording with a count or length that claims megabytes it does not hold;
// empty for a format without such a field.
Bytes OwnDamage(const std::string& plugin, Bytes file) {
    if (plugin == "aspen") {
        // The first video chunk claims 15 MB.
        const size_t at = Find(file, "00dc");
        if (at + 8 > file.size())
            return {};
        PutLE32(&file, at + 4, 15u << 20);
        return file;
    }
    if (plugin == "larch") {
        // Cut short in the index, whose count claims the whole room before the frames.
        if (file.size() < (64 << 10))
            return {};
        file.resize(64 << 10);
        PutLE32(&file, 28, 0x7FFFFFFF);
        return file;
    }
    if (plugin == "larch_birch") {
        // Cut short in the index chunk, which claims its largest length.
        const size_t at = Find(file, "idx1");
        if (at + 8 > file.size() || file.size() < (64 << 10))
            return {};
        file.resize(64 << 10);
        PutLE32(&file, at + 4, 187170 * 28);
        return file;
    }
    return {};
}

class DamagedCounts : public ::testing::TestWithParam<Subject> {};

TEST_P(DamagedCounts, OpenWithinAFewMegabytes) {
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
    const std::string own = RecordingOf(s).FileOf(kChannel);
    ASSERT_FALSE(own.empty());
    std::vector<std::string> paths = {damaged};
    const Bytes ownDamaged = OwnDamage(s.plugin, testsupport::ReadFileBytes(own));
    if (!ownDamaged.empty()) {
        paths.push_back(dir.file("own-damaged" + own.substr(own.rfind('.'))));
        ASSERT_TRUE(testsupport::WriteFileBytes(paths.back(), ownDamaged));
    }
    const std::string warmUp = s.plugin == "mp4" ? good : own;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const long growth = PeakGrowthOfOpening(plugin, warmUp, path);
        if (growth == -2)
            GTEST_SKIP() << "the peak resident size cannot be reset here (/proc/self/clear_refs)";
        ASSERT_GE(growth, 0) << "the child opening the damaged file did not end normally";
        EXPECT_LT(growth, kAllowedGrowthKiB) << "KiB";
    }
}

std::string NameOf(const ::testing::TestParamInfo<Subject>& info) {
    return info.param.Name();
}

INSTANTIATE_TEST_SUITE_P(Formats, DamagedCounts, ::testing::ValuesIn(ClosedSubjects()), NameOf);

}  // namespace
