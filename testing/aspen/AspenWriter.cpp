/*
 * Turns an AspenRecording into the bytes of one AVI-family file and, alongside, an AspenFileMap of
 * where every structure and named field lies. Build validates the recording, then FileImage lays
 * the file out in order: the RIFF header, the hdrl list, the optional INFO list, JUNK padding up
 * to the fixed movi offset, the interleaved movi chunks and, for closed files, the idx1 index.
 * Sizes, counts and rates that depend on the data are first written as zero placeholders whose
 * offsets are kept, then patched once everything is written. A table ties each audio coding to its
 * name, wave tag and encoder codec.
 */
#include "AspenWriter.h"

#include <algorithm>
#include <array>

#include "AudioEncoder.h"
#include "ByteBuilder.h"
#include "FileUtil.h"
#include "NmeaSentence.h"

namespace {

// A null pointer means the caller does not want the text.
void SetError(std::string* error, const std::string& text) {
    if (error)
        *error = text;
}

struct AudioEntry {
    AspenAudio audio;
    const char* name;
    uint16_t tag;
    AudioCodec codec;
};

// The None row's tag is never written: with no audio, WriteHeaderList emits no audio stream list.
constexpr std::array<AudioEntry, 5> kAudio = {{
    {AspenAudio::None, "none", 0, AudioCodec::Pcm16},
    {AspenAudio::Pcm, "pcm", 1, AudioCodec::Pcm16},
    {AspenAudio::G711A, "g711a", 6, AudioCodec::G711A},
    {AspenAudio::G711U, "g711u", 7, AudioCodec::G711U},
    {AspenAudio::Aac, "aac", 0x00FF, AudioCodec::AacAdts},
}};

// A value missing from the table falls back to the first row, None.
const AudioEntry& EntryOf(AspenAudio audio) {
    for (const AudioEntry& e : kAudio) {
        if (e.audio == audio)
            return e;
    }
    return kAudio[0];
}

AudioSpec AudioSpecOf(const AspenRecording& rec, int stream) {
    AudioSpec spec;
    spec.codec = EntryOf(rec.audio).codec;
    spec.sampleRate = rec.audioRate;
    spec.channels = rec.audioChannels;
    // One encoder frame per 40 ms, so 8000 Hz gives 320 samples. Validate requires the rate to be
    // a multiple of 25, so this divides evenly.
    spec.frameSamples = rec.audioRate / 25;  // 40 ms, as recorders cut their audio
    // Rounded up to whole milliseconds so the audio covers the whole video: 1,000,500 µs gives
    // 1001 ms.
    spec.durationMs = static_cast<int>((rec.DurationUs() + 999) / 1000);
    // Stream 1 gets 440 Hz and stream 2 gets 880 Hz, the octave up that the recording describes.
    spec.toneHz = 440.0 * stream;
    return spec;
}

// The wave format of a stream as the header carries it: tag, channels, rate, then the
// third word (bytes per second; for AAC the sample rate, which is where the recorders'
// readers take the rate from), block alignment and bits.
struct WaveHeader {
    uint16_t tag, channels;
    uint32_t rate, thirdWord;
    uint16_t blockAlign, bits;
    uint32_t scale, streamRate, sampleSize;
};

WaveHeader WaveHeaderOf(const AspenRecording& rec) {
    WaveHeader w{};
    w.tag = EntryOf(rec.audio).tag;
    w.channels = static_cast<uint16_t>(rec.audioChannels);
    w.rate = static_cast<uint32_t>(rec.audioRate);
    // AAC counts chunks rather than bytes. Scale 1024 over the sample rate makes one stream unit a
    // 1024-sample frame, and sample size 0 marks chunks of varying size.
    if (rec.audio == AspenAudio::Aac) {
        w.thirdWord = w.rate;
        w.blockAlign = 4;
        w.bits = 16;
        w.scale = 1024;  // one chunk per AAC frame
        w.streamRate = w.rate;
        w.sampleSize = 0;
    } else {
        // PCM stores two bytes per sample and G.711 one. For PCM mono at 8000 Hz, blockAlign is 2,
        // bits is 16 and thirdWord is 16000 bytes per second; scale 2 over rate 16000 gives 8000
        // blocks per second.
        const uint16_t bytes = rec.audio == AspenAudio::Pcm ? 2 : 1;
        w.blockAlign = static_cast<uint16_t>(bytes * w.channels);
        w.bits = static_cast<uint16_t>(8 * bytes);
        w.thirdWord = w.rate * w.blockAlign;
        w.scale = w.blockAlign;
        w.streamRate = w.thirdWord;
        w.sampleSize = w.blockAlign;
    }
    return w;
}

struct IndexEntry {
    std::string id;
    uint32_t flags;
    uint32_t offset;
    uint32_t size;
};

// Writes one file into a ByteBuilder and fills the map as it goes. Build is the entry point that
// drives everything. It resets the map, encodes the audio that WriteData consumes, calls the
// writers in file order, and patches the placeholder offsets that WriteHeaderList records. The map
// pointer is dereferenced without a check.
class FileImage {
public:
    FileImage(const AspenRecording& rec, AspenFileMap* map) : m_rec(rec), m_map(map) {}

