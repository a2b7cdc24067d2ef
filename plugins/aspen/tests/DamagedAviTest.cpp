/*
 * Stress-tests CFileAvi against damaged recordings. From a closed and an unclosed fixture it
 * derives truncations at every structure boundary, overwrites of every u32 size and offset field
 * with extreme values, and chunks with broken ids. Each variant is written to the same temp path
 * and driven by Exercise through reading, key-frame stepping, seeking and info queries. Its digest
 * is then compared to show the reader left the file unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AviFixture.h"
#include "ByteReader.h"
#include "FileAvi.h"
#include "TestSupport.h"

namespace {

using testsupport::FileDigest;
using testsupport::TempDir;

// Everything a player does with a recording, each loop bounded so that a reader that
// never ends fails the test instead of hanging it. Returns false when a loop hit its bound.
bool Exercise(const std::string& path) {
    CFileAvi avi;
    // A refused open counts as success, because failing cleanly is an accepted outcome for damaged
    // input.
    if (avi.Open(path.c_str(), 0, nullptr, 0, 0) != 0)
        return true;
    const int kBound = 20000;
    AVFrameRecord out{}, req{};
    int n = 0;
    while (n < kBound && avi.ReadFrame(&out, &req) == 0)
        ++n;
    if (n == kBound)
        return false;
    avi.SeekBegin();
    for (n = 0; n < kBound && avi.BackwardIFrame(&out, &req) == 0; ++n) {
    }
    if (n == kBound)
        return false;
    for (n = 0; n < kBound && avi.ForwardIFrame(&out, &req) == 0; ++n) {
    }
    if (n == kBound)
        return false;
    // 1 << 40 splits into a low half of 0 and a high half of 256, which is a time far past the end
    // of any recording.
    for (uint64_t t : {uint64_t(0), uint64_t(200000), uint64_t(1) << 40}) {
        avi.SeekIFrame(static_cast<uint32_t>(t), static_cast<uint32_t>(t >> 32), 0);
        // ReadAll passes the stream in req.time, so 0xFFFFFFFF asks for a channel that no chunk
        // carries.
        req.type = AVFRAME_REQ_CHANNEL;
        req.time = 0xFFFFFFFF;
        for (n = 0; n < kBound && avi.ReadFrame(&out, &req) == 0; ++n) {
        }
        if (n == kBound)
            return false;
    }
    PlayInfo info{};
    avi.GetFileInfo(&info);
    return avi.Close() == 0;
}

AviFixture Base(bool closed) {
    AviFixture f;
    // Closed means an idx1 and real sizes; unclosed means no index and zero movi and RIFF sizes.
    // Either way there are six video chunks with keys at 0 and 3, six audio chunks and three
    // 432-byte text chunks.
    f.withIndex = closed;
    f.unsetMoviSize = !closed;
    f.recordStart = 1700000000;
    for (int i = 0; i < 6; ++i) {
        f.AddVideo(i % 3 == 0, 200 + i);
        f.AddAudio(1, 64);
        if (i % 2)
            f.AddText(MakeTextPayload(
                WithNmeaChecksum("$GPRMC,1,A,4807.038,N,01131.000,E,1,2,3,4,5"), true));
    }
    return f;
}

TEST(DamagedAviTest, TruncatedOrCorruptFilesFailCleanlyAndStayUnchanged) {
    TempDir dir;
    int variants = 0;
    for (bool closed : {true, false}) {
        AviFixture::Layout layout;
        std::vector<uint8_t> good = Base(closed).Build(&layout);
        std::vector<std::vector<uint8_t>> damaged;
        for (size_t cut : layout.boundaries) {
            // The cuts end a file before a structure, after its four-byte id, or one byte into its
            // body. Lengths at or past the full size are skipped, so the final boundary adds
            // nothing.
            for (size_t at : {cut, cut + 4, cut + 9}) {
                if (at < good.size())
                    damaged.emplace_back(good.begin(), good.begin() + at);
            }
        }
        for (size_t field : layout.fieldOffsets) {
            for (uint32_t value : {0u, 0x7FFFFFFFu, 0xFFFFFFFFu, 1u}) {
                std::vector<uint8_t> bad = good;
                StoreLE32(bad.data() + field, value);
                damaged.push_back(bad);
            }
        }
        // Chunk ids broken in place.
        for (size_t chunk : layout.chunkOffsets) {
            // Changing the third id character turns "00dc" into "00qc" and "01wb" into "01qb".
            std::vector<uint8_t> bad = good;
            bad[chunk + 2] = 'q';
            damaged.push_back(bad);
        }
        for (size_t i = 0; i < damaged.size(); ++i) {
            std::string path = dir.file("damaged.avi");
            ASSERT_TRUE(testsupport::WriteFileBytes(path, damaged[i]));
            uint64_t before = FileDigest(path);
            EXPECT_TRUE(Exercise(path)) << (closed ? "closed" : "unclosed") << " variant " << i;
            EXPECT_EQ(FileDigest(path), before)
                << (closed ? "closed" : "unclosed") << " variant " << i;
            ++variants;
        }
    }
    // Guards against the layout lists coming back short, which would let the test pass on almost
    // no variants.
    EXPECT_GT(variants, 100);
}

}  // namespace
