// Every plug-in through its exports alone, on recordings of its format made at test time:
// open, file information, wave format, every frame with each request marker, two handles on
// one file, copying where the plug-in exports it, the searches over a tree with link loops
// and FIFOs, and the result codes of hostile calls. What a format does of its own is said
// in the table of traits below.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ClipDecoder.h"
#include "Conformance.h"
#include "FileUtil.h"
#include "FormatRegistry.h"
#include "TestSupport.h"

namespace {

using namespace conformance;
using testsupport::TempDir;

// What a format's reader does of its own.
struct Traits {
    bool opensCutShort = true;        // a file cut short still opens
    bool reportsChannel = false;      // PlayInfo names the channel opened (else 0)
    bool copies = true;               // exports AVFILE_FECopyFile
    bool decodesVideoCoding = false;  // exports AVFILE_FEGetVideoDecode
    bool soundStream = false;         // the sound request marker switches to another stream
};

Traits TraitsOf(const Subject& s) {
    Traits t;
    if (s.plugin == "larch_birch") {
        t.reportsChannel = true;
        t.soundStream = true;
    } else if (s.plugin == "mp4") {
        t.opensCutShort = false;  // no movie box, no sample index
        t.decodesVideoCoding = true;
    } else if (s.plugin == "cedar") {
        t.decodesVideoCoding = true;
    } else if (s.plugin == "larch") {
        t.reportsChannel = true;
    } else if (s.plugin == "maple") {
        t.copies = false;
    }
    return t;
}

// The audio type a reader reports for the coding its writer put in.
int AudioTypeOf(const Subject& s, const std::string& coding) {
    if (coding == "pcm")
        return AVAUDIO_PCM;
    if (coding == "aac")
        return AVAUDIO_AAC;
    if (coding == "g711a")
        return AVAUDIO_G711A;
    if (coding == "g711u")
        return AVAUDIO_G711U;
    // The recorders' voice codings: the ".mdv" reader names G.726 type 3, the others leave
    // the default 0.
    return s.plugin == "larch" ? 3 : 0;
}

class EveryPlugin : public ::testing::TestWithParam<Subject> {
protected:
    void SetUp() override {
        const Recording& rec = RecordingOf(GetParam());
        ASSERT_FALSE(rec.files.empty());
        m_path = rec.FileOf(kChannel);
    }
    testsupport::LoadedPlugin& P() { return Plugin(GetParam().plugin); }
    // Opens the suite's channel; false (the test then returns) when the format's files cut
    // short do not open, which the open test checks.
    bool Open(std::unique_ptr<Handle>* h) {
        *h = std::make_unique<Handle>(P(), m_path, kChannel);
        if ((*h)->ok())
            return true;
        EXPECT_FALSE(TraitsOf(GetParam()).opensCutShort || GetParam().closed)
            << "open gave " << (*h)->result();
        return false;
    }
    std::string m_path;
};

std::string NameOf(const ::testing::TestParamInfo<Subject>& info) {
    return info.param.Name();
}

TEST_P(EveryPlugin, OpensItsRecordingsAndAnswersOneOrZeroOnly) {
    const Subject& s = GetParam();
    const Traits t = TraitsOf(s);
    Handle h(P(), m_path, kChannel);
    if (s.closed || t.opensCutShort) {
        EXPECT_EQ(h.result(), 0);
        EXPECT_TRUE(h.ok());
    } else {
        EXPECT_EQ(h.result(), 1) << "a file the reader cannot read is refused with 1";
    }
    EXPECT_EQ(P().AVFILE_CheckFileName(m_path.c_str()), 0);
}

TEST_P(EveryPlugin, FileInformationMatchesTheFramesRead) {
    std::unique_ptr<Handle> h;
    if (!Open(&h))
        return;
    const Subject& s = GetParam();
    const Traits t = TraitsOf(s);
    const Played played = PlayAndCheckTimes(*h);
    ASSERT_FALSE(played.video.empty());
    const PlayInfo& info = played.info;
    EXPECT_EQ(int32_t{info.channel}, t.reportsChannel ? kChannel : 0);
    EXPECT_EQ(int32_t{info.frameRate}, kFps);
    EXPECT_GE(info.start.wYear, 2000);
    const int64_t duration = played.durationMs;
    if (s.closed) {
        // The whole recording: 3 s of frames, give or take a second's rounding.
        EXPECT_GE(duration, (kSeconds - 1) * 1000 - 40);
        EXPECT_LE(duration, kSeconds * 1000 + 100);
    }
}

TEST_P(EveryPlugin, WaveFormatNamesTheCodingWritten) {
    std::unique_ptr<Handle> h;
    if (!Open(&h))
        return;
    AVWaveFormat wave{};
    int frameBytes = -1, audioType = -99, subType = -99;
    ASSERT_EQ(P().AVFILE_FEGetWaveFormat(h->get(), &wave, &frameBytes, &audioType, &subType), 0);
    EXPECT_EQ(audioType, AudioTypeOf(GetParam(), RecordingOf(GetParam()).audio));
    EXPECT_GT(frameBytes, 0);
    if (audioType != AVAUDIO_AAC) {
        EXPECT_EQ(wave.blockAlign, wave.channels * wave.bitsPerSample / 8);
        EXPECT_EQ(wave.avgBytesPerSec, wave.samplesPerSec * wave.blockAlign);
    }
    EXPECT_GE(wave.channels, 1);
    EXPECT_GE(wave.samplesPerSec, 8000u);
}

// Every frame, read with each request marker: the information marker changes nothing; the
// video frames are the channel's pictures in order, a key frame each second, and decode.
TEST_P(EveryPlugin, EveryFrameWithEachRequestMarker) {
    const Subject& s = GetParam();
    std::vector<Frame> plain;
    for (int32_t marker :
         {0, static_cast<int32_t>(AVFRAME_REQ_INFO), static_cast<int32_t>(AVFRAME_REQ_SOUND)}) {
        SCOPED_TRACE("request marker " + std::to_string(marker));
        std::unique_ptr<Handle> h;
        if (!Open(&h))
            return;
        const std::vector<Frame> frames = ReadAll(*h, marker);
        Frame after;
        EXPECT_EQ(ReadOne(*h, marker, &after), 1) << "the end stays the end";
        EXPECT_TRUE(after.data.empty());
        if (marker == 0) {
            plain = frames;
        } else if (marker == static_cast<int32_t>(AVFRAME_REQ_INFO) || !TraitsOf(s).soundStream) {
            ASSERT_EQ(frames.size(), plain.size());
            for (size_t i = 0; i < frames.size(); ++i) {
                EXPECT_EQ(frames[i].type, plain[i].type) << i;
                EXPECT_EQ(frames[i].time, plain[i].time) << i;
                EXPECT_EQ(frames[i].data, plain[i].data) << i;
            }
        }
        const std::vector<Frame> video = VideoOf(frames);
        ASSERT_FALSE(video.empty());
        if (s.closed) {
            EXPECT_EQ(video.size(), static_cast<size_t>(kSeconds * kFps));
        }
        ClipDecoder decoder(VideoCodec::H264);
        ASSERT_TRUE(decoder.ok());
        std::vector<DecodedPicture> pictures;
        for (size_t i = 0; i < video.size(); ++i) {
            const Frame& v = video[i];
            EXPECT_EQ(v.type == AVFRAME_VIDEO_KEY, i % kFps == 0) << "frame " << i;
            if (i > 0) {
                EXPECT_EQ(v.time - video[i - 1].time, kFrameUs) << "frame " << i;
            }
            decoder.Decode(v.data.data(), v.data.size(), &pictures);
        }
        decoder.Flush(&pictures);
        ASSERT_EQ(pictures.size(), video.size());
        for (size_t i = 0; i < pictures.size(); ++i) {
            EXPECT_EQ(pictures[i].frameNumber, static_cast<int>(i));
            EXPECT_EQ(pictures[i].tag, kChannel);
        }
        for (const Frame& f : frames) {
            if (f.type == AVFRAME_INFO) {
                ASSERT_GE(f.data.size(), 4u);
                EXPECT_LE(f.data[0] | (f.data[1] << 8), 7) << "flags";
            } else {
                EXPECT_TRUE(f.IsVideo() || f.type == AVFRAME_AUDIO) << "type " << f.type;
            }
        }
    }
}

// Two handles on one file keep their own positions: one seeks and steps while the other
// reads from the start, and the reading one gets what it gets alone.
TEST_P(EveryPlugin, TwoHandlesOnOneFileKeepTheirOwnPositions) {
    std::unique_ptr<Handle> alone;
    if (!Open(&alone))
        return;
    const std::vector<Frame> expected = ReadAll(*alone, 0);
    alone.reset();
    std::unique_ptr<Handle> a, b;
    ASSERT_TRUE(Open(&a));
    ASSERT_TRUE(Open(&b));
    std::vector<Frame> got;
    Frame f;
    PlayInfo info{};
    ASSERT_EQ(P().AVFILE_FEGetFileInfo(b->get(), &info), 0);
    const uint64_t middle = expected.back().time / 2 + expected.front().time / 2;
    for (int i = 0; ReadOne(*a, 0, &f) == 0; ++i) {
        got.push_back(f);
        if (i % 7 == 0) {
            P().AVFILE_FESeekIFrame(b->get(), static_cast<uint32_t>(middle),
                                    static_cast<uint32_t>(middle >> 32));
            Frame g;
            ReadOne(*b, 0, &g);
        } else if (i % 7 == 3) {
            AVFrameRecord out{}, request{};
            P().AVFILE_FEBackwardIFrame(b->get(), &out, &request);
        }
    }
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].time, expected[i].time) << i;
        EXPECT_EQ(got[i].data, expected[i].data) << i;
    }
}

