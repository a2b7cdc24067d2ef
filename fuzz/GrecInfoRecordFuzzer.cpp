// The ".grec" information records: byte 0 chooses the header's record form, the rest is the
// record.
#include <cstring>

#include "FuzzTarget.h"
#include "GrecInfoRecord.h"
#include "RecFileDriver.h"

KORVANE_FUZZ_TARGET(grec_info_record) {
    if (size < 1)
        return 0;
    static constexpr uint32_t kForms[] = {
        kGrecFormFixed, kGrecFormKind, kGrecFormKindAlt, kGrecFormNone, 1, 2, 0xFFFFFFFF};
    const uint32_t form = kForms[data[0] % (sizeof kForms / sizeof kForms[0])];
    // The record in a buffer of its own length, so a read past it is caught.
    std::vector<uint8_t> record(data + 1, data + size);
    FrameInfoBlock block;
    std::memset(&block, 0xA5, sizeof block);
    uint32_t length =
        DecodeGrecInfo(form, record.data(), static_cast<uint32_t>(record.size()), &block);
    if (length > sizeof block)
        __builtin_trap();
    TouchBytes(&block, length, "DecodeGrecInfo");
    return 0;
}