    bool Build(std::string* error);
    std::vector<uint8_t>& bytes() { return m_b.bytes(); }

private:
    // Records the current write position, so it must be called before the structure's first byte
    // is appended.
    void Boundary(const std::string& name) { m_map->boundaries.push_back({name, m_b.size()}); }
    void WriteHeaderList();
    void WriteInfoList();
    void WriteChunk(AspenChunk chunk, const uint8_t* data, size_t size, bool indexed,
                    uint32_t flags);
    void WriteData();
    void WriteIndex();

    const AspenRecording& m_rec;
    AspenFileMap* m_map;
    ByteBuilder m_b;
    std::vector<std::shared_ptr<const AudioClip>> m_audio;
    std::vector<IndexEntry> m_index;
    // Offsets of placeholder fields in the header, patched by Build after the data is written.
    size_t m_totalFramesAt = 0, m_videoLengthAt = 0, m_suggestedAt = 0, m_videoSuggestedAt = 0;
    size_t m_maxBytesAt = 0;
    std::vector<size_t> m_audioLengthAt;
    // The largest chunk payload so far, which sizes the suggested buffers.
    uint32_t m_largestChunk = 0;
};

void FileImage::WriteHeaderList() {
    const VideoClip& clip = *m_rec.video;
    const int width = clip.units.front().width, height = clip.units.front().height;
    const WaveHeader wave = WaveHeaderOf(m_rec);
    // With no audio the stream count is 0, whatever audioStreams holds.
    const int streams = m_rec.audio == AspenAudio::None ? 0 : m_rec.audioStreams;

    m_map->hdrlOffset = m_b.size();
    Boundary("hdrl");
    // This is the offset of the LIST id; the size patched at the end covers everything after the
    // first 8 bytes.
    const size_t hdrl = m_b.size();
    m_b.fourcc("LIST");
    const size_t hdrlSize = m_b.u32Field("hdrl.size", 0);
    m_b.fourcc("hdrl");

    Boundary("avih");
    m_b.fourcc("avih");
    m_b.u32Field("avih.size", 56);
    m_b.u32Field("avih.framePeriod", static_cast<uint32_t>(m_rec.FramePeriodUs()));
    m_maxBytesAt = m_b.u32Field("avih.maxBytesPerSec", 0);
    m_b.u32(0);      // padding granularity
    m_b.u32(0x110);  // has index, interleaved
    m_totalFramesAt = m_b.u32Field("avih.totalFrames", 0);
    m_b.u32(0);  // initial frames
    m_b.u32Field("avih.streams", static_cast<uint32_t>(1 + streams));
    m_suggestedAt = m_b.u32Field("avih.suggestedBuffer", 0);
    m_b.u32Field("avih.width", static_cast<uint32_t>(width));
    m_b.u32Field("avih.height", static_cast<uint32_t>(height));
    // The recorder's record header in the four reserved words.
    const int fps = clip.spec.fps;
    // An unclosed flag, the channel, then one audio bit chosen by channel & 7 (channel 3 gives
    // 0x08, no audio gives 0), then the alarm flag.
    m_b.u8(m_rec.closed ? 0 : 1);
    m_b.u8(static_cast<uint8_t>(m_rec.channel));
    m_b.u8(streams > 0 ? static_cast<uint8_t>(1u << (m_rec.channel & 7)) : 0);
    m_b.u8(m_rec.alarm ? 1 : 0);
    m_b.u8(0);  // composite
    m_b.u8(static_cast<uint8_t>(std::min(fps, 255)));
    m_b.u8(fps == 30 ? 0 : 1);  // NTSC at 30 frames per second, else PAL
    m_b.u8(0);                  // no encryption
    const int64_t start = SystemTimeToUnixUtc(m_rec.start);
    // The duration is rounded up to whole seconds: 10.04 s adds 11.
    const int64_t stop = start + (m_rec.DurationUs() + 999999) / 1000000;
    m_b.u32Field("record.start", static_cast<uint32_t>(start));
    // Unclosed files leave the stop time at zero.
    m_b.u32Field("record.stop", m_rec.closed ? static_cast<uint32_t>(stop) : 0);

    Boundary("strl[0]");
    m_b.fourcc("LIST");
    // 4 bytes for "strl", 8 + 56 for strh and 8 + 40 for strf, 116 in all.
    m_b.u32Field("strl[0].size", 4 + 8 + 56 + 8 + 40);
    m_b.fourcc("strl");
    m_b.fourcc("strh");
    m_b.u32Field("strh[0].size", 56);
    m_b.fourcc("vids");
    m_b.fourcc("H264");
    m_b.u32(0);  // flags
    m_b.u32(0);  // priority, language
    m_b.u32(0);  // initial frames
    m_b.u32Field("strh[0].scale", 1);
    m_b.u32Field("strh[0].rate", static_cast<uint32_t>(fps));
    m_b.u32(0);  // start
    m_videoLengthAt = m_b.u32Field("strh[0].length", 0);
    m_videoSuggestedAt = m_b.u32Field("strh[0].suggestedBuffer", 0);
    m_b.u32(0xFFFFFFFF);  // quality
    m_b.u32(0);           // sample size
    m_b.i16(0);
    m_b.i16(0);
    m_b.i16(static_cast<int16_t>(width));
    m_b.i16(static_cast<int16_t>(height));
    m_b.fourcc("strf");
    m_b.u32Field("strf[0].size", 40);
    m_b.u32(40);
    m_b.u32(static_cast<uint32_t>(width));
    m_b.u32(static_cast<uint32_t>(height));
    m_b.u16(1);   // planes
    m_b.u16(24);  // bit count
    m_b.fourcc("H264");
    // Image size as 24-bit pixels: 1280×720 gives 2,764,800.
    m_b.u32(static_cast<uint32_t>(width * height * 3));
    m_b.zeros(16);

    for (int s = 0; s < streams; ++s) {
        const std::string n = std::to_string(s + 1);
        Boundary("strl[" + n + "]");
        m_b.fourcc("LIST");
        // An audio list holds an 18-byte wave format in place of the 40-byte bitmap header, so its
        // size is 94.
        m_b.u32Field("strl[" + n + "].size", 4 + 8 + 56 + 8 + 18);
        m_b.fourcc("strl");
        if (s == 0)
            m_map->audioStrhOffset = m_b.size();
        m_b.fourcc("strh");
        m_b.u32Field("strh[" + n + "].size", 56);
        m_b.fourcc("auds");
        m_b.u32(0);  // handler
        m_b.u32(0);  // flags
        m_b.u32(0);  // priority, language
        m_b.u32(0);  // initial frames
        m_b.u32Field("strh[" + n + "].scale", wave.scale);
        m_b.u32Field("strh[" + n + "].rate", wave.streamRate);
        m_b.u32(0);  // start
        m_audioLengthAt.push_back(m_b.u32Field("strh[" + n + "].length", 0));
        m_b.u32(0);           // suggested buffer
        m_b.u32(0xFFFFFFFF);  // quality
        m_b.u32(wave.sampleSize);
        m_b.zeros(8);  // frame rectangle
        m_b.fourcc("strf");
        m_b.u32Field("strf[" + n + "].size", 18);
        // Marks the tag and channel words as one named field at the tag's offset, so tests can
        // overwrite them together.
        m_b.markField("strf[" + n + "].tagAndChannels", m_b.size());
        m_b.u16(wave.tag);
        m_b.u16(wave.channels);
        m_b.u32Field("strf[" + n + "].rate", wave.rate);
        m_b.u32Field("strf[" + n + "].thirdWord", wave.thirdWord);
        m_b.u16(wave.blockAlign);
        m_b.u16(wave.bits);
        m_b.u16(0);  // no extra bytes
    }
    // The size leaves out the LIST id and size words, hence the minus 8.
    m_b.patch32(hdrlSize, static_cast<uint32_t>(m_b.size() - hdrl - 8));
}

void FileImage::WriteInfoList() {
    m_map->infoOffset = m_b.size();
    Boundary("INFO");
    m_b.fourcc("LIST");
    // "INFO" (4 bytes), the IREC header (8) and the block.
    m_b.u32Field("INFO.size", 4 + 8 + AspenWriter::kInfoBlockSize);
    m_b.fourcc("INFO");
    m_b.fourcc("IREC");
    m_b.u32Field("INFO.block.size", AspenWriter::kInfoBlockSize);
    // Texts at 10, 31, 83 and 135 of the block.
    m_b.zeros(10);
    // The slot widths 21, 52 and 52 are the gaps between the listed positions; the camera version
    // fills the rest of the block after 135.
    m_b.text(m_rec.licenseId, 21);
    m_b.text(m_rec.appVersion, 52);
    m_b.text(m_rec.mcuVersion, 52);
    m_b.text(m_rec.cameraVersion, AspenWriter::kInfoBlockSize - 135);
}

// Takes the chunk by value so it can set the offset and size before storing it in the map. A
// chunk's number is its position among all chunks written, so chunk[5] counts video, audio, text
// and extra chunks together. An odd payload gets a pad byte that the size field leaves out. Index
// entries store the header's absolute file offset, truncated to 32 bits.
void FileImage::WriteChunk(AspenChunk chunk, const uint8_t* data, size_t size, bool indexed,
                           uint32_t flags) {
    const std::string n = std::to_string(m_map->chunks.size());
    chunk.offset = m_b.size();
    chunk.size = static_cast<uint32_t>(size);
    Boundary("chunk[" + n + "]");
    m_b.fourcc(chunk.id);
    m_b.u32Field("chunk[" + n + "].size", chunk.size);
    m_b.append(data, size);
    if (size & 1)
        m_b.u8(0);
    m_largestChunk = std::max(m_largestChunk, chunk.size);
    if (indexed) {
        m_index.push_back(
            IndexEntry{chunk.id, flags, static_cast<uint32_t>(chunk.offset), chunk.size});
    }
    m_map->chunks.push_back(std::move(chunk));
}

void FileImage::WriteData() {
    const VideoClip& clip = *m_rec.video;
    const int frames = m_rec.FrameCount();
    const int64_t period = m_rec.FramePeriodUs();
    const int64_t duration = m_rec.DurationUs();
    std::vector<size_t> audioNext(m_audio.size(), 0);
    size_t fixNext = 0;

    // Writes the extras due before `frame`. At the end it also writes those whose beforeFrame is
    // at or past the frame count, stamped with the end time. An extra with a negative beforeFrame
    // matches neither case.
    auto writeExtras = [&](int frame, bool atEnd) {
        for (const AspenExtraChunk& x : m_rec.extraChunks) {
            if (x.beforeFrame == frame || (atEnd && x.beforeFrame >= frames)) {
                AspenChunk c;
                c.kind = AspenChunkKind::Extra;
                c.id = x.id;
                c.timeUs = std::min(frame, frames) * period;
                WriteChunk(c, x.payload.data(), x.payload.size(), x.indexed, x.indexFlags);
            }
        }
    };
    // Writes each stream's pending frames with timestamps before `until`, stream 1 before stream
    // 2, so audio follows the picture it overlaps. With a 40 ms period, the pass after frame 0
    // writes the frames with pts below 40000 µs.
    auto writeAudioUntil = [&](int64_t until) {
        for (size_t s = 0; s < m_audio.size(); ++s) {
            const auto& audioFrames = m_audio[s]->frames;
            while (audioNext[s] < audioFrames.size() && audioFrames[audioNext[s]].ptsUs < until) {
                const AudioFrame& f = audioFrames[audioNext[s]];
                AspenChunk c;
                c.kind = AspenChunkKind::Audio;
                c.id = "0" + std::to_string(s + 1) + "wb";
                c.number = static_cast<int>(audioNext[s]);
                c.stream = static_cast<int>(s + 1);
                c.timeUs = f.ptsUs;
                WriteChunk(c, f.data.data(), f.data.size(), true, 0x10);
                ++audioNext[s];
            }
        }
    };

    for (int i = 0; i < frames; ++i) {
        // Each frame period runs in this order: extras, the picture, GPS text for fixes before the
        // next picture, then audio.
        writeExtras(i, false);
        const AccessUnit& au = clip.units[i];
        AspenChunk v;
        v.kind = AspenChunkKind::Video;
        v.id = m_rec.videoChunkId;
        v.key = au.key;
        v.number = i;
        v.timeUs = i * period;
        // Key frames get the index key-frame flag 0x10; other frames get 0.
        WriteChunk(v, au.data.data(), au.data.size(), true, au.key ? 0x10 : 0);

        const int64_t next = (i + 1) * period;
        if (m_rec.route) {
            const auto& fixes = m_rec.route->fixes();
            // Fixes are consumed in order and stop at the video's duration, so later fixes are
            // never written, not even at the end.
            while (fixNext < fixes.size() && fixes[fixNext].offsetUs < next &&
                   fixes[fixNext].offsetUs < duration) {
                const int k = static_cast<int>(fixNext);
                auto over = m_rec.sentenceOverride.find(k);
                // An override replaces the sentence for that fix number and is written as is.
                const std::string sentence = over != m_rec.sentenceOverride.end()
                                                 ? over->second
                                                 : NmeaSentence::Rmc(fixes[fixNext], m_rec.talker);
                // With G-sensor data the payload is TextRecord's fixed-size record; otherwise it
                // is the bare sentence bytes.
                std::vector<uint8_t> payload =
                    m_rec.gsensorInText
                        ? AspenWriter::TextRecord(sentence, m_rec.route->GSensorOfFix(fixNext))
                        : std::vector<uint8_t>(sentence.begin(), sentence.end());
                AspenChunk t;
                t.kind = AspenChunkKind::Text;
                t.id = "00tx";
                t.number = k;
                t.timeUs = fixes[fixNext].offsetUs;
                WriteChunk(t, payload.data(), payload.size(), true, 0);
                ++fixNext;
            }
        }
        writeAudioUntil(next);
    }
    // INT64_MAX flushes every remaining frame, whatever its timestamp.
    writeAudioUntil(INT64_MAX);  // encoder tails (AAC) after the last picture
    writeExtras(frames, true);
}

void FileImage::WriteIndex() {
    m_map->idx1Offset = m_b.size();
    m_map->idx1Entries = static_cast<uint32_t>(m_index.size());
    Boundary("idx1");
    m_b.fourcc("idx1");
    // Each entry is 16 bytes: id, flags, offset and size.
    m_b.u32Field("idx1.size", static_cast<uint32_t>(16 * m_index.size()));
    for (size_t i = 0; i < m_index.size(); ++i) {
        const std::string n = "idx1[" + std::to_string(i) + "]";
        // Only the first and last entries get boundaries, but every entry's fields are still
        // named.
        if (i == 0 || i + 1 == m_index.size())
            Boundary(n);
        m_b.fourcc(m_index[i].id);
        m_b.u32Field(n + ".flags", m_index[i].flags);
        m_b.u32Field(n + ".offset", m_index[i].offset);
        m_b.u32Field(n + ".size", m_index[i].size);
    }
}

bool FileImage::Build(std::string* error) {
    *m_map = AspenFileMap();
    // Audio is encoded before any byte is written, so an encoder failure returns with the map just
    // reset and no image.
    if (m_rec.audio != AspenAudio::None) {
        for (int s = 1; s <= m_rec.audioStreams; ++s) {
            auto clip = AudioEncoder::Get(AudioSpecOf(m_rec, s), error);
            if (!clip)
                return false;
            m_audio.push_back(clip);
        }
    }

    Boundary("RIFF");
    m_b.fourcc("RIFF");
    const size_t riffSize = m_b.u32Field("RIFF.size", 0);
    m_b.fourcc("AVI ");
    WriteHeaderList();
    if (m_rec.withInfoList)
        WriteInfoList();

    m_map->junkOffset = m_b.size();
    // The movi list must start at kMoviListOffset. The header and INFO lists, plus the 8-byte JUNK
    // header, have to fit before it.
    if (m_b.size() + 8 > AspenWriter::kMoviListOffset) {
        SetError(error, "header list does not fit before the data");
        return false;
    }
    Boundary("JUNK");
    // If the headers ended at 1000 and the offset were 2048, the JUNK payload would be 1040 bytes.
    const uint32_t junk = static_cast<uint32_t>(AspenWriter::kMoviListOffset - m_b.size() - 8);
    m_b.fourcc("JUNK");
    m_b.u32Field("JUNK.size", junk);
    m_b.zeros(junk);

    m_map->moviOffset = m_b.size();
    Boundary("movi");
    m_b.fourcc("LIST");
    const size_t moviSize = m_b.u32Field("movi.size", 0);
    m_b.fourcc("movi");
    m_map->moviDataOffset = m_b.size();
    WriteData();
    // The movi size and the byte rate cover only the data, not the index written after it.
    const size_t moviEnd = m_b.size();
    if (m_rec.closed)
        WriteIndex();
    // Keeps RIFF.size, stored as the file size minus 8, within 32 bits.
    if (m_b.size() > 0xFFFFFFF0u) {
        SetError(error, "recording too large for a RIFF file");
        return false;
    }

    const int frames = m_rec.FrameCount();
    const uint32_t closedFrames = m_rec.closed ? static_cast<uint32_t>(frames) : 0;
    // Unclosed files carry kProvisionalSize in both list sizes and zero frame and audio lengths,
    // like a file whose final header was never written.
    m_b.patch32(riffSize, m_rec.closed ? static_cast<uint32_t>(m_b.size() - 8)
                                       : AspenWriter::kProvisionalSize);
    m_b.patch32(moviSize, m_rec.closed ? static_cast<uint32_t>(moviEnd - m_map->moviOffset - 8)
                                       : AspenWriter::kProvisionalSize);
    m_b.patch32(m_totalFramesAt, closedFrames);
    m_b.patch32(m_videoLengthAt, closedFrames);
    // The largest chunk plus its 8-byte header, rounded up to 4 KiB: a 10,000-byte chunk gives
    // 12,288.
    const uint32_t suggested = (m_largestChunk + 8 + 4095) & ~4095u;
    m_b.patch32(m_suggestedAt, suggested);
    m_b.patch32(m_videoSuggestedAt, suggested);
    // Clamped to at least 1 µs so the byte rate never divides by zero.
    const int64_t durationUs = std::max<int64_t>(1, m_rec.DurationUs());
    // Bytes per second of the movi data: 500,000 bytes over 10 s gives 50,000.
    m_b.patch32(m_maxBytesAt,
                static_cast<uint32_t>((moviEnd - m_map->moviDataOffset) * 1000000 / durationUs));
    for (size_t s = 0; s < m_audioLengthAt.size(); ++s) {
        uint32_t length = 0;
        if (m_rec.closed) {
            // AAC lengths count frames, one chunk each to match scale 1024. The other codings
            // count blocks: 16,000 PCM mono bytes over blockAlign 2 give 8000.
            if (m_rec.audio == AspenAudio::Aac) {
                length = static_cast<uint32_t>(m_audio[s]->frames.size());
            } else {
                uint64_t bytes = 0;
                for (const AudioFrame& f : m_audio[s]->frames)
                    bytes += f.data.size();
                length = static_cast<uint32_t>(bytes / WaveHeaderOf(m_rec).blockAlign);
            }
        }
        m_b.patch32(m_audioLengthAt[s], length);
    }
    Boundary("end");
    m_map->fileSize = m_b.size();
    // Copies every field the builder recorded, with its offset and width, into the map.
    for (const ByteBuilder::Field& f : m_b.fields()) {
        m_map->fields.push_back(AspenFileMap::Field{f.name, f.offset, f.width});
    }
    return true;
}

}  // namespace

