// The AVI-family text chunk (RMC sentence and G-sensor entries) into an information block.
#include <cstring>

#include "FuzzTarget.h"
#include "NmeaRmc.h"
#include "RecFileDriver.h"

KORVANE_FUZZ_TARGET(aspen_text_chunk) {
    FrameInfoBlock block;
    // The 0xA5 fill gives every byte of the block a defined value before the call.
    std::memset(&block, 0xA5, sizeof block);
    int length = TextChunkToInfoBlock(data, size, &block);
    // A negative length or one larger than the block means a write or report outside it, so the
    // fuzzer traps.
    if (length < 0 || static_cast<size_t>(length) > sizeof block)
        __builtin_trap();
    TouchBytes(&block, static_cast<size_t>(length), "TextChunkToInfoBlock");

    NmeaRmc rmc;
    if (ParseNmeaRmc(data, size, &rmc)) {
        // Every parsed field must keep a NUL within its slot.
        for (const auto& field : rmc.field)
            if (std::memchr(field, 0, NmeaRmc::kSlot) == nullptr)
                __builtin_trap();
        // Volatile keeps the degree conversions from being optimised away.
        volatile double degrees = NmeaDegrees(rmc.Latitude()) + NmeaDegrees(rmc.Longitude());
        (void)degrees;
    }
    return 0;
}
