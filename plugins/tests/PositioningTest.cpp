// One table of seeks, key-frame steps and reads, and what the contract in AVFileApi.h says
// each answers, played on every plug-in through its exports. K0, K1 and K2 are the key
// frames of the recording (one a second), "K1+2" the second frame after K1; "none" is a
// result of 1. The readers answer alike, except where a reader has behaviour of its own:
// the ".mdv" reader has no previous-key-frame step, and the table gives its answers apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Conformance.h"

namespace {

using namespace conformance;

enum class Op { kRead, kReadToEnd, kNext, kPrevious, kSeek, kSeekBegin };
enum class Where { kNowhere, kBeforeFirst, kFirst, kMiddle, kLast, kPastEnd };

struct Step {
    Op op;
    Where where;
    const char* expect;
    // The answer of a reader without a previous-key-frame step, where it differs.
    const char* withoutPrevious = nullptr;
};

struct Row {
    const char* name;
    std::vector<Step> steps;
};

Step Read(const char* expect, const char* withoutPrevious = nullptr) {
    return {Op::kRead, Where::kNowhere, expect, withoutPrevious};
}
Step ReadToEnd() {
    return {Op::kReadToEnd, Where::kNowhere, "end"};
}
Step Next(const char* expect, const char* withoutPrevious = nullptr) {
    return {Op::kNext, Where::kNowhere, expect, withoutPrevious};
}
Step Previous(const char* expect) {
    return {Op::kPrevious, Where::kNowhere, expect, "none"};
}
Step Seek(Where where) {
    return {Op::kSeek, where, "ok"};
}
Step SeekBegin() {
    return {Op::kSeekBegin, Where::kNowhere, "ok"};
}

const std::vector<Row>& Table() {
    static const std::vector<Row> rows = {
        {"reads start at the first key frame", {Read("K0"), Read("K0+1")}},
        {"next steps walk forward and stop after the last key frame",
         {Next("K0"), Next("K1"), Next("K2"), Next("none"), Read("K2+1")}},
        {"a previous step at the start finds nothing and moves nothing",
         {Previous("none"), Read("K0")}},
        {"a seek before the first key frame lands on it", {Seek(Where::kBeforeFirst), Read("K0")}},
        {"a seek to the first key frame", {Seek(Where::kFirst), Read("K0")}},
        {"a seek between key frames lands on the one before", {Seek(Where::kMiddle), Read("K1")}},
        {"a seek to the last key frame", {Seek(Where::kLast), Read("K2")}},
        {"a seek past the end lands on the last key frame", {Seek(Where::kPastEnd), Read("K2")}},
        {"after a seek past the end one key frame is left ahead",
         {Seek(Where::kPastEnd), Next("K2"), Next("none"), Previous("K1")}},
        {"next steps after a seek start at the key frame sought",
         {Seek(Where::kMiddle), Next("K1"), Next("K2"), Next("none")}},
        {"previous steps after a seek start before the key frame sought",
         {Seek(Where::kMiddle), Previous("K0"), Previous("none"), Read("K0+1", "K1")}},
        {"after a seek before the first key frame nothing lies behind",
         {Seek(Where::kBeforeFirst), Previous("none"), Next("K0")}},
        {"after a seek to the last key frame",
         {Seek(Where::kLast), Previous("K1"), Next("K2"), Next("none")}},
        {"previous steps back from the end of the file",
         {ReadToEnd(), Next("none"), Previous("K2"), Previous("K1"), Previous("K0"),
          Previous("none")}},
        {"a key frame read is not delivered again by a previous step",
         {Read("K0"), Previous("none"), Next("K1")}},
        {"a previous step from inside a group gives the group's key frame",
         {Read("K0"), Read("K0+1"), Read("K0+2"), Previous("K0"), Read("K0+1", "K0+3")}},
        {"a failed step changes nothing", {Next("K0"), Previous("none"), Next("K1"), Read("K1+1")}},
        {"steps and reads mix",
         {Seek(Where::kMiddle), Read("K1"), Read("K1+1"), Previous("K1"), Previous("K0"),
          Next("K1", "K2"), Read("K1+1", "K2+1")}},
        {"seek begin goes back to the first frame",
         {Read("K0"), Read("K0+1"), Next("K1"), SeekBegin(), Read("K0")}},
        {"a second seek replaces the first",
         {Seek(Where::kPastEnd), Seek(Where::kBeforeFirst), Read("K0"), Previous("none")}},
        {"reads at the end stay at the end",
         {ReadToEnd(), Read("none"), Read("none"), Seek(Where::kFirst), Read("K0")}},
    };
    return rows;
}

// The recording as a full read from the start gives it: its video frames and key frames.
struct Reference {
    std::vector<Frame> video;
    std::vector<size_t> keys;  // indexes into video

