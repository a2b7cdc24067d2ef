// Closed recordings of every format that lost their tail afterwards (power lost while a
// copy was written, a card pulled): each is cut at several places and played through the
// plug-in's exports alone. A reader opens what still holds a whole video frame and refuses
// the rest with 1, reports the duration it can deliver, delivers every whole frame before
// the cut and no frame cut in the middle, and seeks and steps within what is left. The
// plug-in's search still lists a cut recording, with the playable duration.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Conformance.h"
#include "FormatRegistry.h"
#include "TestSupport.h"

namespace {

using namespace conformance;
using testsupport::TempDir;

// Where a recording is cut. The percentages are of the part of the file that holds the
// frames (from the first video frame on): the test recordings are small beside the fixed
// header areas of some formats, and a share of the whole file would cut them all inside
// the header, which has a row of its own.
enum class Cut {
    kFrames90,
    kFrames50,
    kFrames10,
    kInsideAFrame,
    kAtTheFirstFrame,
    kInsideTheHeader
};

const char* CutName(Cut cut) {
    switch (cut) {
        case Cut::kFrames90:
            return "at 90 percent of the frames";
        case Cut::kFrames50:
            return "at 50 percent of the frames";
        case Cut::kFrames10:
            return "at 10 percent of the frames";
        case Cut::kInsideAFrame:
            return "at an odd byte inside a frame";
        case Cut::kAtTheFirstFrame:
            return "at the first video frame";
        case Cut::kInsideTheHeader:
            return "inside the header";
    }
    return "";
}

struct CutCase {
    Subject subject;
    Cut cut;
    std::string Name() const {
        return testsupport::CaseName(subject.writer + " cut " + CutName(cut));
    }
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.Name();
}

std::vector<CutCase> AllCuts() {
    std::vector<CutCase> cases;
    for (const Subject& s : ClosedSubjects()) {
        for (Cut cut : {Cut::kFrames90, Cut::kFrames50, Cut::kFrames10, Cut::kInsideAFrame,
                        Cut::kAtTheFirstFrame, Cut::kInsideTheHeader})
            cases.push_back(CutCase{s, cut});
    }
    return cases;
}

// A reader that may refuse every cut recording: an MP4 file whose movie box was lost has
// no sample index at all.
bool MayRefuseCut(const Subject& s) {
    return s.plugin == "mp4";
}

// A bound far above any number of steps these recordings allow.
constexpr int kStepLimit = 2000;

// The video frames of a whole recording's channel and where each lies in its file.
struct FrameMap {
    std::vector<Frame> video;
    std::vector<int64_t> ends;  // the file offset just past each frame's bytes
    std::map<uint64_t, size_t> byTime;

