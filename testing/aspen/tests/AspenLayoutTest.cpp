/*
 * Checks byte by byte that AspenWriter::Build lays a recording out the way the reader walks it,
 * and that the AspenFileMap it fills agrees with the bytes. Each test builds a recording from the
 * shared clip and route, then reads the buffer back through Id and U32, which return an empty id
 * or a fixed marker instead of reading past the end. The parameterized test covers the audio
 * codings, closed and unclosed files and the INFO list. The other tests cover map names and
 * fields, the text record, extra chunks with a second audio stream, a prefix written to disk,
 * refused recordings and the damaged-file table built from the map.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <set>

#include "AspenWriter.h"
#include "AudioEncoder.h"
#include "ByteReader.h"
#include "DamagedFiles.h"
#include "NmeaSentence.h"
#include "TestSupport.h"

namespace {

// Fetches the encoded test clip with the given frame count from ClipEncoder. A null clip fails the
// test but is still returned.
std::shared_ptr<const VideoClip> Clip(int frames = 50) {
    ClipSpec spec;
    spec.frameCount = frames;
    auto clip = ClipEncoder::Get(spec);
    EXPECT_TRUE(clip);
    return clip;
}

// Built on first call from the preset with its duration cut to five seconds, then shared by every
// test, so text payloads can be rebuilt from the same fixes the writer used.
const GpsRoute& Route() {
    static const GpsRoute route([] {
        RouteSpec spec;
        RouteSpec::Preset("south-west", &spec);
        spec.durationMs = 5000;
        return spec;
    }());
    return route;
}

// Returns an empty string when fewer than four bytes remain, so a wrong offset fails a comparison
// rather than reading out of range.
std::string Id(const std::vector<uint8_t>& b, size_t at) {
    return at + 4 <= b.size() ? std::string(reinterpret_cast<const char*>(&b[at]), 4) : "";
}
// Little-endian read with the same bound; past the end it yields a fixed marker instead of
// touching memory.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return at + 4 <= b.size() ? LoadLE32(&b[at]) : 0xDEADBEEF;
}

// One layout case: the audio coding, whether the file is closed (final sizes, stop time and idx1)
// and whether the INFO list is written.
struct Variant {
    const char* name;
    AspenAudio audio;
    bool closed;
    bool info;
};

// Gives gtest the case name for failure messages.
void PrintTo(const Variant& c, std::ostream* os) {
    *os << c.name;
}

class AspenLayout : public ::testing::TestWithParam<Variant> {};

TEST_P(AspenLayout, FileHasTheLayoutTheReaderWalks) {
    const Variant& v = GetParam();
    AspenRecording rec;
    rec.video = Clip();
    rec.audio = v.audio;
    rec.closed = v.closed;
    rec.withInfoList = v.info;
    rec.route = &Route();
    // SYSTEMTIME fields run year, month, day of week, day, hour, minute, second, milliseconds.
    rec.start = SYSTEMTIME{2024, 5, 2, 14, 8, 30, 0, 0};
    rec.channel = 3;
    rec.alarm = true;
    std::vector<uint8_t> b;
    AspenFileMap map;
    std::string error;
    ASSERT_TRUE(AspenWriter::Build(rec, &b, &map, &error)) << error;
    // The map's offsets are checked against b directly below, so its size must be the buffer's.
    ASSERT_EQ(map.fileSize, b.size());

    // RIFF header and the header list with the main header at the offsets the reader uses.
    EXPECT_EQ(Id(b, 0), "RIFF");
    EXPECT_EQ(Id(b, 8), "AVI ");
    // An unclosed file keeps the provisional size; a closed one stores the length after the 8-byte
    // RIFF header.
    EXPECT_EQ(U32(b, 4), v.closed ? b.size() - 8 : AspenWriter::kProvisionalSize);
    EXPECT_EQ(Id(b, 12), "LIST");
    EXPECT_EQ(Id(b, 20), "hdrl");
    // 12 plus the 8-byte LIST header plus the "hdrl" type puts "avih" at 24, and its payload at
    // 32.
    EXPECT_EQ(Id(b, 24), "avih");
    EXPECT_EQ(U32(b, 28), 56u);
    EXPECT_EQ(U32(b, 32), 40000u);               // frame period
    // From the payload at 32, total frames sit at 48, streams at 56, width at 64 and height at 68;
    // an unclosed file leaves total frames at 0.
    EXPECT_EQ(U32(b, 48), v.closed ? 50u : 0u);  // total frames
    EXPECT_EQ(U32(b, 64), 176u);
    EXPECT_EQ(U32(b, 68), 144u);
    // Record header: the 16 bytes after the first 40 of "avih".
    const uint8_t* record = &b[12 + 60];
    // The record begins at 72: the avih payload at 32 plus its 40 standard bytes. Byte 0 is 1 only
    // while the file is unclosed.
    EXPECT_EQ(record[0], v.closed ? 0 : 1);  // unclosed
    EXPECT_EQ(record[1], 3);                 // channel
    // With one audio stream the mask is 8 whatever the coding, and 0 without audio.
    EXPECT_EQ(record[2], v.audio == AspenAudio::None ? 0 : 8);
    EXPECT_EQ(record[3], 1);                       // alarm
    EXPECT_EQ(record[5], 25);                      // frame rate
    EXPECT_EQ(LoadLE32(record + 8), 1715675400u);  // 2024-05-14 08:30:00 as seconds since 1970
    // 50 frames at 40000 µs last 2 s, so the stop time is the start plus 2; an unclosed file
    // stores 0.
    EXPECT_EQ(LoadLE32(record + 12), v.closed ? 1715675402u : 0u);

    const size_t hdrl = 12;
    // The list's declared size counts from after its 8-byte header, so hdrlEnd is where the INFO
    // or JUNK list must begin.
    const size_t hdrlEnd = hdrl + 8 + U32(b, hdrl + 4);
    if (v.audio == AspenAudio::None) {
        // Without audio the video strl is the last one in hdrl, so no "strh" stands at the audio
        // offset and avih reports one stream.
        EXPECT_NE(Id(b, hdrl + 212), "strh");
        EXPECT_EQ(U32(b, 56), 1u);  // streams
    } else {
        ASSERT_EQ(Id(b, hdrl + 212), "strh");
        EXPECT_EQ(Id(b, hdrl + 220), "auds");
        ASSERT_EQ(Id(b, hdrl + 276), "strf");
        // The strf payload starts 8 bytes after its id: format tag at 284, channels at 286, sample
        // rate at 288 and the third word at 292.
        const uint16_t tag = LoadLE16(&b[hdrl + 284]);
        const uint16_t channels = LoadLE16(&b[hdrl + 286]);
        const uint32_t rate = U32(b, hdrl + 288), third = U32(b, hdrl + 292);
        EXPECT_EQ(tag, AspenWriter::WaveTag(v.audio));
        EXPECT_EQ(channels, 1);
        EXPECT_EQ(rate, 8000u);
        // PCM: bytes per second (the reader derives alignment and bits from it); G.711: one
        // byte per sample; AAC: the sample rate.
        EXPECT_EQ(third, v.audio == AspenAudio::Pcm ? 16000u : 8000u);
        EXPECT_EQ(U32(b, 56), 2u);
        // The map must report the same fixed offset that the reader seeks to.
        EXPECT_EQ(map.audioStrhOffset, hdrl + 212);
    }
    // What follows the header list: INFO with its 244-byte block, then JUNK up to "movi".
    size_t at = hdrlEnd;
    if (v.info) {
        ASSERT_EQ(Id(b, at), "LIST");
        EXPECT_EQ(Id(b, at + 8), "INFO");
        // The list has to hold at least the 244-byte block.
        EXPECT_GE(U32(b, at + 4), 244u);
        // The block's strings sit at fixed offsets from at + 20 and are NUL-terminated there.
        EXPECT_STREQ(reinterpret_cast<const char*>(&b[at + 20 + 10]), "KV-DEMO-0001");
        EXPECT_STREQ(reinterpret_cast<const char*>(&b[at + 20 + 31]), "APP V2.3.1");
        // Skip INFO by its declared size plus its 8-byte header.
        at += 8 + U32(b, at + 4);
    }
    ASSERT_EQ(Id(b, at), "JUNK");
    // JUNK's header and declared size must end exactly at 2036, the fixed start of the movi list.
    EXPECT_EQ(at + 8 + U32(b, at + 4), 2036u);
    ASSERT_EQ(Id(b, 2036), "LIST");
    EXPECT_EQ(Id(b, 2044), "movi");

    // The chunks, walked from 2048 as a reader without index does, are the map's chunks
    // and carry the clip's access units, the encoded audio and the text records.
    std::shared_ptr<const AudioClip> audio;
    if (v.audio != AspenAudio::None) {
        AudioSpec spec;
        // Encodes the same 2 s of audio with the codec matching the coding, so each chunk payload
        // can be compared frame by frame; the AAC case uses ADTS.
        spec.codec = v.audio == AspenAudio::Pcm     ? AudioCodec::Pcm16
                     : v.audio == AspenAudio::G711A ? AudioCodec::G711A
                     : v.audio == AspenAudio::G711U ? AudioCodec::G711U
                                                    : AudioCodec::AacAdts;
        spec.durationMs = 2000;
        audio = AudioEncoder::Get(spec);
        ASSERT_TRUE(audio);
    }
    size_t pos = 2048;
    // A closed movi list's size counts from its type at 2044. The unclosed size is provisional, so
    // the walk runs to the end of the buffer instead.
    const size_t moviEnd = v.closed ? 2044 + U32(b, 2040) : b.size();
    size_t n = 0;
    int lastVideo = -1;
    int64_t videoTime = 0;
    // n counts the chunks walked; chunk n on disk must match map.chunks[n] in offset, id and size.
    for (; pos + 8 <= moviEnd; ++n) {
        ASSERT_LT(n, map.chunks.size());
        const AspenChunk& c = map.chunks[n];
        const uint32_t size = U32(b, pos + 4);
        EXPECT_EQ(c.offset, pos);
        EXPECT_EQ(Id(b, pos), c.id);
        ASSERT_EQ(size, c.size);
        // Asserted, because a size that runs past movi would make the payload copy below read out
        // of range.
        ASSERT_LE(pos + 8 + size, moviEnd);
        const std::vector<uint8_t> payload(b.begin() + pos + 8, b.begin() + pos + 8 + size);
        switch (c.kind) {
            case AspenChunkKind::Video:
                EXPECT_EQ(c.id, "00dc");
                // Pictures number consecutively from 0 and sit at number × 40000 µs; for example,
                // picture 10 is at 400000.
                EXPECT_EQ(c.number, lastVideo + 1);
                lastVideo = c.number;
                // Remembers the last picture passed, so that later audio and text chunks can be
                // placed against it.
                videoTime = c.timeUs;
                EXPECT_EQ(c.timeUs, c.number * 40000);
                EXPECT_EQ(payload, rec.video->units[c.number].data);
                EXPECT_EQ(c.key, rec.video->units[c.number].key);
                break;
            case AspenChunkKind::Audio:
                EXPECT_EQ(c.id, "01wb");
                ASSERT_TRUE(audio);
                EXPECT_EQ(payload, audio->frames[c.number].data);
                // Each audio chunk follows the picture its first sample belongs to (the
                // encoder's tail after the last one).
                if (c.timeUs < 2000000) {
                    // For example, audio at 1050000 µs must follow picture 26 (1040000) and come
                    // before picture 27.
                    EXPECT_GE(c.timeUs, videoTime);
                    EXPECT_LT(c.timeUs, videoTime + 40000);
                }
                break;
            case AspenChunkKind::Text: {
                EXPECT_EQ(c.id, "00tx");
                EXPECT_EQ(c.timeUs, videoTime);  // fixes are whole seconds: on a picture
                // The payload must equal the record rebuilt from fix c.number and that fix's
                // G-sensor samples.
                EXPECT_EQ(payload,
                          AspenWriter::TextRecord(NmeaSentence::Rmc(Route().fixes()[c.number]),
                                                  Route().GSensorOfFix(c.number)));
                break;
            }
            case AspenChunkKind::Extra:
                ADD_FAILURE() << "no extra chunks were asked for";
                break;
        }
        // Chunks are padded to an even length: a 5-byte payload advances 8 + 5 + 1 = 14 bytes.
        pos += 8 + size + (size & 1);
    }
    EXPECT_EQ(n, map.chunks.size());
    EXPECT_EQ(map.Count(AspenChunkKind::Video), 50);
    EXPECT_EQ(map.Count(AspenChunkKind::Text), 2);  // fixes at 0 s and 1 s of a 2 s recording
    if (audio) {
        // Every encoded audio frame is written as exactly one chunk.
        EXPECT_EQ(map.Count(AspenChunkKind::Audio), static_cast<int>(audio->frames.size()));
    }

    // A closed file ends with "idx1" listing every chunk with its absolute offset.
    if (!v.closed) {
        // Without an index, the walk ends exactly at the end of the file and the map records no
        // idx1.
        EXPECT_EQ(pos, b.size());
        EXPECT_EQ(map.idx1Offset, 0u);
        return;
    }
    ASSERT_EQ(Id(b, pos), "idx1");
    // 16 bytes per entry, so a size of 1024 means 64 entries, one for each chunk in the map.
    const uint32_t entries = U32(b, pos + 4) / 16;
    ASSERT_EQ(entries, map.chunks.size());
    // idx1 must be the last structure, with nothing after it.
    EXPECT_EQ(pos + 8 + 16 * entries, b.size());
    for (uint32_t i = 0; i < entries; ++i) {
        const size_t e = pos + 8 + 16 * i;
        const AspenChunk& c = map.chunks[i];
        EXPECT_EQ(Id(b, e), c.id);
        // The entries store the absolute offset of each chunk header, so the first one is 2048.
        EXPECT_EQ(U32(b, e + 8), c.offset);
        EXPECT_EQ(U32(b, e + 12), c.size);
        const uint32_t flags = U32(b, e + 4);
        if (c.kind == AspenChunkKind::Video) {
            // A video entry is flagged only when its picture is a key frame, text entries carry no
            // flags, and audio flags are not checked here.
            EXPECT_EQ(flags != 0, c.key) << i;
        } else if (c.kind == AspenChunkKind::Text) {
            EXPECT_EQ(flags, 0u);
        }
    }
}

// Seven cases mixing coding, closed state and INFO; each case's name becomes the test name.
INSTANTIATE_TEST_SUITE_P(
    Variants, AspenLayout,
    ::testing::Values(Variant{"pcm_closed", AspenAudio::Pcm, true, true},
                      Variant{"pcm_unclosed", AspenAudio::Pcm, false, true},
                      Variant{"alaw_closed", AspenAudio::G711A, true, true},
                      Variant{"mulaw_unclosed", AspenAudio::G711U, false, false},
                      Variant{"aac_closed", AspenAudio::Aac, true, true},
                      Variant{"silent_closed", AspenAudio::None, true, false},
                      Variant{"silent_unclosed", AspenAudio::None, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// With default settings the file has audio, INFO and idx1, as the name checks below require.
TEST(AspenWriter, MapNamesEveryStructureAndField) {
    AspenRecording rec;
    rec.video = Clip();
    rec.route = &Route();
    std::vector<uint8_t> b;
    AspenFileMap map;
    ASSERT_TRUE(AspenWriter::Build(rec, &b, &map));

    // Boundaries run forward through the file, each on the structure it names.
    ASSERT_FALSE(map.boundaries.empty());
    // Boundaries run from offset 0 up to a final "end" that sits at the file size.
    EXPECT_EQ(map.boundaries.front().offset, 0u);
    EXPECT_EQ(map.boundaries.back().name, "end");
    EXPECT_EQ(map.boundaries.back().offset, b.size());
    std::set<std::string> names;
    // The last boundary, "end", is left out because no structure begins at the file size.
    for (size_t i = 0; i + 1 < map.boundaries.size(); ++i) {
        const auto& at = map.boundaries[i];
        EXPECT_LT(at.offset, map.boundaries[i + 1].offset) << at.name;
        names.insert(at.name);
        const std::string id = Id(b, at.offset);
        // These names are their own ids on disk, while hdrl, INFO, movi and strl[n] each begin
        // with a "LIST" header.
        if (at.name == "RIFF" || at.name == "JUNK" || at.name == "avih" || at.name == "idx1") {
            EXPECT_EQ(id, at.name);
        } else if (at.name == "hdrl" || at.name == "INFO" || at.name == "movi" ||
                   at.name.rfind("strl", 0) == 0) {
            EXPECT_EQ(id, "LIST") << at.name;
        } else if (at.name.rfind("chunk[", 0) == 0) {
            // "chunk[" is 6 characters and "idx1[" is 5, so stoi reads the index that follows; an
            // index entry begins with its chunk's id.
            const int k = std::stoi(at.name.substr(6));
            EXPECT_EQ(id, map.chunks[k].id) << at.name;
        } else if (at.name.rfind("idx1[", 0) == 0) {
            EXPECT_EQ(id, map.chunks[std::stoi(at.name.substr(5))].id) << at.name;
        }
    }
    for (const char* n : {"RIFF", "hdrl", "avih", "strl[0]", "strl[1]", "INFO", "JUNK", "movi",
                          "chunk[0]", "idx1", "idx1[0]"}) {
        EXPECT_TRUE(names.count(n)) << n;
    }

    // Each field holds the value its name says.
    struct Expect {
        const char* name;
        uint32_t value;
    } expected[] = {
        {"RIFF.size", static_cast<uint32_t>(b.size() - 8)},
        {"avih.size", 56},
        {"avih.framePeriod", 40000},
        {"avih.totalFrames", 50},
        {"movi.size", static_cast<uint32_t>(map.idx1Offset - 2036 - 8)},
        {"idx1.size", 16 * map.idx1Entries},
        {"chunk[0].size", map.chunks[0].size},
        {"idx1[0].offset", 2048},
        {"idx1[1].offset", static_cast<uint32_t>(map.chunks[1].offset)},
        {"strf[1].rate", 8000},
    };
    for (const Expect& e : expected) {
        // FindField looks the field up by name, and its value is read as a little-endian u32 at
        // the field's offset.
        const AspenFileMap::Field* f = map.FindField(e.name);
        ASSERT_TRUE(f) << e.name;
        EXPECT_EQ(U32(b, f->offset), e.value) << e.name;
    }
    // Every named field must lie wholly inside the file.
    for (const AspenFileMap::Field& f : map.fields)
        EXPECT_LE(f.offset + f.width, b.size()) << f.name;
}

TEST(AspenWriter, TextRecordLayout) {
    // Twelve samples are given but only ten entries fit. x = k/1024 with divisor 1024 stores k,
    // and z = 1.0 stores 1024.
    std::vector<GSensorSample> samples(12);
    for (int k = 0; k < 12; ++k) {
        samples[k].x = k / 1024.0;
        samples[k].y = -k / 1024.0;
        samples[k].z = 1.0;
    }
    const std::string sentence =
        "$GPRMC,083030.000,A,3326.9340,S,07040.1580,W,21.60,200.00,140524,,,A*4C\r\n";
    auto t = AspenWriter::TextRecord(sentence, samples);
    ASSERT_EQ(t.size(), 432u);
    // Reading up to the first NUL must give back the sentence unchanged, so it fits in the 256
    // bytes with room left for a NUL.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.data())), sentence);
    for (size_t i = sentence.size(); i < 256; ++i)
        ASSERT_EQ(t[i], 0) << i;
    // Entry k starts at 256 + 16k: a zero u32 at +0, the divisor at +8, then x, y and z at +10,
    // +12 and +14.
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(LoadLE32(&t[256 + 16 * k]), 0u);
        EXPECT_EQ(static_cast<int16_t>(LoadLE16(&t[264 + 16 * k])), 1024);
        EXPECT_EQ(static_cast<int16_t>(LoadLE16(&t[266 + 16 * k])), k);
        EXPECT_EQ(static_cast<int16_t>(LoadLE16(&t[268 + 16 * k])), -k);
        EXPECT_EQ(static_cast<int16_t>(LoadLE16(&t[270 + 16 * k])), 1024);
    }
    EXPECT_EQ(std::memcmp(&t[416], "text end", 8), 0);
    // After "text end", the record is zero up to its 432-byte size.
    for (size_t i = 424; i < 432; ++i)
        EXPECT_EQ(t[i], 0);
    // Fewer samples leave the rest of the entries zero.
    auto shortRecord = AspenWriter::TextRecord(sentence, {samples[0]});
    // One sample fills only entry 0 (bytes 256–271), so everything from 272 up to "text end" stays
    // zero.
    for (size_t i = 272; i < 416; ++i)
        ASSERT_EQ(shortRecord[i], 0) << i;
}

TEST(AspenWriter, ExtraChunksSecondStreamAndTextVariants) {
    AspenRecording rec;
    rec.video = Clip();
    rec.route = &Route();
    // Two audio streams plus video make three streams in avih, with stream 2's chunks named
    // "02wb".
    rec.audioStreams = 2;
    rec.videoChunkId = "00db";
    rec.gsensorInText = false;
    rec.talker = "GN";
    // Only the second text chunk is replaced, byte for byte, by this sentence; the first keeps the
    // "GN" talker.
    rec.sentenceOverride[1] = "$GPRMC,garbage";
    // The first value places the chunk before that picture, and 99, past the clip's 50, puts it at
    // the end. The fourth value decides whether idx1 lists the chunk. The first extra is
    // unindexed, and the 600000-byte one checks a large payload.
    rec.extraChunks.push_back({10, "JUNK", std::vector<uint8_t>(5, 0xAB), false, 0});
    rec.extraChunks.push_back({10, "00dc", std::vector<uint8_t>(600000, 0), true, 0x10});
    rec.extraChunks.push_back({99, "ab12", {1, 2, 3}, true, 0});
    std::vector<uint8_t> b;
    AspenFileMap map;
    std::string error;
    ASSERT_TRUE(AspenWriter::Build(rec, &b, &map, &error)) << error;

    EXPECT_EQ(U32(b, 56), 3u);  // streams
    EXPECT_EQ(map.FindField("strh[2].size") != nullptr, true);
    std::vector<const AspenChunk*> extras, texts;
    int stream2 = 0;
    const AspenChunk* beforeExtras = nullptr;
    // Collects the extras and text chunks, and remembers which chunk stands just before the first
    // extra.
    for (size_t i = 0; i < map.chunks.size(); ++i) {
        const AspenChunk& c = map.chunks[i];
        if (c.kind == AspenChunkKind::Extra) {
            extras.push_back(&c);
            if (extras.size() == 1)
                beforeExtras = i > 0 ? &map.chunks[i - 1] : nullptr;
        }
        if (c.kind == AspenChunkKind::Text)
            texts.push_back(&c);
        if (c.kind == AspenChunkKind::Video) {
            EXPECT_EQ(c.id, "00db");
        }
        if (c.kind == AspenChunkKind::Audio && c.stream == 2) {
            EXPECT_EQ(c.id, "02wb");
            ++stream2;
        }
    }
    // Stream 2 carries exactly half of the audio chunks.
    EXPECT_EQ(stream2, map.Count(AspenChunkKind::Audio) / 2);
    ASSERT_EQ(extras.size(), 3u);
    EXPECT_EQ(extras[0]->id, "JUNK");
    EXPECT_EQ(extras[1]->size, 600000u);
    EXPECT_EQ(extras[2]->id, "ab12");
    // The 3-byte payload takes one pad byte, so idx1 starts 8 + 4 bytes after the chunk's header.
    EXPECT_EQ(extras[2]->offset + 8 + 4, map.idx1Offset);  // at the end, padded
    // The first two sit right before picture 10, i.e. after what belongs to picture 9.
    const AspenChunk* next = extras[1] + 1;
    // extras[1] points into map.chunks, so extras[1] + 1 is the chunk that follows it in the file.
    EXPECT_EQ(next->kind, AspenChunkKind::Video);
    EXPECT_EQ(next->number, 10);
    ASSERT_TRUE(beforeExtras);
    // The extras come after everything that belongs to picture 9, never between two extras of
    // their own.
    EXPECT_NE(beforeExtras->kind, AspenChunkKind::Extra);
    // Indexed extras are in "idx1", the unindexed one is not.
    EXPECT_EQ(map.idx1Entries, map.chunks.size() - 1);

    ASSERT_EQ(texts.size(), 2u);
    // Text payloads are compared as strings, because an override is stored exactly as given.
    auto payload = [&](const AspenChunk* c) {
        return std::string(b.begin() + c->offset + 8, b.begin() + c->offset + 8 + c->size);
    };
    EXPECT_EQ(payload(texts[0]), NmeaSentence::Rmc(Route().fixes()[0], "GN"));
    EXPECT_EQ(payload(texts[1]), "$GPRMC,garbage");
}

TEST(AspenWriter, PrefixOfAClipAndFileOnDisk) {
    testsupport::TempDir dir;
    AspenRecording rec;
    rec.video = Clip();
    // Writes only the first 30 of the clip's 50 pictures.
    rec.frameCount = 30;
    rec.audio = AspenAudio::G711A;
    AspenFileMap map;
    std::string error;
    ASSERT_TRUE(AspenWriter::Write(dir.file("ch1.avi"), rec, &map, &error)) << error;
    auto bytes = testsupport::ReadFileBytes(dir.file("ch1.avi"));
    EXPECT_EQ(bytes.size(), map.fileSize);
    EXPECT_EQ(map.Count(AspenChunkKind::Video), 30);
    EXPECT_EQ(map.Count(AspenChunkKind::Audio), 30);  // 1.2 s in 40 ms frames
    // avih's total frames counts only the pictures written.
    EXPECT_EQ(U32(bytes, 48), 30u);
}

TEST(AspenWriter, RefusesWhatTheLayoutCannotHold) {
    ClipSpec hevc;
    hevc.codec = VideoCodec::HEVC;
    hevc.frameCount = 2;
    struct Bad {
        const char* what;
        void (*change)(AspenRecording&);
    };
    // Static, so that the captureless lambdas below, which must convert to plain function
    // pointers, can still reach the clip.
    static std::shared_ptr<const VideoClip> hevcClip = ClipEncoder::Get(hevc);
    // Each entry changes one setting on an otherwise valid recording, and every such change must
    // make Build fail with a message.
    const Bad bad[] = {
        {"no video", [](AspenRecording& r) { r.video = nullptr; }},
        {"HEVC", [](AspenRecording& r) { r.video = hevcClip; }},
        {"too many frames", [](AspenRecording& r) { r.frameCount = 51; }},
        {"zero frames", [](AspenRecording& r) { r.frameCount = 0; }},
        {"three audio streams", [](AspenRecording& r) { r.audioStreams = 3; }},
        {"odd audio rate", [](AspenRecording& r) { r.audioRate = 8010; }},
        {"AAC at a rate ADTS lacks",
         [](AspenRecording& r) {
             r.audio = AspenAudio::Aac;
             r.audioRate = 10000;
         }},
        {"short chunk id", [](AspenRecording& r) { r.videoChunkId = "0dc"; }},
        {"bad extra id",
         [](AspenRecording& r) {
             r.extraChunks.push_back({0, "xx", {}, false, 0});
         }},
        {"no date", [](AspenRecording& r) { r.start = SYSTEMTIME{}; }},
        {"before 1970",
         [](AspenRecording& r) { r.start = SYSTEMTIME{1969, 12, 0, 31, 0, 0, 0, 0}; }},
    };
    for (const Bad& x : bad) {
        AspenRecording rec;
        rec.video = Clip();
        x.change(rec);
        std::vector<uint8_t> b;
        std::string error;
        // No map is passed; a refusal must still fill in the error text.
        EXPECT_FALSE(AspenWriter::Build(rec, &b, nullptr, &error)) << x.what;
        EXPECT_FALSE(error.empty()) << x.what;
    }
}

TEST(AspenWriter, DamagedFileTableCutsAndPokesEveryStructureOnce) {
    AspenRecording rec;
    rec.video = Clip();
    rec.route = &Route();
    std::vector<uint8_t> b;
    AspenFileMap map;
    ASSERT_TRUE(AspenWriter::Build(rec, &b, &map));
    // Called with 2, the selection keeps chunk[0], chunk[1] and the last chunk but leaves out
    // chunk[2], as checked below; fields are selected the same way.
    const auto cuts = map.SelectedBoundaries(2);
    const auto fields = map.SelectedFields(2);
    std::set<std::string> cutNames, fieldNames;
    for (const auto& c : cuts)
        cutNames.insert(c.name);
    for (const auto& f : fields)
        fieldNames.insert(f.name);
    // The last chunk's name and the last index entry's name are built from the map's counts.
    const std::string lastChunk = "chunk[" + std::to_string(map.chunks.size() - 1) + "]";
    const std::string lastEntry = "idx1[" + std::to_string(map.idx1Entries - 1) + "]";
    for (const std::string& n :
         {std::string("RIFF"), std::string("avih"), std::string("movi"), std::string("chunk[0]"),
          std::string("chunk[1]"), lastChunk, std::string("idx1"), std::string("end")}) {
        EXPECT_TRUE(cutNames.count(n)) << n;
    }
    EXPECT_FALSE(cutNames.count("chunk[2]"));
    for (const std::string& n :
         {std::string("RIFF.size"), std::string("strf[1].thirdWord"), std::string("chunk[1].size"),
          lastChunk + ".size", std::string("idx1[0].offset"), lastEntry + ".size"}) {
        EXPECT_TRUE(fieldNames.count(n)) << n;
    }
    EXPECT_FALSE(fieldNames.count("chunk[2].size"));
    EXPECT_FALSE(fieldNames.count("idx1[2].offset"));

    // The damaged-file table lists cut copies first, in boundary order, then three poked copies
    // for each field, in field order.
    auto table =
        testsupport::MakeDamagedFiles(b, testsupport::SitesOf(cuts), testsupport::SitesOf(fields));
    // The file's end is no cut; every other site gives one cut, every field three values.
    ASSERT_EQ(table.size(), cuts.size() - 1 + 3 * fields.size());
    // Each cut copy ends exactly where its boundary begins.
    for (size_t i = 0; i < cuts.size() - 1; ++i) {
        EXPECT_EQ(table[i].bytes.size(), cuts[i].offset) << table[i].name;
    }
    for (size_t i = cuts.size() - 1; i < table.size(); ++i) {
        const auto& d = table[i];
        ASSERT_EQ(d.bytes.size(), b.size()) << d.name;
        // With 9 cuts, for example, entries 8, 9 and 10 poke field 0 with 0, 0x7FFFFFFF and
        // 0xFFFFFFFF in turn.
        const auto& f = fields[(i - (cuts.size() - 1)) / 3];
        const uint32_t expected[] = {0u, 0x7FFFFFFFu, 0xFFFFFFFFu};
        EXPECT_EQ(LoadLE32(&d.bytes[f.offset]), expected[(i - (cuts.size() - 1)) % 3]) << d.name;
        // Only that field changed.
        EXPECT_TRUE(std::equal(b.begin(), b.begin() + f.offset, d.bytes.begin())) << d.name;
        EXPECT_TRUE(std::equal(b.begin() + f.offset + 4, b.end(), d.bytes.begin() + f.offset + 4))
            << d.name;
    }
}

}  // namespace
