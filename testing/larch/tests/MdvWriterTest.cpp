// The writer's layout, checked byte by byte against the format rather than through the
// plug-in, and mkrec's "larch" format.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ByteReader.h"
#include "LarchFormat.h"
#include "MdvRecording.h"
#include "TestSupport.h"

using namespace mdvrec;
using testsupport::TempDir;

namespace {

// Reads n bytes at `at` as text, embedded zeros included.
std::string Text(const std::vector<uint8_t>& b, size_t at, size_t n) {
    return std::string(reinterpret_cast<const char*>(&b[at]), n);
}

TEST(MdvWriter, WritesSignatureBlockIndexAndFrames) {
    TempDir dir;
    MdvRecordingPlan plan;
    // With channels 0 and 2, 30 frames and a group of 10, each channel has key frames at 0, 10 and
    // 20, giving six index entries.
    plan.channelMask = 0x05;  // channels 0 and 2
    plan.frames = 30;
    plan.gop = 10;
    MdvRecording rec;
    std::string error;
    ASSERT_TRUE(WriteMdvRecording(dir.file("r.264"), plan, &rec, &error)) << error;
    const std::vector<uint8_t> b = testsupport::ReadFileBytes(dir.file("r.264"));
    // The size the writer reports must match what reached disk.
    ASSERT_EQ(static_cast<int64_t>(b.size()), rec.size);

    EXPECT_EQ(Text(b, 0, 16), std::string("h264/g711\0\0\0\0\0\0\0", 16));
    EXPECT_EQ(Text(b, 16, 4), "f..f");
    EXPECT_EQ(LoadLE32(&b[20]), 172u);
    const uint64_t start = 1710498600;  // 2024-03-15 10:30:00 UTC
    EXPECT_EQ(LoadLE64(&b[kInfoStart]), start);
    // 30 frames at the default 25 fps last 1.2 s, rounded up to 2 s.
    EXPECT_EQ(LoadLE64(&b[kInfoEnd]), start + 2);
    EXPECT_EQ(LoadLE32(&b[kInfoDuration]), 2u);
    EXPECT_EQ(LoadLE32(&b[kInfoTotalSize]), b.size());
    ASSERT_EQ(LoadLE32(&b[kInfoIndexCount]), 6u);

    // Frames back to back from 0x401000, each header as recorded.
    int64_t at = kFrameOffset;
    for (const MdvFrameRecord& f : rec.frames) {
        // Frames follow each other with no gap: each offset is the previous one plus its header
        // and payload.
        ASSERT_EQ(f.offset, at);
        EXPECT_EQ(Text(b, static_cast<size_t>(at), 4), FrameTag(f.kind));
        EXPECT_EQ(LoadLE32(&b[at + 4]), f.channel);
        EXPECT_EQ(LoadLE64(&b[at + 8]), f.time);
        EXPECT_EQ(LoadLE32(&b[at + 20]), f.length);
        at += kFrameHeaderSize + f.length;
    }
    EXPECT_EQ(at, rec.size);

    // The index lists the key frames in file order.
    size_t entry = 0;
    for (const MdvFrameRecord& f : rec.frames) {
        if (f.kind != FrameKind::Key)
            continue;
        // Entries are read in the order the key frames were written, the same order in which the
        // writer indexes them.
        const uint8_t* e = &b[static_cast<size_t>(kIndexOffset) + entry++ * kIndexEntrySize];
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(e), 4), "i..i");
        EXPECT_EQ(LoadLE32(e + 4), f.channel);
        EXPECT_EQ(LoadLE64(e + 8), f.time);
        EXPECT_EQ(LoadLE32(e + 16), static_cast<uint32_t>(f.offset));
    }
    EXPECT_EQ(entry, 6u);

    // Sound: G.726 at 40 kbit/s in voice frames on channel 0, 40 ms (200 bytes) each.
    const std::vector<MdvFrameRecord> audio = rec.FramesOf(0, FrameKind::Audio);
    // Audio frames are 40 ms apart, and only those starting before the end of the last period (1.2
    // s) are written: 30.
    ASSERT_EQ(audio.size(), 30u);
    const uint8_t* voice = &b[static_cast<size_t>(audio[0].offset) + kFrameHeaderSize];
    // A 4-byte voice header plus 200 bytes of G.726; byte 2 counts 16-bit words.
    EXPECT_EQ(audio[0].length, 204u);
    EXPECT_EQ(voice[0], 0);
    EXPECT_EQ(voice[1], 1);
    EXPECT_EQ(voice[2], 100);
    EXPECT_EQ(audio[1].time - audio[0].time, 40000u);
    // The default audioMask records sound on channel 0 only.
    EXPECT_TRUE(rec.FramesOf(2, FrameKind::Audio).empty());
}