TEST_P(EveryPlugin, CopiesWhereItExportsCopying) {
    const Subject& s = GetParam();
    if (!TraitsOf(s).copies) {
        EXPECT_EQ(P().AVFILE_FECopyFile, nullptr);
        return;
    }
    ASSERT_NE(P().AVFILE_FECopyFile, nullptr);
    TempDir dir;
    const std::string copy = dir.file("copy");
    const uint64_t digest = testsupport::FileDigest(m_path);
    EXPECT_EQ(P().AVFILE_FECopyFile(m_path.c_str(), copy.c_str(), 1), 0);
    EXPECT_EQ(testsupport::FileDigest(copy), digest);
    testsupport::WriteFileText(copy, "kept");
    EXPECT_EQ(P().AVFILE_FECopyFile(m_path.c_str(), copy.c_str(), 1), 1) << "fail if it exists";
    EXPECT_EQ(testsupport::ReadFileText(copy), "kept");
    EXPECT_EQ(P().AVFILE_FECopyFile(m_path.c_str(), copy.c_str(), 0), 0);
    EXPECT_EQ(testsupport::FileDigest(copy), digest);
    EXPECT_EQ(P().AVFILE_FECopyFile(m_path.c_str(), m_path.c_str(), 0), 1) << "onto itself";
    EXPECT_EQ(testsupport::FileDigest(m_path), digest);
    EXPECT_EQ(P().AVFILE_FECopyFile(dir.file("missing").c_str(), dir.file("x").c_str(), 0), 1);
}

