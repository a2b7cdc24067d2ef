/*
 * Serializes an AviFixture's header settings and queued chunks into an in-memory RIFF AVI image,
 * and can record in a Layout where each structure and each u32 size or offset field landed. The
 * Add methods only append Chunk records. Build then lays out the header list, optional JUNK
 * padding, the movi list in queue order and an optional idx1 built from the same queue, and
 * back-patches the list sizes. Write saves Build's result to a file, and the two free functions
 * make text-chunk payloads and checksummed sentences.
 */
#include "AviFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ByteReader.h"
#include "TestSupport.h"

namespace {

void Put32(std::vector<uint8_t>* out, uint32_t v) {
    uint8_t b[4];
    StoreLE32(b, v);
    out->insert(out->end(), b, b + 4);
}
void Put16(std::vector<uint8_t>* out, uint16_t v) {
    uint8_t b[2];
    StoreLE16(b, v);
    out->insert(out->end(), b, b + 2);
}
void PutId(std::vector<uint8_t>* out, const char* id) {
    out->insert(out->end(), id, id + 4);
}
// Back-patches a field reserved earlier with a zero placeholder, so at + 4 must not exceed the
// current size.
void Set32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
    StoreLE32(out->data() + at, v);
}

// Start codes are four bytes (00 00 00 01) unless threeByte drops the leading zero. size is only a
// minimum: with four-byte codes the key-frame headers alone take 21 bytes, so a smaller size still
// yields 21.
std::vector<uint8_t> NalFrame(bool key, size_t size, bool threeByte) {
    std::vector<uint8_t> f;
    auto start = [&](uint8_t header) {
        if (!threeByte)
            f.push_back(0);
        f.insert(f.end(), {0, 0, 1, header});
    };
    if (key) {
        start(0x67);
        f.insert(f.end(), {0x42, 0x00, 0x1e});
        start(0x68);
        f.insert(f.end(), {0xce, 0x3c, 0x80});
        start(0x65);
    } else {
        start(0x41);
    }
    // Filler bytes are 0x80 | (position & 0x3f), which are never zero, so no start code can appear
    // inside the slice data by accident; position 70, for example, gives 0x86.
    while (f.size() < size)
        f.push_back(static_cast<uint8_t>(0x80 | (f.size() & 0x3f)));
    return f;
}

}  // namespace

void AviFixture::AddVideo(bool key, size_t size) {
    chunks.push_back({"00dc", NalFrame(key, size, threeByteStartCodes), key});
}

// Stream 1 gets the id "01wb", and every payload byte is 0x10 + stream, so stream 1 gives 0x11 and
// stream 2 gives 0x12, which lets tests tell streams apart by the first byte.
void AviFixture::AddAudio(int stream, size_t size) {
    std::string id = "0" + std::to_string(stream) + "wb";
    chunks.push_back({id, std::vector<uint8_t>(size, static_cast<uint8_t>(0x10 + stream)), false});
}

void AviFixture::AddText(const std::vector<uint8_t>& payload) {
    chunks.push_back({"00tx", payload, false});
}

void AviFixture::AddRaw(const std::string& id, const std::vector<uint8_t>& payload, bool key) {
    chunks.push_back({id, payload, key});
}

