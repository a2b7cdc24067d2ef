// The recorders' packet container on any file: open as it stands and with the in-memory
// repair, every packet, seeks, key-frame steps both ways with and without an entry filter,
// and the repaired copy, opened and read again.
#include <cstdlib>
#include <vector>

#include "FuzzScratch.h"
#include "FuzzTarget.h"
#include "PackedInput.h"
#include "RecFileDriver.h"
#include "rc_rec_read.h"

namespace {

constexpr int kMaxCalls = 1 << 12;

void Delivered(int rc, const BirchPacketHeader& header, const uint8_t* buffer, uint32_t bufferSize,
               const char* call) {
    if (rc != RC_BIRCH_OK)
        return;
    if (header.length > bufferSize) {
        std::fprintf(stderr, "%s delivered %u bytes into a buffer of %u\n", call, header.length,
                     bufferSize);
        std::abort();
    }
    TouchBytes(buffer, header.length, call);
}

// The open's result.
int ReadEverything(const std::string& path, int mode, uint32_t bufferSize) {
    std::unique_ptr<BirchHandle> hand;
    const BirchFileInfo* info = nullptr;
    int opened = rc_birch_open(&hand, path.c_str(), &info, mode);
    if (opened != RC_BIRCH_OK) {
        if (hand)
            std::abort();  // a failed open must not leave a handle behind
        return opened;
    }
    if (!hand || !info)
        std::abort();
    // Left uninitialised: a zeroed half megabyte per input would cost more than the reads.
    std::unique_ptr<uint8_t[]> buffer = std::make_unique_for_overwrite<uint8_t[]>(bufferSize);
    BirchPacketHeader header;
    for (int i = 0; i < kMaxCalls; ++i) {
        int rc = rc_birch_read_frame(hand.get(), &header, buffer.get(), bufferSize);
        Delivered(rc, header, buffer.get(), bufferSize, "rc_birch_read_frame");
        if (rc != RC_BIRCH_OK)
            break;
    }
    const uint64_t times[] = {info->firstTime, info->firstTime / 2 + info->lastTime / 2,
                              info->lastTime, 0, UINT64_MAX};
    BirchEntryFilter keyFramesOfZero = [](const BirchPacketHeader& e) {
        return e.type == kBirchVideoKey && (e.channelByte & kBirchChannelMask) == 0;
    };
    for (uint64_t t : times) {
        for (const BirchEntryFilter& filter : {BirchEntryFilter(), keyFramesOfZero}) {
            rc_birch_seek(hand.get(), static_cast<uint32_t>(t), static_cast<uint32_t>(t >> 32),
                          filter);
            for (int i = 0; i < 4; ++i) {
                int rc = rc_birch_read_frame(hand.get(), &header, buffer.get(), bufferSize);
                Delivered(rc, header, buffer.get(), bufferSize, "rc_birch_read_frame");
            }
        }
    }
    for (const BirchEntryFilter& filter : {BirchEntryFilter(), keyFramesOfZero}) {
        rc_birch_seek_start(hand.get());
        for (int i = 0; i < kMaxCalls; ++i) {
            int rc =
                rc_birch_read_forward_iframe(hand.get(), &header, buffer.get(), bufferSize, filter);
            Delivered(rc, header, buffer.get(), bufferSize, "rc_birch_read_forward_iframe");
            if (rc != RC_BIRCH_OK)
                break;
        }
        for (int i = 0; i < kMaxCalls; ++i) {
            int rc = rc_birch_read_backward_iframe(hand.get(), &header, buffer.get(), bufferSize,
                                                   filter);
            Delivered(rc, header, buffer.get(), bufferSize, "rc_birch_read_backward_iframe");
            if (rc != RC_BIRCH_OK)
                break;
        }
    }
    rc_birch_close(&hand);
    return opened;
}

}  // namespace

KORVANE_FUZZ_TARGET(birch_container) {
    const char* name = "R20240315-103000-0010.264";
    std::string path = packedinput::Write(name, data, size, packedinput::kBirchSecondPiece);
    if (path.empty())
        return 0;
    int opened = ReadEverything(path, 0, 512000);
    // A small buffer takes the path that passes over packets too large for it.
    if (opened == RC_BIRCH_OK)
        ReadEverything(path, 0, 256);
    if (opened != RC_BIRCH_ERR_NEED_FIX)
        return 0;
    ReadEverything(path, RC_BIRCH_MODE_REPAIR, 256);
    std::string repaired = FuzzScratch::Instance().Path("repaired.264");
    if (rc_birch_file_fix(path.c_str(), repaired.c_str()) == RC_BIRCH_OK) {
        ReadEverything(repaired, 0, 512000);
        FuzzScratch::Instance().Remove("repaired.264");
    }
    return 0;
}
