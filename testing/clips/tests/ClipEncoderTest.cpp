/*
 * Checks the clip encoder against the decoder. Each spec in the table is encoded through the
 * shared Get cache, and every access unit is checked for timestamp, size, key flag and NAL types,
 * then decoded. The decoded pictures must match the units one for one. Further tests cover sharing
 * of cached clips, Duration's frame count, and Encode refusing specs with an error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "ClipDecoder.h"
#include "ClipEncoder.h"

namespace {

// One parameterised case; name becomes both the test's name and its printed value.
struct ClipCase {
    const char* name;
    ClipSpec spec;
};

// Lets gtest print a failing case by its name instead of as a byte dump of the struct.
void PrintTo(const ClipCase& c, std::ostream* os) {
    *os << c.name;
}

// Fields not set here keep their ClipSpec defaults.
ClipSpec Spec(VideoCodec codec, int w, int h, int frames) {
    ClipSpec s;
    s.codec = codec;
    s.width = w;
    s.height = h;
    s.frameCount = frames;
    return s;
}

std::vector<ClipCase> Cases() {
    std::vector<ClipCase> cases;
    cases.push_back({"h264_qcif", Spec(VideoCodec::H264, 176, 144, 30)});
    cases.push_back({"hevc_qcif", Spec(VideoCodec::HEVC, 176, 144, 30)});
    // With gop 5 over 12 frames, frames 0, 5 and 10 are key, and tag 9 must come back from every
    // decoded picture.
    ClipSpec sliced = Spec(VideoCodec::H264, 352, 288, 12);
    sliced.slices = 4;
    sliced.gop = 5;
    sliced.tag = 9;
    cases.push_back({"h264_cif_4_slices_gop5", sliced});
    ClipSpec hevcSliced = Spec(VideoCodec::HEVC, 352, 288, 6);
    hevcSliced.slices = 3;
    cases.push_back({"hevc_cif_3_slices", hevcSliced});
    // From frame 13 on the units are 352x288, and frame 13 starts a new GOP as a key frame.
    ClipSpec change = Spec(VideoCodec::H264, 176, 144, 30);
    change.changeAtFrame = 13;
    change.changedWidth = 352;
    change.changedHeight = 288;
    cases.push_back({"h264_size_change", change});
    ClipSpec hevcChange = Spec(VideoCodec::HEVC, 352, 288, 20);
    hevcChange.changeAtFrame = 7;
    hevcChange.changedWidth = 176;
    hevcChange.changedHeight = 144;
    cases.push_back({"hevc_size_change", hevcChange});
    // With changeAtFrame 0 every frame uses the changed size, so width and height never reach a
    // unit.
    ClipSpec changedAtOnce = Spec(VideoCodec::H264, 176, 144, 3);
    changedAtOnce.changeAtFrame = 0;
    changedAtOnce.changedWidth = 320;
    changedAtOnce.changedHeight = 240;
    cases.push_back({"h264_changed_from_the_start", changedAtOnce});
    cases.push_back({"h264_1080p", Spec(VideoCodec::H264, 1920, 1080, 3)});
    return cases;
}

class ClipEncoderCases : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipEncoderCases, EveryAccessUnitDecodesToTheFrameItCarries) {
    const ClipSpec& spec = GetParam().spec;
    std::string error;
    auto clip = ClipEncoder::Get(spec, &error);
    ASSERT_TRUE(clip) << error;
    ASSERT_EQ(clip->units.size(), static_cast<size_t>(spec.frameCount));

    const VideoCodec codec = spec.codec;
    ClipDecoder decoder(codec);
    ASSERT_TRUE(decoder.ok()) << decoder.error();
    std::vector<DecodedPicture> pictures;
    for (size_t i = 0; i < clip->units.size(); ++i) {
        const AccessUnit& au = clip->units[i];
        const int n = static_cast<int>(i);
        // A negative changeAtFrame means the size never changes.
        const bool changed = spec.changeAtFrame >= 0 && n >= spec.changeAtFrame;
        const int w = changed ? spec.changedWidth : spec.width;
        const int h = changed ? spec.changedHeight : spec.height;
        // Integer microseconds, truncated: at 15 fps, frame 1 is 1000000 / 15 = 66666.
        EXPECT_EQ(au.ptsUs, static_cast<int64_t>(n) * 1000000 / spec.fps);
        EXPECT_EQ(au.width, w);
        EXPECT_EQ(au.height, h);
        // Key frames every GOP, and again where the size changes.
        const int sinceStart = changed ? n - spec.changeAtFrame : n;
        // Example: in h264_size_change, frame 13 has sinceStart 0 and so must be key, whatever its
        // place in the first GOP.
        EXPECT_EQ(au.key, sinceStart % spec.Gop() == 0) << "frame " << n;

        // A key frame carries its parameter sets and only key slices; other frames none.
        std::vector<int> paramSets, keySlices, slices;
        // Types follow the H.264 and HEVC standards. In H.264, 7 and 8 are SPS and PPS, 5 is an
        // IDR slice and 1 a non-IDR slice. In HEVC, 32 to 34 are VPS, SPS and PPS, 16 to 21 are
        // IRAP slices, and 0 to 21 are all slice types.
        for (int t : au.nalTypes) {
            if (codec == VideoCodec::H264) {
                if (t == 7 || t == 8)
                    paramSets.push_back(t);
                if (t == 5)
                    keySlices.push_back(t);
                if (t == 1 || t == 5)
                    slices.push_back(t);
            } else {
                if (t >= 32 && t <= 34)
                    paramSets.push_back(t);
                if (t >= 16 && t <= 21)
                    keySlices.push_back(t);
                if (t <= 21)
                    slices.push_back(t);
            }
        }
        // Every access unit, key or not, holds exactly spec.slices slices.
        EXPECT_EQ(static_cast<int>(slices.size()), spec.slices) << "frame " << n;
        if (au.key) {
            EXPECT_EQ(paramSets.size(), codec == VideoCodec::H264 ? 2u : 3u) << "frame " << n;
            // Every slice of a key frame must be a key slice, not only the first.
            EXPECT_EQ(keySlices.size(), slices.size()) << "frame " << n;
        } else {
            EXPECT_TRUE(paramSets.empty()) << "frame " << n;
            EXPECT_TRUE(keySlices.empty()) << "frame " << n;
        }
        // Units are fed in order, and decoded pictures are appended to the same vector.
        ASSERT_TRUE(decoder.Decode(au.data.data(), au.data.size(), &pictures)) << decoder.error();
    }
    // Flush returns pictures the decoder still holds after the last unit, so the count below
    // covers all of them.
    decoder.Flush(&pictures);
    ASSERT_EQ(pictures.size(), clip->units.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(pictures[i].width, clip->units[i].width);
        EXPECT_EQ(pictures[i].height, clip->units[i].height);
        // frameNumber and tag come from the decoded picture, so this checks picture content as
        // well as order.
        EXPECT_EQ(pictures[i].frameNumber, static_cast<int>(i));
        EXPECT_EQ(pictures[i].tag, spec.tag);
        EXPECT_FALSE(pictures[i].corrupt);
    }
}

// Test names come from the case names, which must stay unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Clips, ClipEncoderCases, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Get caches by spec: an equal spec yields the same object, while a different tag yields another
// clip.
TEST(ClipEncoder, SameSpecIsEncodedOnceAndShared) {
    ClipSpec spec;
    spec.frameCount = 5;
    auto a = ClipEncoder::Get(spec);
    auto b = ClipEncoder::Get(spec);
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    spec.tag = 3;
    auto c = ClipEncoder::Get(spec);
    ASSERT_TRUE(c);
    EXPECT_NE(a.get(), c.get());
}

// 2000 ms at 15 fps is 30 frames; with no gop set, Gop() is expected to equal the frame rate.
TEST(ClipEncoder, DurationGivesFramesAtTheRate) {
    ClipSpec spec;
    spec.fps = 15;
    spec.Duration(2000);
    EXPECT_EQ(spec.frameCount, 30);
    EXPECT_EQ(spec.Gop(), 15);
}

// Each entry changes one field of an otherwise default spec, so any refusal comes from that field.
// Encode must return nothing and fill in the error.
TEST(ClipEncoder, RefusesSpecsItCannotEncode) {
    struct Bad {
        const char* what;
        void (*change)(ClipSpec&);
    };
    const Bad bad[] = {
        {"odd width", [](ClipSpec& s) { s.width = 177; }},
        {"too small", [](ClipSpec& s) { s.height = 120; }},
        {"too large", [](ClipSpec& s) { s.width = 3840; }},
        {"no frames", [](ClipSpec& s) { s.frameCount = 0; }},
        {"zero rate", [](ClipSpec& s) { s.fps = 0; }},
        {"no slices", [](ClipSpec& s) { s.slices = 0; }},
        {"tag too big", [](ClipSpec& s) { s.tag = 16; }},
        {"bad new size", [](ClipSpec& s) { s.changeAtFrame = 3; }},
    };
    for (const Bad& b : bad) {
        ClipSpec spec;
        b.change(spec);
        std::string error;
        EXPECT_FALSE(ClipEncoder::Encode(spec, &error)) << b.what;
        EXPECT_FALSE(error.empty()) << b.what;
    }
}

}  // namespace