// A count of -1, or any count beyond the clip, means the whole clip; with no clip the count is 0.
int AspenRecording::FrameCount() const {
    if (!video)
        return 0;
    const int all = static_cast<int>(video->units.size());
    return frameCount < 0 || frameCount > all ? all : frameCount;
}

int64_t AspenRecording::FramePeriodUs() const {
    // Without a clip, the period defaults to 40 ms.
    return video ? video->FramePeriodUs() : 40000;
}

uint16_t AspenWriter::WaveTag(AspenAudio audio) {
    return EntryOf(audio).tag;
}

const char* AspenWriter::AudioName(AspenAudio audio) {
    return EntryOf(audio).name;
}

// For an unknown name, returns false and leaves *audio untouched.
bool AspenWriter::AudioFromName(const std::string& name, AspenAudio* audio) {
    for (const AudioEntry& e : kAudio) {
        if (name == e.name) {
            *audio = e.audio;
            return true;
        }
    }
    return false;
}

std::string AspenWriter::Validate(const AspenRecording& rec) {
    if (!rec.video || rec.video->units.empty())
        return "no video";
    if (rec.video->spec.codec != VideoCodec::H264)
        return "AVI-family recordings carry H.264 only";
    // A negative count other than -1 also passes this check, and FrameCount treats it as the whole
    // clip.
    if (rec.frameCount == 0 || rec.frameCount > static_cast<int>(rec.video->units.size())) {
        return "frame count outside the clip";
    }
    if (rec.audio != AspenAudio::None) {
        if (rec.audioStreams < 1 || rec.audioStreams > 2)
            return "audio streams must be 1 or 2";
        // The rate must divide by 25 so that AudioSpecOf's 40 ms frame holds a whole number of
        // samples.
        if (rec.audioRate % 25 != 0)
            return "audio rate must be a multiple of 25 (40 ms frames)";
        // Only stream 1's spec is checked; stream 2 differs from it only in tone.
        std::string audio = AudioEncoder::Validate(AudioSpecOf(rec, 1));
        if (!audio.empty())
            return audio;
    }
    if (rec.channel < 0 || rec.channel > 255)
        return "channel must be 0 to 255";
    if (rec.videoChunkId.size() != 4)
        return "video chunk id must have four characters";
    if (rec.talker.size() != 2)
        return "talker must have two characters";
    for (const AspenExtraChunk& x : rec.extraChunks) {
        if (x.id.size() != 4)
            return "extra chunk id must have four characters";
    }
    for (const auto& [fix, sentence] : rec.sentenceOverride) {
        // When G-sensor samples follow the sentence, it goes into TextRecord's 256-byte slot, and
        // only sentences of up to 255 bytes are accepted.
        if (rec.gsensorInText && sentence.size() > 255)
            return "sentence longer than 255 bytes";
    }
    const int64_t start = IsValidSystemTime(rec.start) ? SystemTimeToUnixUtc(rec.start) : -1;
    // Start and stop are stored as 32-bit seconds. The extra second covers Build's rounding of the
    // duration up to whole seconds.
    if (start < 0 || start + rec.DurationUs() / 1000000 + 1 > 0xFFFFFFFFll) {
        return "start must be a date from 1970 to 2106";
    }
    return {};
}

