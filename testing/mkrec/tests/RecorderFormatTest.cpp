/*
 * Tests the shared RecorderFormat base through LimitedFormat, a format whose limits each test
 * chooses and whose own writing always fails, so only the base's checks and helpers run. Check and
 * Writable are driven by a table of one-change plans. WriteChannelFiles is driven with the test's
 * own path and writer callbacks to show folder creation, listing, file times and where it stops on
 * failure. The last tests cover route derivation, default codings and staggered channel times.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileUtil.h"
#include "RecorderFormat.h"
#include "SystemTime.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;

// A format that checks plans with whatever limits a test gives it and writes nothing.
class LimitedFormat : public RecorderFormat {
public:
    // Keeps the limits by value, so each table case can build its own format from different
    // PlanLimits.
    explicit LimitedFormat(PlanLimits limits) : m_limits(limits) {}
    std::string Name() const override { return "limited"; }
    std::string Description() const override { return "plans checked with given limits"; }
    std::vector<std::string> AudioCodings() const override { return {"none", "pcm"}; }
    std::string NamePattern() const override { return "nothing"; }
    PlanLimits Limits() const override { return m_limits; }

protected:
    bool WriteChecked(const std::string&, const RecordingPlan&, std::vector<std::string>*,
                      std::string*) const override {
        return false;
    }

private:
    PlanLimits m_limits;
};

// Only picture size and a one-second length are set; every other field keeps the RecordingPlan
// default, which the passing cases show to be within the strict limits.
RecordingPlan SmallPlan() {
    RecordingPlan plan;
    plan.width = 176;
    plan.height = 144;
    plan.durationMs = 1000;
    return plan;
}

// Each case makes one change to SmallPlan and runs Check under its own limits; any expected reason
// need only appear somewhere in Check's text, so encoder reasons are matched by a short phrase
// such as picture size.
TEST(RecorderFormat, CheckPlanRefusesWhatTheLimitsAndTheEncoderCannotTake) {
    RecorderFormat::PlanLimits strict;
    strict.h264Only = true;
    strict.maxChannels = 8;
    strict.maxFps = 30;
    const RecorderFormat::PlanLimits loose{};
    RecorderFormat::PlanLimits noRoute;
    noRoute.route = false;
    RecorderFormat::PlanLimits clocked;
    // With stagger allowed, channels may start apart because frames follow the recorder's clock
    // rather than starting at 0.
    clocked.stagger = true;

    struct Case {
        const char* name;
        void (*change)(RecordingPlan*);
        RecorderFormat::PlanLimits limits;
        const char* why;  // empty: the plan passes
    } cases[] = {
        {"plain plan", [](RecordingPlan*) {}, strict, ""},
        {"hevc where only H.264 goes", [](RecordingPlan* p) { p->codec = VideoCodec::HEVC; },
         strict, "the limited format carries H.264 video only"},
        {"hevc elsewhere", [](RecordingPlan* p) { p->codec = VideoCodec::HEVC; }, loose, ""},
        {"no channel", [](RecordingPlan* p) { p->channels = 0; }, strict,
         "channels must be 1 to 8"},
        {"channels over the limit", [](RecordingPlan* p) { p->channels = 9; }, strict,
         "channels must be 1 to 8"},
        {"sixteen channels", [](RecordingPlan* p) { p->channels = 16; }, loose, ""},
        {"rate over the names' limit", [](RecordingPlan* p) { p->fps = 31; }, strict,
         "the limited format's names hold frame rates of 1 to 30"},
        {"no rate, names limited", [](RecordingPlan* p) { p->fps = 0; }, strict,
         "the limited format's names hold frame rates of 1 to 30"},
        {"high rate, names free", [](RecordingPlan* p) { p->fps = 60; }, loose, ""},
        {"shorter than a frame", [](RecordingPlan* p) { p->durationMs = 30; }, strict,
         "recording shorter than one frame"},
        {"audio the format lacks", [](RecordingPlan* p) { p->audio = "aac"; }, strict,
         "the limited format has no audio coding \"aac\""},
        {"unknown route", [](RecordingPlan* p) { p->route = "moon"; }, strict, "no route \"moon\""},
        {"unknown route without GPS",
         [](RecordingPlan* p) {
             // Without GPS the route is never used, so an unknown name is no error.
             p->route = "moon";
             p->gps = false;
         },
         strict, ""},
        {"unknown route never written", [](RecordingPlan* p) { p->route = "moon"; }, noRoute, ""},
        {"channels apart where frames start at 0", [](RecordingPlan* p) { p->staggerSeconds = 2; },
         strict, "the limited format cannot start its channels at different times"},
        {"channels apart on the recorder's clock", [](RecordingPlan* p) { p->staggerSeconds = 2; },
         clocked, ""},
        {"no audio named", [](RecordingPlan* p) { p->audio.clear(); }, strict, ""},
        {"picture the encoder cannot make", [](RecordingPlan* p) { p->width = 100; }, strict,
         "picture size"},
        {"shared clip too long", [](RecordingPlan* p) { p->clipFrames = 70000; }, strict,
         "frame count"},
        {"first fault wins",
         [](RecordingPlan* p) {
             // Three faults at once return the codec reason, so Check tests the codec before
             // channels and audio.
             p->codec = VideoCodec::HEVC;
             p->channels = 0;
             p->audio = "aac";
         },
         strict, "the limited format carries H.264 video only"},
    };
    for (const Case& c : cases) {
        RecordingPlan plan = SmallPlan();
        c.change(&plan);
        const std::string why = LimitedFormat(c.limits).Check(plan);
        // An empty expected reason means the plan must pass, which Check reports as an empty
        // string.
        if (c.why[0] == '\0')
            EXPECT_EQ(why, "") << c.name;
        else
            EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    }
}

// Writable turns Check into a bool: success leaves the error untouched, failure stores exactly
// Check's reason, and a null error pointer is accepted.
TEST(RecorderFormat, WritableReportsWhyNot) {
    RecorderFormat::PlanLimits limits;
    limits.h264Only = true;
    const LimitedFormat format(limits);
    RecordingPlan plan = SmallPlan();
    std::string error = "untouched";
    EXPECT_TRUE(format.Writable(plan, &error));
    EXPECT_EQ(error, "untouched");
    plan.codec = VideoCodec::HEVC;
    EXPECT_FALSE(format.Writable(plan, &error));
    EXPECT_EQ(error, format.Check(plan));
    EXPECT_FALSE(format.Writable(plan, nullptr));
}

// WriteChannelFiles makes each channel's missing folder, appends the paths in channel order after
// what the list already holds, and stamps each file's modification time with the plan's end.
TEST(RecorderFormat, ChannelFilesGoIntoNewFoldersWithThePlansEndAsTheirTime) {
    TempDir dir;
    RecordingPlan plan = SmallPlan();
    plan.channels = 3;
    plan.durationMs = 4500;  // ends 5 s after the start, counting the part second
    const std::string day = RecorderFormat::DayFolder(dir.path(), plan.start);
    EXPECT_EQ(day, dir.file("2024-05-14"));
    std::vector<std::string> files{"kept"};
    std::string error;
    ASSERT_TRUE(RecorderFormat::WriteChannelFiles(
        plan, [&](int channel) { return day + "/ch" + std::to_string(channel) + "/rec.bin"; },
        [](const std::string& path, int channel, std::string*) {
            // This writer only writes text, so the ch folders and file times must come from
            // WriteChannelFiles itself.
            return testsupport::WriteFileText(path, std::to_string(channel));
        },
        &files, &error))
        << error;
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0], "kept");
    for (int c = 0; c < 3; ++c) {
        const std::string& path = files[static_cast<size_t>(c) + 1];
        EXPECT_EQ(path, day + "/ch" + std::to_string(c) + "/rec.bin");
        EXPECT_EQ(testsupport::ReadFileText(path), std::to_string(c));
        SYSTEMTIME modified{};
        ASSERT_TRUE(GetFileLocalTime(path, &modified));
        // With no stagger every channel gets the same time, the end of the whole plan.
        EXPECT_EQ(SystemTimeDiffSeconds(modified, plan.start), 5) << path;
    }
}

// Channels are written in order, and the first folder or write failure ends the call with false,
// leaving earlier paths listed.
TEST(RecorderFormat, WritingStopsAtTheFirstFailureWithItsReason) {
    TempDir dir;
    RecordingPlan plan = SmallPlan();
    plan.channels = 4;
    ASSERT_TRUE(testsupport::WriteFileText(dir.file("plain"), "a file, not a folder"));

    struct Case {
        const char* name;
        int failAt;      // channel whose write fails; -1: none
        int blockedAt;   // channel whose folder cannot be made; -1: none
        size_t written;  // files listed afterwards
        const char* why;
    } cases[] = {
        {"write fails", 2, -1, 2, "channel 2 refused"},
        {"folder cannot be made", -1, 1, 1, "cannot create the folder of"},
    };
    for (const Case& c : cases) {
        std::vector<int> tried;
        std::vector<std::string> files;
        std::string error;
        const bool ok = RecorderFormat::WriteChannelFiles(
            plan,
            [&](int channel) {
                // Each case writes under its own folder so neither sees the other's files; only
                // the blocked channel goes beneath the plain file, where no folder can be made.
                const std::string folder = channel == c.blockedAt ? "plain" : c.name;
                return dir.file(folder + "/" + std::to_string(channel));
            },
            [&](const std::string& path, int channel, std::string* e) {
                tried.push_back(channel);
                if (channel == c.failAt) {
                    *e = "channel " + std::to_string(channel) + " refused";
                    return false;
                }
                return testsupport::WriteFileText(path, "x");
            },
            &files, &error);
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(files.size(), c.written) << c.name;
        // With failAt 2 the writer is tried for channels 0, 1 and 2 and two files are listed; with
        // blockedAt 1 only channel 0 is tried, since the folder fails before the writer is called.
        EXPECT_EQ(static_cast<int>(tried.size()), c.failAt >= 0 ? c.failAt + 1 : c.blockedAt)
            << c.name;
        // rfind at 0 checks that the error starts with the expected text: a writer's own message
        // is passed up as is.
        EXPECT_EQ(error.rfind(c.why, 0), 0u) << c.name << ": " << error;
    }
}

TEST(RecorderFormat, RoutesOfATreeFollowThePlanAndStartApart) {
    RecordingPlan plan = SmallPlan();
    plan.route = "south-west";
    plan.durationMs = 7000;
    RouteSpec preset;
    ASSERT_TRUE(RouteSpec::Preset("south-west", &preset));
    const RouteSpec first = RecorderFormat::RouteOf(plan);
    plan.sequence = 3;
    const RouteSpec fourth = RecorderFormat::RouteOf(plan);
    EXPECT_EQ(CompareSystemTimes(first.start, plan.start), 0);
    EXPECT_EQ(first.durationMs, 7000);
    EXPECT_DOUBLE_EQ(first.startLatitude, preset.startLatitude);
    EXPECT_DOUBLE_EQ(first.startLongitude, preset.startLongitude);
    EXPECT_DOUBLE_EQ(first.headingDeg, preset.headingDeg);
    // Going from the first plan to sequence 3 adds 0.03 degrees of latitude and leaves longitude
    // unchanged.
    EXPECT_NEAR(fourth.startLatitude - first.startLatitude, 0.03, 1e-12);
    EXPECT_DOUBLE_EQ(fourth.startLongitude, first.startLongitude);
}

// A plan that names no audio gets the format's first coding other than "none"; a format
// limited to H.264 offers no other video coding.
TEST(RecorderFormat, DefaultsAndCodingsComeFromTheFormat) {
    RecorderFormat::PlanLimits limits;
    limits.h264Only = true;
    const LimitedFormat format(limits);
    EXPECT_EQ(format.DefaultAudio(), "pcm");
    RecordingPlan plan = SmallPlan();
    plan.audio.clear();
    EXPECT_EQ(format.Resolved(plan).audio, "pcm");
    plan.audio = "none";
    // An explicit "none" is kept; only an empty audio name is replaced.
    EXPECT_EQ(format.Resolved(plan).audio, "none");
    EXPECT_EQ(format.VideoCodings(), std::vector<std::string>{"h264"});
    EXPECT_EQ(LimitedFormat(RecorderFormat::PlanLimits{}).VideoCodings(),
              (std::vector<std::string>{"h264", "hevc"}));
}

// Channel c of a staggered plan starts c x the stagger after the plan; the plan ends when
// the last channel does.
TEST(RecordingPlan, StaggeredChannelsStartApartAndTheLastEndsThePlan) {
    RecordingPlan plan = SmallPlan();
    // SYSTEMTIME fields run year, month, day of week, day, hour, minute, second, millisecond, so
    // this starts two seconds before midnight.
    plan.start = SYSTEMTIME{2024, 5, 2, 14, 23, 59, 58, 0};
    plan.channels = 3;
    plan.durationMs = 1500;
    plan.staggerSeconds = 2;
    EXPECT_STREQ(FormatDateTimeText(plan.ChannelStart(0)).c_str(), "2024-05-14 23:59:58");
    // Channel 2 starts 2 x 2 = 4 s after the plan, in the next day.
    EXPECT_STREQ(FormatDateTimeText(plan.ChannelStart(2)).c_str(), "2024-05-15 00:00:02");
    // The last channel starts at +4 s and its 1.5 s counts as 2 whole seconds, so the plan ends 6
    // s after its start.
    EXPECT_STREQ(FormatDateTimeText(plan.End()).c_str(), "2024-05-15 00:00:04");
}

}  // namespace
