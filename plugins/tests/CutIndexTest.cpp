// Closed recordings whose index at the end of the file lost its tail (a copy broken off, a
// card pulled while the file was copied): every frame is still in the data, only the index
// stops early. The key frames the index no longer lists are found in the data, so a seek or a
// key-frame step on the cut file lands on the same key frame as on the whole file, and the
// frames read come out with the same types.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Conformance.h"
#include "DamagedFiles.h"
#include "FormatRegistry.h"
#include "TestSupport.h"

namespace {

using namespace conformance;
using testsupport::TempDir;

// Long enough that the index takes more than the last 1 % of the file.
constexpr int kIndexSeconds = 10;
constexpr int kIndexChannel = 0;

// The formats whose closed files end with an index.
struct IndexedFormat {
    const char* writer;
    const char* plugin;
};

const IndexedFormat kIndexedFormats[] = {{"aspen", "aspen"}, {"cedar", "cedar"}};

enum class IndexCut { kSize99, kJustInside, kQuarter, kHalf, kThreeQuarters, kLastByte };

const char* CutName(IndexCut cut) {
    switch (cut) {
        case IndexCut::kSize99:
            return "at 99 percent of the size";
        case IndexCut::kJustInside:
            return "just inside the index";
        case IndexCut::kQuarter:
            return "at a quarter of the index";
        case IndexCut::kHalf:
            return "at half the index";
        case IndexCut::kThreeQuarters:
            return "at three quarters of the index";
        case IndexCut::kLastByte:
            return "at the last byte";
    }
    return "";
}

int64_t CutOffset(IndexCut cut, int64_t indexStart, int64_t size) {
    const int64_t index = size - indexStart;
    switch (cut) {
        case IndexCut::kSize99:
            return size * 99 / 100;
        case IndexCut::kJustInside:
            return indexStart + 25;  // the index header and the first entry or a part of it
        case IndexCut::kQuarter:
            return indexStart + index / 4;
        case IndexCut::kHalf:
            return indexStart + index / 2;
        case IndexCut::kThreeQuarters:
            return indexStart + index * 3 / 4;
        case IndexCut::kLastByte:
            return size - 1;
    }
    return size;
}

struct IndexCutCase {
    IndexedFormat format;
    IndexCut cut;
    std::string Name() const {
        return testsupport::CaseName(std::string(format.writer) + " cut " + CutName(cut));
    }
};

void PrintTo(const IndexCutCase& c, std::ostream* os) {
    *os << c.Name();
}

std::vector<IndexCutCase> AllIndexCuts() {
    std::vector<IndexCutCase> cases;
    for (const IndexedFormat& f : kIndexedFormats) {
        for (IndexCut cut : {IndexCut::kSize99, IndexCut::kJustInside, IndexCut::kQuarter,
                             IndexCut::kHalf, IndexCut::kThreeQuarters, IndexCut::kLastByte})
            cases.push_back(IndexCutCase{f, cut});
    }
    return cases;
}

// The whole recording of a format, written once per test program.
const std::string& WholeFile(const IndexedFormat& f) {
    static std::mutex lock;
    static TempDir dir;
    static std::map<std::string, std::string> written;
    std::lock_guard<std::mutex> guard(lock);
    std::string& path = written[f.writer];
    if (!path.empty())
        return path;
    FormatRegistry registry;
    RegisterAllRecorderFormats(registry);
    const RecorderFormat* format = registry.Find(f.writer);
    if (!format) {
        ADD_FAILURE() << "no writer for " << f.writer;
        return path;
    }
    RecordingPlan plan;
    plan.channels = 1;
    plan.durationMs = kIndexSeconds * 1000;
    plan.fps = kFps;
    plan.width = 176;
    plan.height = 144;
    std::vector<std::string> files;
    std::string error;
    if (!format->Write(dir.file(f.writer), plan, &files, &error) || files.empty())
        ADD_FAILURE() << f.writer << ": " << error;
    else
        path = files.front();
    return path;
}

// A bound far above the number of key frames the recordings hold.
constexpr int kStepLimit = 2000;

class IndexCutRecording : public ::testing::TestWithParam<IndexCutCase> {
protected:
    void SetUp() override {
        const IndexedFormat& f = GetParam().format;
        m_wholePath = WholeFile(f);
        ASSERT_FALSE(m_wholePath.empty());
        std::vector<uint8_t> bytes = testsupport::ReadFileBytes(m_wholePath);
        const auto size = static_cast<int64_t>(bytes.size());
        const int64_t indexStart = testsupport::TrailingIndexStart(bytes);
        ASSERT_GT(indexStart, 0) << "the whole file has no index";
        ASSERT_LT(indexStart, size);
        const int64_t cut = CutOffset(GetParam().cut, indexStart, size);
        // Every cut of the table lies inside the index: the data is whole.
        ASSERT_GT(cut, indexStart) << "the cut lies in the data";
        ASSERT_LT(cut, size);
        bytes.resize(static_cast<size_t>(cut));
        m_cutPath = m_dir.file(m_wholePath.substr(m_wholePath.rfind('/') + 1));
        ASSERT_TRUE(testsupport::WriteFileBytes(m_cutPath, bytes));

        m_whole = std::make_unique<Handle>(P(), m_wholePath, kIndexChannel);
        m_cut = std::make_unique<Handle>(P(), m_cutPath, kIndexChannel);
        ASSERT_TRUE(m_whole->ok());
        ASSERT_TRUE(m_cut->ok()) << "the cut recording does not open (" << m_cut->result() << ")";
        m_video = VideoOf(ReadAll(*m_whole, 0));
        ASSERT_GT(m_video.size(), static_cast<size_t>(kIndexSeconds - 1) * kFps);
        for (const Frame& v : m_video) {
            if (v.type == AVFRAME_VIDEO_KEY)
                m_keys.push_back(v.time);
        }
        ASSERT_GT(m_keys.size(), static_cast<size_t>(kIndexSeconds / 2));
    }