// A null map still gets a layout, built into a local and discarded. On failure, *bytes is left as
// it was.
bool AspenWriter::Build(const AspenRecording& rec, std::vector<uint8_t>* bytes, AspenFileMap* map,
                        std::string* error) {
    std::string invalid = Validate(rec);
    if (!invalid.empty()) {
        SetError(error, invalid);
        return false;
    }
    AspenFileMap local;
    FileImage image(rec, map ? map : &local);
    if (!image.Build(error))
        return false;
    *bytes = std::move(image.bytes());
    return true;
}

bool AspenWriter::Write(const std::string& path, const AspenRecording& rec, AspenFileMap* map,
                        std::string* error) {
    std::vector<uint8_t> bytes;
    if (!Build(rec, &bytes, map, error))
        return false;
    if (!WriteWholeFile(path, bytes.data(), bytes.size())) {
        SetError(error, "cannot write " + path);
        return false;
    }
    return true;
}

// Builds the sentence in a 256-byte slot, then ten 16-byte sample slots, then "text end" and 8
// zero bytes: 256 + 160 + 16 = 432 bytes. A sample slot holds two zero words, the scale 1024, then
// x, y and z scaled by 1024. Samples beyond ten are dropped, and missing ones leave zeros.
std::vector<uint8_t> AspenWriter::TextRecord(const std::string& sentence,
                                             const std::vector<GSensorSample>& samples) {
    ByteBuilder b;
    b.text(sentence, 256);
    for (size_t k = 0; k < 10; ++k) {
        if (k < samples.size()) {
            b.u32(0);
            b.u32(0);
            b.i16(1024);
            b.i16(GSensorSample::Scaled(samples[k].x, 1024));
            b.i16(GSensorSample::Scaled(samples[k].y, 1024));
            b.i16(GSensorSample::Scaled(samples[k].z, 1024));
        } else {
            b.zeros(16);
        }
    }
    b.append("text end", 8);
    b.zeros(8);
    return b.bytes();
}