    int64_t StartOf(size_t i) const { return ends[i] - static_cast<int64_t>(video[i].data.size()); }
    // The frames whose bytes lie wholly before `cut`.
    size_t WholeBefore(int64_t cut) const {
        return static_cast<size_t>(std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin());
    }
    // True when `f` is one of the recording's video frames, every byte as written; its index.
    bool IsWhole(const Frame& f, size_t* index = nullptr) const {
        auto it = byTime.find(f.time);
        if (it == byTime.end() || video[it->second].data != f.data)
            return false;
        if (index)
            *index = it->second;
        return true;
    }
};

// Reads the channel of the whole file and finds each video frame in the file's bytes by
// its last bytes, searched forward from the frame before (readers may put start codes or
// parameter sets in front of what the file holds, never behind it).
FrameMap MapFrames(testsupport::LoadedPlugin& plugin, const std::string& path, int channel) {
    FrameMap map;
    Handle h(plugin, path, channel);
    if (!h.ok()) {
        ADD_FAILURE() << path << ": the whole recording does not open (" << h.result() << ")";
        return map;
    }
    map.video = VideoOf(ReadAll(h, 0));
    const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
    auto from = bytes.begin();
    for (size_t i = 0; i < map.video.size(); ++i) {
        const std::vector<uint8_t>& data = map.video[i].data;
        const size_t tail = std::min<size_t>(64, data.size());
        auto at = std::search(from, bytes.end(), data.end() - static_cast<long>(tail), data.end());
        if (tail == 0 || at == bytes.end()) {
            ADD_FAILURE() << path << ": video frame " << i << " not found in the file";
            map.video.resize(i);
            break;
        }
        from = at + static_cast<long>(tail);
        map.ends.push_back(from - bytes.begin());
        map.byTime[map.video[i].time] = i;
    }
    return map;
}

int64_t CutOffset(Cut cut, const FrameMap& map, int64_t size) {
    const int64_t frames = map.StartOf(0);
    switch (cut) {
        case Cut::kFrames90:
            return frames + (size - frames) * 9 / 10;
        case Cut::kFrames50:
            return frames + (size - frames) / 2;
        case Cut::kFrames10:
            return frames + (size - frames) / 10;
        case Cut::kInsideAFrame: {
            const size_t middle = map.video.size() / 2;
            return (map.StartOf(middle) + map.ends[middle]) / 2 | 1;
        }
        case Cut::kAtTheFirstFrame:
            return frames;
        case Cut::kInsideTheHeader:
            return frames / 2;
    }
    return size;
}

// A copy of `path` under the same name in `dir`, cut to `size` bytes.
std::string CutCopy(const std::string& path, const TempDir& dir, int64_t size) {
    std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
    bytes.resize(static_cast<size_t>(std::min<int64_t>(size, static_cast<int64_t>(bytes.size()))));
    const std::string copy = dir.file(path.substr(path.rfind('/') + 1));
    EXPECT_TRUE(testsupport::WriteFileBytes(copy, bytes));
    return copy;
}

class CutRecording : public ::testing::TestWithParam<CutCase> {
protected:
    void SetUp() override {
        const Recording& rec = RecordingOf(GetParam().subject);
        ASSERT_FALSE(rec.files.empty());
        const std::string path = rec.FileOf(kChannel);
        m_map = MapFrames(P(), path, kChannel);
        ASSERT_GT(m_map.video.size(), static_cast<size_t>(kFps));
        const int64_t size = static_cast<int64_t>(testsupport::ReadFileBytes(path).size());
        m_cut = CutOffset(GetParam().cut, m_map, size);
        ASSERT_LT(m_cut, size);
        m_whole = m_map.WholeBefore(m_cut);
        m_path = CutCopy(path, m_dir, m_cut);
    }
    testsupport::LoadedPlugin& P() { return Plugin(GetParam().subject.plugin); }
    // Opens the cut copy; false (the test then ends) when nothing is there to play or the
    // reader may refuse it, after checking that the open said so with 1.
    bool Open(std::unique_ptr<Handle>* h) {
        *h = std::make_unique<Handle>(P(), m_path, kChannel);
        if ((*h)->ok()) {
            EXPECT_GT(m_whole, 0u) << "opened a recording without a whole video frame";
            return m_whole > 0;
        }
        EXPECT_EQ((*h)->result(), 1);
        EXPECT_TRUE(m_whole == 0 || MayRefuseCut(GetParam().subject))
            << "refused a recording holding " << m_whole << " whole video frames";
        return false;
    }
    // The frame a key-frame step delivers must be a whole key frame of the recording.
    void ExpectWholeKey(const Frame& f, size_t* index) {
        EXPECT_EQ(f.type, AVFRAME_VIDEO_KEY);
        EXPECT_TRUE(m_map.IsWhole(f, index)) << "time " << f.time;
        EXPECT_LT(*index, m_whole) << "lies past the cut";
    }