    testsupport::LoadedPlugin& P() { return Plugin(GetParam().format.plugin); }

    // The first video frame after a seek to `time`.
    static Frame SeekAndRead(Handle& h, uint64_t time) {
        Frame f;
        const int rc = h.plugin().AVFILE_FESeekIFrame(h.get(), static_cast<uint32_t>(time),
                                                      static_cast<uint32_t>(time >> 32));
        EXPECT_EQ(rc, 0);
        for (int reads = 0; reads < kStepLimit; ++reads) {
            if (ReadOne(h, 0, &f) != 0)
                return Frame{};
            if (f.IsVideo())
                return f;
        }
        return Frame{};
    }

    // The key frame at or before `time` (the first one before it).
    uint64_t KeyAtOrBefore(uint64_t time) const {
        uint64_t key = m_keys.front();
        for (uint64_t k : m_keys) {
            if (k <= time)
                key = k;
        }
        return key;
    }

    // The times of the key frames the steps deliver: on to the end from the start, then
    // back to the start.
    static std::vector<uint64_t> Steps(Handle& h, bool next) {
        std::vector<uint64_t> times;
        AVFrameRecord out{}, request{};
        auto step = next ? h.plugin().AVFILE_FEBackwardIFrame : h.plugin().AVFILE_FEForwardIFrame;
        for (int i = 0; i < kStepLimit; ++i) {
            out = AVFrameRecord{};
            request = AVFrameRecord{};
            if (step(h.get(), &out, &request) != 0)
                break;
            EXPECT_EQ(out.type, AVFRAME_VIDEO_KEY);
            times.push_back(out.time);
        }
        return times;
    }

    TempDir m_dir;
    std::string m_wholePath;
    std::string m_cutPath;
    std::unique_ptr<Handle> m_whole;
    std::unique_ptr<Handle> m_cut;
    std::vector<Frame> m_video;    // of the whole file
    std::vector<uint64_t> m_keys;  // times of its key frames
};

std::string NameOf(const ::testing::TestParamInfo<IndexCutCase>& info) {
    return info.param.Name();
}

TEST_P(IndexCutRecording, EveryFrameComesOutAsFromTheWholeFile) {
    const std::vector<Frame> video = VideoOf(ReadAll(*m_cut, 0));
    ASSERT_EQ(video.size(), m_video.size());
    for (size_t i = 0; i < video.size(); ++i) {
        EXPECT_EQ(video[i].type, m_video[i].type) << "frame " << i;
        EXPECT_EQ(video[i].time, m_video[i].time) << "frame " << i;
    }
}

TEST_P(IndexCutRecording, SeeksLandOnTheKeyFrameAtOrBeforeTheTime) {
    const uint64_t first = m_video.front().time;
    const uint64_t last = m_video.back().time;
    std::vector<uint64_t> targets;
    for (uint64_t t = first; t <= last + 1000000; t += 250000)
        targets.push_back(t);
    // Just before and on each of the last key frames, and the last frame.
    for (size_t i = m_keys.size() - 3; i < m_keys.size(); ++i) {
        targets.push_back(m_keys[i] - kFrameUs);
        targets.push_back(m_keys[i]);
    }
    targets.push_back(last);
    for (uint64_t target : targets) {
        SCOPED_TRACE("seek to " + std::to_string(target - first) + " us from the start");
        const Frame whole = SeekAndRead(*m_whole, target);
        const Frame cut = SeekAndRead(*m_cut, target);
        ASSERT_TRUE(whole.IsVideo());
        EXPECT_EQ(whole.type, AVFRAME_VIDEO_KEY);
        EXPECT_EQ(whole.time, KeyAtOrBefore(target)) << "the whole file";
        ASSERT_TRUE(cut.IsVideo()) << "nothing to play after the seek";
        EXPECT_EQ(cut.type, AVFRAME_VIDEO_KEY);
        EXPECT_EQ(cut.time, whole.time);
        if (cut.time == whole.time) {
            EXPECT_TRUE(cut.data == whole.data) << "another picture at the same time";
        }
    }
    // To the last key frame and past the end: the last key frame.
    for (uint64_t target : {m_keys.back(), last + 5000000}) {
        EXPECT_EQ(SeekAndRead(*m_cut, target).time, m_keys.back());
    }
}

TEST_P(IndexCutRecording, KeyFrameStepsFindEveryKeyFrame) {
    ASSERT_EQ(P().AVFILE_FESeekBegin(m_cut->get()), 0);
    std::vector<uint64_t> next = Steps(*m_cut, true);
    // The first step delivers the first key frame at or after the start.
    EXPECT_EQ(next, m_keys);
    std::vector<uint64_t> back = Steps(*m_cut, false);
    std::vector<uint64_t> expected(m_keys.rbegin() + 1, m_keys.rend());
    EXPECT_EQ(back, expected) << "back from the last key frame to the first";
}

INSTANTIATE_TEST_SUITE_P(Formats, IndexCutRecording, ::testing::ValuesIn(AllIndexCuts()), NameOf);

}  // namespace