TEST(MdvWriter, AnAbandonedRecordingKeepsTheHeaderOfItsStart) {
    TempDir dir;
    MdvRecordingPlan plan;
    plan.frames = 10;
    // Leaves the file as Open made it: no index count, the end equal to the start, and an empty
    // first index entry.
    plan.close = false;
    MdvRecording rec;
    ASSERT_TRUE(WriteMdvRecording(dir.file("r.264"), plan, &rec));
    const std::vector<uint8_t> b = testsupport::ReadFileBytes(dir.file("r.264"));
    EXPECT_EQ(LoadLE32(&b[kInfoIndexCount]), 0u);
    EXPECT_EQ(LoadLE64(&b[kInfoEnd]), LoadLE64(&b[kInfoStart]));
    EXPECT_EQ(LoadLE32(&b[static_cast<size_t>(kIndexOffset)]), 0u);
    EXPECT_EQ(static_cast<int64_t>(b.size()), rec.size);
}

TEST(MdvWriter, NamesCarryTimeEventRateAndChannels) {
    // The time fields, 'N' for a normal recording, then "00" with the two-digit rate, then the
    // mask in hex.
    EXPECT_EQ(MdvRecordingName(2024, 3, 15, 10, 30, 5, false, 25, 0x0F),
              "R20240315-103005N0025-0F.264");
    EXPECT_EQ(MdvRecordingName(2023, 12, 1, 0, 0, 0, true, 8, 0xA1),
              "R20231201-000000E0008-A1.264");
}

TEST(LarchFormat, WritesOneFilePerMomentInItsDayFolder) {
    TempDir dir;
    LarchFormat format;
    RecordingPlan plan;
    plan.channels = 3;
    plan.durationMs = 1000;
    plan.width = 176;
    plan.height = 144;
    plan.audio = "g726";
    plan.alarm = true;
    std::vector<std::string> files;
    std::string error;
    ASSERT_TRUE(format.Write(dir.path(), plan, &files, &error)) << error;
    ASSERT_EQ(files.size(), 1u);
    // A 1000 ms alarm recording on 3 channels: 'E' and mask 07 in the name, inside the start day's
    // folder.
    EXPECT_EQ(files[0], dir.file("2024-05-14/R20240514-080000E0025-07.264"));
    // Anything past 0x401000 means frames were written behind the head.
    EXPECT_EQ(testsupport::ReadFileBytes(files[0]).size() > 0x401000u, true);

    struct Bad {
        void (*change)(RecordingPlan*);
        const char* why;
    };
    const Bad bad[] = {
        {[](RecordingPlan* p) { p->codec = VideoCodec::HEVC; }, "H.264"},
        {[](RecordingPlan* p) { p->channels = 9; }, "channels"},
        {[](RecordingPlan* p) { p->fps = 31; }, "frame rates"},
        {[](RecordingPlan* p) { p->audio = "pcm"; }, "no audio coding"},
        {[](RecordingPlan* p) { p->route = "moon"; }, "no route"},
    };
    // Each case starts from a plan without audio, so only its one change can be refused, and the
    // message must name the reason.
    for (const Bad& c : bad) {
        RecordingPlan p;
        p.audio = "none";
        c.change(&p);
        EXPECT_NE(format.Check(p).find(c.why), std::string::npos) << c.why;
    }
}

}  // namespace