TEST_P(EveryPlugin, VideoCodingWhereItExportsIt) {
    std::unique_ptr<Handle> h;
    if (!Open(&h))
        return;
    if (!TraitsOf(GetParam()).decodesVideoCoding) {
        EXPECT_EQ(P().AVFILE_FEGetVideoDecode, nullptr);
        return;
    }
    ASSERT_NE(P().AVFILE_FEGetVideoDecode, nullptr);
    int coding = -1;
    EXPECT_EQ(P().AVFILE_FEGetVideoDecode(h->get(), &coding), 0);
    EXPECT_EQ(coding, AVVIDEO_H264);
}

// Files that are no recording of the format, a FIFO and a folder among them, are refused
// with 1 at once.
TEST_P(EveryPlugin, RefusesWhatItCannotReadWithOne) {
    TempDir dir;
    testsupport::WriteFileText(dir.file("empty.avi"), "");
    testsupport::WriteFileBytes(dir.file("zeros.264"), std::vector<uint8_t>(6 << 20, 0));
    ASSERT_EQ(mkfifo(dir.file("fifo.grec").c_str(), 0600), 0);
    ASSERT_TRUE(CreateFolderPath(dir.file("folder.mp4")));
    std::vector<std::string> paths = {dir.file("empty.avi"), dir.file("zeros.264"),
                                      dir.file("fifo.grec"), dir.file("folder.mp4"),
                                      dir.file("missing.h264")};
    // The other formats' recordings.
    for (const Subject& other : ClosedSubjects()) {
        if (other.plugin != GetParam().plugin)
            paths.push_back(RecordingOf(other).FileOf(kChannel));
    }
    for (const std::string& path : paths) {
        AVFILE_HANDLE handle = nullptr;
        EXPECT_EQ(P().AVFILE_FEOpenFile(path.c_str(), kChannel, nullptr, 0, 1, &handle), 1) << path;
        EXPECT_EQ(handle, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Recordings, EveryPlugin, ::testing::ValuesIn(AllSubjects()), NameOf);

// A recorder tree of the format, with a link that loops back to its root, a dangling link
// and FIFOs named like recordings: the checks and searches finish, find the day and every
// recording, and open what they list.
class SearchTree : public ::testing::TestWithParam<Subject> {};

using Found = testsupport::SearchResults;

TEST_P(SearchTree, FindsEveryRecordingPastLinkLoopsAndFifos) {
    const Subject& s = GetParam();
    TempDir dir;
    FormatRegistry registry;
    RegisterAllRecorderFormats(registry);
    const RecorderFormat* format = registry.Find(s.writer);
    ASSERT_NE(format, nullptr);
    std::vector<std::string> files;
    std::string error;
    const std::string root = dir.file("card");
    std::string day;
    for (int k = 0; k < 2; ++k) {
        RecordingPlan plan;
        plan.channels = kChannels;
        plan.durationMs = 1000;
        plan.width = 176;
        plan.height = 144;
        plan.sequence = k;
        plan.start.wHour = static_cast<uint16_t>(9 + k);
        ASSERT_TRUE(format->Write(root, plan, &files, &error)) << error;
        day = RecorderFormat::DayFolder(root, plan.start);
    }
    ASSERT_TRUE(FolderExists(day));
    ASSERT_EQ(symlink("..", (day + "/loop").c_str()), 0);
    ASSERT_EQ(symlink(root.c_str(), (root + "/2024-05-15").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (day + "/dangling.avi").c_str()), 0);
    // FIFOs named as each format names its files.
    const std::string name = files.front().substr(files.front().rfind('/') + 1);
    ASSERT_EQ(mkfifo((day + "/" + "9" + name).c_str(), 0600), 0);
    ASSERT_EQ(
        mkfifo((day + "/" + name.substr(0, name.size() - 6) + "99" + name.substr(name.size() - 4))
                   .c_str(),
               0600),
        0);

    auto& p = Plugin(s.plugin);
    TerminalInfo terminal{};
    AVIOName names{};
    EXPECT_EQ(p.AVFILE_CheckFolder(root.c_str(), nullptr, 0, 0, &terminal, &names), 0);
    Found found;
    p.AVFILE_SearchDay(root.c_str(), &found, &Found::OnDay);
    ASSERT_FALSE(found.days.empty());
    std::set<std::string> folders;
    for (const DayRecord& d : found.days)
        folders.insert(d.path);
    p.AVFILE_SearchFile(day.c_str(), &found, &Found::OnGroup);
    std::set<std::string> listed;
    for (const FileGroupRecord& g : found.groups) {
        for (int i = 0; i < g.count; ++i) {
            listed.insert(g.paths[i]);
            Handle h(p, g.paths[i], g.channels[i]);
            EXPECT_TRUE(h.ok()) << g.paths[i];
        }
    }
    const std::set<std::string> written(files.begin(), files.end());
    EXPECT_EQ(listed, written);
}

INSTANTIATE_TEST_SUITE_P(Formats, SearchTree, ::testing::ValuesIn(ClosedSubjects()), NameOf);

}  // namespace