    // "K1", "K1+3", or what is wrong with a frame that is none of the recording's.
    std::string Name(const Frame& f, bool mustBeKey) const {
        auto at = std::find_if(video.begin(), video.end(),
                               [&](const Frame& v) { return v.time == f.time; });
        if (at == video.end())
            return "frame at " + std::to_string(f.time) + " that no read gives";
        const auto i = static_cast<size_t>(at - video.begin());
        if (at->data != f.data)
            return "other bytes than the frame a read gives at " + std::to_string(f.time);
        size_t key = 0;
        while (key + 1 < keys.size() && keys[key + 1] <= i)
            ++key;
        if (keys.empty() || keys[key] > i)
            return "frame before the first key frame";
        std::string name = "K" + std::to_string(key);
        if (i > keys[key])
            name += "+" + std::to_string(i - keys[key]);
        if (mustBeKey && f.type != AVFRAME_VIDEO_KEY)
            name += " (not marked a key frame)";
        return name;
    }

    uint64_t TimeOf(Where where) const {
        const uint64_t first = video[keys[0]].time;
        switch (where) {
            case Where::kBeforeFirst:
                return first > 1000000 ? first - 1000000 : 0;
            case Where::kFirst:
                return first;
            case Where::kMiddle:
                return video[keys[1]].time + 500000;
            case Where::kLast:
                return video[keys.back()].time;
            case Where::kPastEnd:
                return video.back().time + 10000000;
            case Where::kNowhere:
                break;
        }
        return 0;
    }
};

bool MakeReference(const Subject& s, Reference* ref) {
    Handle h(Plugin(s.plugin), RecordingOf(s).FileOf(kChannel), kChannel);
    if (!h.ok())
        return false;
    ref->video = VideoOf(ReadAll(h, 0));
    for (size_t i = 0; i < ref->video.size(); ++i) {
        if (ref->video[i].type == AVFRAME_VIDEO_KEY)
            ref->keys.push_back(i);
    }
    return ref->keys.size() >= 3;
}

// A key-frame step; "none" for a result of 1, which must deliver nothing.
std::string StepAnswer(Handle& h, const Reference& ref, bool next) {
    AVFrameRecord out{}, request{};
    auto& p = h.plugin();
    const int result = next ? p.AVFILE_FEBackwardIFrame(h.get(), &out, &request)
                            : p.AVFILE_FEForwardIFrame(h.get(), &out, &request);
    if (result == 1)
        return out.length == 0 ? "none" : "none (with a frame in the record)";
    if (result != 0)
        return "result " + std::to_string(result);
    Frame f;
    f.type = out.type;
    f.time = out.time;
    if (out.data && out.length)
        f.data.assign(out.data, out.data + out.length);
    return ref.Name(f, true);
}

std::string ReadAnswer(Handle& h, const Reference& ref) {
    Frame f;
    for (int i = 0; i < 10000; ++i) {
        const int result = ReadOne(h, 0, &f);
        if (result == 1)
            return "none";
        if (result != 0)
            return "result " + std::to_string(result);
        if (f.IsVideo())
            return ref.Name(f, false);
    }
    return "no video frame";
}

std::vector<std::string> Answers(const Subject& s, const Row& row, const Reference& ref) {
    std::vector<std::string> answers;
    Handle h(Plugin(s.plugin), RecordingOf(s).FileOf(kChannel), kChannel);
    auto& p = h.plugin();
    for (const Step& step : row.steps) {
        switch (step.op) {
            case Op::kRead:
                answers.push_back(ReadAnswer(h, ref));
                break;
            case Op::kReadToEnd:
                ReadAll(h, 0);
                answers.push_back("end");
                break;
            case Op::kNext:
            case Op::kPrevious:
                answers.push_back(StepAnswer(h, ref, step.op == Op::kNext));
                break;
            case Op::kSeek: {
                const uint64_t t = ref.TimeOf(step.where);
                const int result = p.AVFILE_FESeekIFrame(h.get(), static_cast<uint32_t>(t),
                                                         static_cast<uint32_t>(t >> 32));
                answers.push_back(result == 0 ? "ok" : "result " + std::to_string(result));
                break;
            }
            case Op::kSeekBegin: {
                const int result = p.AVFILE_FESeekBegin(h.get());
                answers.push_back(result == 0 ? "ok" : "result " + std::to_string(result));
                break;
            }
        }
    }
    return answers;
}

// The ".mdv" reader has no step to the previous key frame.
bool HasPreviousStep(const Subject& s) {
    return s.plugin != "larch";
}

std::vector<std::string> Expected(const Subject& s, const Row& row) {
    std::vector<std::string> expected;
    for (const Step& step : row.steps)
        expected.push_back(!HasPreviousStep(s) && step.withoutPrevious ? step.withoutPrevious
                                                                       : step.expect);
    return expected;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words)
        text += (text.empty() ? "" : ", ") + w;
    return text;
}