std::vector<uint8_t> AviFixture::Build(Layout* layout) const {
    // The layout is reset first so a reused Layout never keeps offsets from an earlier build; a
    // null layout is written into this local and discarded.
    Layout local;
    Layout& l = layout ? *layout : local;
    l = Layout{};
    std::vector<uint8_t> f;
    l.boundaries.push_back(0);
    PutId(&f, "RIFF");
    // The RIFF size is reserved as zero and patched at the end from the final size minus 8.
    l.fieldOffsets.push_back(f.size());
    Put32(&f, 0);
    PutId(&f, "AVI ");

    // Header list: avih (180 bytes), then a stream list whose "strh" lands at 212.
    size_t hdrl = f.size();
    l.boundaries.push_back(hdrl);
    PutId(&f, "LIST");
    l.fieldOffsets.push_back(f.size());
    Put32(&f, 0);
    PutId(&f, "hdrl");
    l.boundaries.push_back(f.size());
    PutId(&f, "avih");
    l.fieldOffsets.push_back(f.size());
    Put32(&f, 180);
    size_t avih = f.size();
    f.resize(avih + 180, 0);
    // Any chunk whose id has 'd' as its third character, such as "00dc", counts toward the main
    // header's total-frames word at offset 16.
    uint32_t videoCount = 0;
    for (const Chunk& c : chunks)
        videoCount += c.id[2] == 'd';
    Set32(&f, avih + 0, framePeriod);
    Set32(&f, avih + 16, videoCount);
    f[avih + 40 + 1] = 0;  // record header: video channel 0
    // The record header sits in the main header's reserved words at offset 40: recordStart at +8
    // and, when it is nonzero, recordStart plus the frame count at +12; recordStart 1000 with 3
    // video chunks gives 1000 and 1003.
    Set32(&f, avih + 40 + 8, recordStart);
    Set32(&f, avih + 40 + 12, recordStart ? recordStart + videoCount : 0);
    l.boundaries.push_back(f.size());
    PutId(&f, "LIST");
    l.fieldOffsets.push_back(f.size());
    // Holds the position of the stream list's size field, which is patched once strf is written: 4
    // + 8 + 56 + 8 + 18 = 94 bytes.
    size_t strlSize = f.size();
    Put32(&f, 0);
    PutId(&f, "strl");
    PutId(&f, "strh");  // at hdrl + 212
    Put32(&f, 56);
    size_t strh = f.size();
    f.resize(strh + 56, 0);
    std::memcpy(f.data() + strh, "auds", 4);
    PutId(&f, "strf");  // at hdrl + 276
    Put32(&f, 18);
    // The 18 strf bytes follow WAVEFORMATEX field order and end with block align 2, 16 bits per
    // sample and no extra bytes.
    Put16(&f, audioTag);
    Put16(&f, audioChannels);
    Put32(&f, audioRate);
    Put32(&f, audioThirdWord);
    Put16(&f, 2);
    Put16(&f, 16);
    Put16(&f, 0);
    Set32(&f, strlSize, static_cast<uint32_t>(f.size() - strlSize - 4));
    // With these fixed sizes the hdrl list holds 294 bytes and ends at 314, so with the default
    // 1500 junk bytes movi starts at 314 + 8 + 1500 = 1822.
    Set32(&f, hdrl + 4, static_cast<uint32_t>(f.size() - hdrl - 8));

    if (junkBytes) {
        l.boundaries.push_back(f.size());
        PutId(&f, "JUNK");
        l.fieldOffsets.push_back(f.size());
        Put32(&f, static_cast<uint32_t>(junkBytes));
        f.resize(f.size() + junkBytes, 0);
    }

    size_t movi = f.size();
    l.moviOffset = movi;
    l.boundaries.push_back(movi);
    PutId(&f, "LIST");
    l.fieldOffsets.push_back(f.size());
    Put32(&f, 0);
    PutId(&f, "movi");
    std::vector<size_t> offsets;
    // The recorded offsets are absolute file positions of each chunk header, and idx1 below reuses
    // them.
    for (const Chunk& c : chunks) {
        offsets.push_back(f.size());
        l.boundaries.push_back(f.size());
        PutId(&f, c.id.c_str());
        l.fieldOffsets.push_back(f.size());
        Put32(&f, static_cast<uint32_t>(c.payload.size()));
        f.insert(f.end(), c.payload.begin(), c.payload.end());
        // Odd payloads get one zero pad byte so the next chunk starts at an even offset, while the
        // size field keeps the unpadded length.
        if (c.payload.size() & 1)
            f.push_back(0);
    }
    l.chunkOffsets = offsets;
    // An unclosed recording leaves both the movi size and the RIFF size at zero.
    if (!unsetMoviSize)
        Set32(&f, movi + 4, static_cast<uint32_t>(f.size() - movi - 8));

    if (withIndex) {
        l.boundaries.push_back(f.size());
        PutId(&f, "idx1");
        l.fieldOffsets.push_back(f.size());
        // Each idx1 entry is 16 bytes: the id, flags with 0x10 (the AVI key-frame flag) for key
        // chunks, the chunk header's absolute offset and the payload size. Only the offset and
        // size fields go into fieldOffsets.
        Put32(&f, static_cast<uint32_t>(chunks.size() * 16));
        for (size_t i = 0; i < chunks.size(); ++i) {
            PutId(&f, chunks[i].id.c_str());
            Put32(&f, chunks[i].key ? 0x10 : 0);
            l.fieldOffsets.push_back(f.size());
            Put32(&f, static_cast<uint32_t>(offsets[i]));
            l.fieldOffsets.push_back(f.size());
            Put32(&f, static_cast<uint32_t>(chunks[i].payload.size()));
        }
    }
    if (!unsetMoviSize)
        Set32(&f, 4, static_cast<uint32_t>(f.size() - 8));
    // The reader wants at least one 2048-byte buffer.
    if (f.size() < 2048)
        f.resize(2048, 0);
    // Padding up to 2048 lies outside the RIFF size patched above, and this last boundary equals
    // the buffer length.
    l.boundaries.push_back(f.size());
    return f;
}

bool AviFixture::Write(const std::string& path, Layout* layout) const {
    return testsupport::WriteFileBytes(path, Build(layout));
}

std::vector<uint8_t> MakeTextPayload(const std::string& sentence, bool withSensor, int16_t xBase) {
    // Without sensor data the buffer is the sentence plus one zero terminator; with sensor data it
    // is a fixed 432 bytes.
    std::vector<uint8_t> p(withSensor ? 432 : sentence.size() + 1, 0);
    // At most 255 sentence bytes are copied, so byte 255 onward stays zero, ahead of the sensor
    // entries at 256.
    std::memcpy(p.data(), sentence.data(), std::min<size_t>(sentence.size(), 255));
    if (withSensor) {
        // Entry k starts at 256 + 16k, so the ten entries cover bytes 256 to 415. x is xBase + k,
        // y is -100 - k stored as its two's-complement u16, and z is 1024; with xBase 0, entry 3
        // holds x 3 and y -103.
        for (int k = 0; k < 10; ++k) {
            uint8_t* e = p.data() + 256 + 16 * k;
            StoreLE16(e + 10, static_cast<uint16_t>(xBase + k));
            StoreLE16(e + 12, static_cast<uint16_t>(-100 - k));
            StoreLE16(e + 14, static_cast<uint16_t>(1024));
        }
        std::memcpy(p.data() + 416, "text end", 8);
    }
    return p;
}

std::string WithNmeaChecksum(const std::string& body) {
    uint8_t sum = 0;
    // XORs every character after the first, so a leading '$' is skipped; an empty or one-character
    // body yields "*00".
    for (size_t i = 1; i < body.size(); ++i)
        sum ^= static_cast<uint8_t>(body[i]);
    char tail[8];
    // %02X gives two uppercase hex digits, so the tail needs four bytes including the terminator.
    std::snprintf(tail, sizeof(tail), "*%02X", sum);
    return body + tail;
}