    TempDir m_dir;
    FrameMap m_map;
    int64_t m_cut = 0;
    size_t m_whole = 0;  // whole video frames of the channel before the cut
    std::string m_path;
};

std::string NameOf(const ::testing::TestParamInfo<CutCase>& info) {
    return info.param.Name();
}

TEST_P(CutRecording, DeliversEveryWholeFrameBeforeTheCutAndNoneAfter) {
    std::unique_ptr<Handle> h;
    if (!Open(&h))
        return;
    const std::vector<Frame> video = VideoOf(ReadAll(*h, 0));
    Frame after;
    EXPECT_EQ(ReadOne(*h, 0, &after), 1) << "the end stays the end";
    ASSERT_FALSE(video.empty()) << "opened, then delivered nothing";
    size_t previous = 0;
    for (size_t i = 0; i < video.size(); ++i) {
        size_t index = 0;
        ASSERT_TRUE(m_map.IsWhole(video[i], &index)) << "frame " << i << " is not whole";
        if (i > 0) {
            EXPECT_GT(index, previous) << "frame " << i << " out of order";
        }
        previous = index;
    }
    EXPECT_LE(video.size(), m_whole);
    // The reader may lose the frames after the last one it can check, never more.
    EXPECT_GE(video.size() + 1, m_whole);
    EXPECT_EQ(video.front().time, m_map.video.front().time);
}

TEST_P(CutRecording, ReportsTheDurationItDelivers) {
    std::unique_ptr<Handle> h;
    if (!Open(&h))
        return;
    const Played played = PlayAndCheckTimes(*h);
    ASSERT_FALSE(played.video.empty());
    // The clock stops within a frame of the last frame delivered.
    EXPECT_LE(played.last, played.video.back().time + kFrameUs);
}

TEST_P(CutRecording, SeeksAndStepsWithinWhatIsLeft) {
    std::unique_ptr<Handle> h;
    if (!Open(&h))
        return;
    const std::vector<Frame> video = VideoOf(ReadAll(*h, 0));
    ASSERT_FALSE(video.empty());
    size_t keys = 0;
    for (const Frame& f : video)
        keys += f.type == AVFRAME_VIDEO_KEY ? 1 : 0;

    // A seek into what is left, and one to where the recording used to end.
    for (uint64_t target : {video.front().time + (video.back().time - video.front().time) / 2,
                            m_map.video.back().time}) {
        SCOPED_TRACE("seek to " + std::to_string(target));
        const int rc = P().AVFILE_FESeekIFrame(h->get(), static_cast<uint32_t>(target),
                                               static_cast<uint32_t>(target >> 32));
        EXPECT_EQ(rc, 0);
        Frame f;
        int reads = 0;
        while (ReadOne(*h, 0, &f) == 0 && !f.IsVideo() && ++reads < kStepLimit) {
        }
        ASSERT_TRUE(f.IsVideo()) << "nothing to play after the seek";
        size_t index = 0;
        ExpectWholeKey(f, &index);
        EXPECT_LE(f.time, target);
    }

    // Next key frames from the start, to the last one left.
    ASSERT_EQ(P().AVFILE_FESeekBegin(h->get()), 0);
    size_t stepped = 0, index = 0, previous = 0;
    AVFrameRecord out{}, request{};
    for (; stepped < static_cast<size_t>(kStepLimit); ++stepped) {
        request = AVFrameRecord{};
        if (P().AVFILE_FEBackwardIFrame(h->get(), &out, &request) != 0)
            break;
        ExpectWholeKey(FrameOf(out), &index);
        if (stepped > 0) {
            EXPECT_GT(index, previous);
        }
        previous = index;
    }
    EXPECT_EQ(stepped, keys);

    // Previous key frames back to the start, where the readers that step back stop.
    size_t back = 0;
    for (; back < static_cast<size_t>(kStepLimit); ++back) {
        request = AVFrameRecord{};
        if (P().AVFILE_FEForwardIFrame(h->get(), &out, &request) != 0)
            break;
        ExpectWholeKey(FrameOf(out), &index);
        EXPECT_LE(index, previous);
        previous = index;
    }
    EXPECT_LE(back, keys);
}

INSTANTIATE_TEST_SUITE_P(Formats, CutRecording, ::testing::ValuesIn(AllCuts()), NameOf);

// A recorder tree whose one recording lost the second half of its frames: the search lists
// it, with the duration the reader can play.
class CutRecordingSearch : public ::testing::TestWithParam<Subject> {};

std::string SubjectName(const ::testing::TestParamInfo<Subject>& info) {
    return info.param.Name();
}

TEST_P(CutRecordingSearch, ListsACutRecordingWithItsPlayableDuration) {
    const Subject& s = GetParam();
    auto& p = Plugin(s.plugin);
    TempDir dir;
    FormatRegistry registry;
    RegisterAllRecorderFormats(registry);
    const RecorderFormat* format = registry.Find(s.writer);
    ASSERT_NE(format, nullptr);
    RecordingPlan plan;
    plan.channels = kChannels;
    plan.durationMs = kSeconds * 1000;
    plan.width = 176;
    plan.height = 144;
    std::vector<std::string> files;
    std::string error;
    const std::string root = dir.file("card");
    ASSERT_TRUE(format->Write(root, plan, &files, &error)) << error;
    const std::string day = RecorderFormat::DayFolder(root, plan.start);

    // Each file cut, and the duration its reader reports for it.
    std::map<std::string, int32_t> playable;
    for (size_t i = 0; i < files.size(); ++i) {
        const int channel = files.size() == 1 ? kChannel : static_cast<int>(i);
        const FrameMap map = MapFrames(p, files[i], channel);
        ASSERT_FALSE(map.video.empty());
        std::vector<uint8_t> bytes = testsupport::ReadFileBytes(files[i]);
        const auto size = static_cast<int64_t>(bytes.size());
        bytes.resize(static_cast<size_t>(CutOffset(Cut::kFrames50, map, size)));
        ASSERT_TRUE(testsupport::WriteFileBytes(files[i], bytes));
        Handle h(p, files[i], channel);
        if (!h.ok()) {
            EXPECT_TRUE(MayRefuseCut(s)) << files[i];
            continue;
        }
        PlayInfo info{};
        p.AVFILE_FEGetFileInfo(h.get(), &info);
        playable[files[i]] = info.durationMs;
    }

    testsupport::SearchResults found;
    p.AVFILE_SearchFile(day.c_str(), &found, &testsupport::SearchResults::OnGroup);
    std::set<std::string> listed;
    for (const FileGroupRecord& group : found.groups) {
        for (int i = 0; i < group.count; ++i)
            listed.insert(group.paths[i]);
        ASSERT_TRUE(playable.count(group.paths[0])) << group.paths[0];
        const int32_t duration = group.durationMs;
        EXPECT_EQ(duration, playable[group.paths[0]]);
        EXPECT_GT(duration, 0);
        EXPECT_LT(duration, kSeconds * 1000 * 3 / 4);
    }
    std::set<std::string> opened;
    for (const auto& [path, duration] : playable)
        opened.insert(path);
    EXPECT_EQ(listed, opened);
}

INSTANTIATE_TEST_SUITE_P(Formats, CutRecordingSearch, ::testing::ValuesIn(ClosedSubjects()),
                         SubjectName);

}  // namespace
