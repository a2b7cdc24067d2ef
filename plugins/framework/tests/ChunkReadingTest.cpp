// The reading helpers of chunked recordings: block scans for a tag and the refilled buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ChunkReadBuffer.h"
#include "FileBlockScan.h"
#include "ReadOnlyFile.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;

constexpr size_t kBlock = 64;

// A file of `size` dots with "TAG!" at each of `at`.
std::string MakeFile(const TempDir& dir, size_t size, const std::vector<size_t>& at) {
    std::vector<uint8_t> bytes(size, '.');
    for (size_t a : at)
        std::memcpy(&bytes[a], "TAG!", 4);
    const std::string path = dir.file("tags.bin");
    EXPECT_TRUE(testsupport::WriteFileBytes(path, bytes));
    return path;
}

bool IsTag(const uint8_t* p, int64_t) {
    return std::memcmp(p, "TAG!", 4) == 0;
}

TEST(FileBlockScan, FindsATagWhereverItLiesAgainstTheBlocks) {
    TempDir dir;
    // Around the borders of the forward blocks (which advance by kBlock - 3) and of the
    // backward ones (which end at multiples of kBlock from the end).
    for (size_t at : {size_t{0}, size_t{57}, size_t{58}, size_t{59}, size_t{60}, size_t{61},
                      size_t{62}, size_t{63}, size_t{64}, size_t{121}, size_t{122}, size_t{296}}) {
        const std::string path = MakeFile(dir, 300, {at});
        ReadOnlyFile file;
        ASSERT_TRUE(file.Open(path));
        EXPECT_EQ(ScanFileForward(file, 0, 300, kBlock, 4, IsTag), static_cast<int64_t>(at));
        EXPECT_EQ(ScanFileBackward(file, 0, 300, 300, kBlock, 4, IsTag), static_cast<int64_t>(at));
    }
}

TEST(FileBlockScan, StaysInsideItsStretch) {
    TempDir dir;
    const std::string path = MakeFile(dir, 300, {10, 100, 200, 296});
    ReadOnlyFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_EQ(ScanFileForward(file, 11, 300, kBlock, 4, IsTag), 100);
    EXPECT_EQ(ScanFileForward(file, 100, 300, kBlock, 4, IsTag), 100);
    // A tag whose window runs past the end of the stretch is not offered.
    EXPECT_EQ(ScanFileForward(file, 201, 299, kBlock, 4, IsTag), -1);
    EXPECT_EQ(ScanFileBackward(file, 0, 200, 300, kBlock, 4, IsTag), 100);
    EXPECT_EQ(ScanFileBackward(file, 0, 201, 300, kBlock, 4, IsTag), 200);
    EXPECT_EQ(ScanFileBackward(file, 11, 100, 300, kBlock, 4, IsTag), -1);
    EXPECT_EQ(ScanFileBackward(file, 0, 300, 299, kBlock, 4, IsTag), 200);
    // A stretch past the end of the file ends where the file does.
    EXPECT_EQ(ScanFileForward(file, 201, 100000, kBlock, 4, IsTag), 296);
    EXPECT_EQ(ScanFileForward(file, 0, 300, 3, 4, IsTag), -1);
    EXPECT_EQ(ScanFileForward(file, -1, 300, kBlock, 4, IsTag), -1);
}

TEST(ChunkReadBuffer, LoadsOnDemandUpToTheEndOfItsRegion) {
    TempDir dir;
    std::vector<uint8_t> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    const std::string path = dir.file("counting.bin");
    ASSERT_TRUE(testsupport::WriteFileBytes(path, bytes));
    ReadOnlyFile file;
    ASSERT_TRUE(file.Open(path));

    ChunkReadBuffer buffer(100);
    EXPECT_FALSE(buffer.Fill(1));  // nothing attached
    buffer.Attach(&file, 900);
    buffer.Reset(850);
    ASSERT_TRUE(buffer.Fill(10));
    EXPECT_EQ(buffer.Position(), 850);
    EXPECT_EQ(buffer.Cursor()[0], static_cast<uint8_t>(850));
    EXPECT_EQ(buffer.Unread(), 50u);  // the region ends at 900
    buffer.Skip(45);
    EXPECT_EQ(buffer.Position(), 895);
    EXPECT_FALSE(buffer.Fill(6));
    ASSERT_TRUE(buffer.Fill(5));
    EXPECT_EQ(buffer.Cursor()[4], static_cast<uint8_t>(899));
    buffer.Skip(1000);
    EXPECT_EQ(buffer.Unread(), 0u);

    // Unread bytes move to the front when more is loaded.
    buffer.Reset(0);
    ASSERT_TRUE(buffer.Fill(100));
    buffer.Skip(90);
    ASSERT_TRUE(buffer.Fill(60));
    EXPECT_EQ(buffer.Position(), 90);
    EXPECT_EQ(buffer.Cursor()[0], 90);
    EXPECT_EQ(buffer.Cursor()[59], 149);
    EXPECT_FALSE(buffer.Fill(101));
}

}  // namespace