class PositioningTable : public ::testing::TestWithParam<size_t> {};

// Every reader of a recording that opens answers each row of the table as it says; where
// they disagree, the answers are listed by reader.
TEST_P(PositioningTable, EveryReaderAnswersAsTheContractSays) {
    const Row& row = Table()[GetParam()];
    std::map<std::string, std::vector<std::string>> byAnswer;
    bool allRight = true;
    for (const Subject& s : AllSubjects()) {
        Reference ref;
        if (!MakeReference(s, &ref))
            continue;  // recordings no reader can open are the open test's business
        const std::string answers = Joined(Answers(s, row, ref));
        const std::string expected = Joined(Expected(s, row));
        EXPECT_EQ(answers, expected) << s.Name();
        allRight = allRight && answers == expected;
        byAnswer[answers].push_back(s.Name());
    }
    if (!allRight) {
        std::ostringstream text;
        for (const auto& [answers, names] : byAnswer)
            text << "  " << answers << ": " << Joined(names) << "\n";
        ADD_FAILURE() << "answers by reader:\n" << text.str();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PositioningTable, ::testing::Range<size_t>(0, Table().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return testsupport::CaseName(Table()[info.param].name);
                         });

// The recordings the table is played on have the key frames it names.
TEST(PositioningRecordings, EveryRecordingThatOpensHasThreeKeyFramesASecondApart) {
    for (const Subject& s : AllSubjects()) {
        Reference ref;
        Handle h(Plugin(s.plugin), RecordingOf(s).FileOf(kChannel), kChannel);
        if (!h.ok())
            continue;
        MakeReference(s, &ref);
        ASSERT_EQ(ref.keys.size(), 3u) << s.Name();
        for (size_t k = 1; k < ref.keys.size(); ++k)
            EXPECT_EQ(ref.video[ref.keys[k]].time - ref.video[ref.keys[k - 1]].time, 1000000u)
                << s.Name();
    }
}

}  // namespace
