/*
 * Builds the sample tables of the first H.264/HEVC video track and the first AAC audio track by
 * running libavformat's mov demuxer over a file and copying its index. Load scans the file for
 * counts that claim more than it holds, then opens the demuxer through callbacks that read the
 * file with those cuts laid over the bytes. Timings read separately with the same cuts supply
 * composition offsets and edit lists, which ApplyTiming applies to each copied index; the demuxer
 * itself is told to ignore edit lists. DropSamplesPast later trims samples that lie past the
 * file's end.
 */
#include "Mp4Index.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "Mp4CountCuts.h"
#include "Mp4TrackTiming.h"
#include "ReadOnlyFile.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

namespace {

constexpr int kIoBufferSize = 64 * 1024;

// The demuxer reads through this, never through a path of its own: no protocol or URL
// handling can be triggered by a file name, and the source stays opened read-only. It sees
// the counts that claim more than the file holds as cut.
struct IoCursor {
    const ReadOnlyFile* file = nullptr;
    const Mp4CountCuts* cuts = nullptr;
    // Where the next read starts; the demuxer moves it only through SeekPacket.
    int64_t pos = 0;
};

int ReadPacket(void* opaque, uint8_t* buffer, int size) {
    auto* io = static_cast<IoCursor*>(opaque);
    if (size <= 0)
        return 0;
    int64_t n = io->file->ReadAt(io->pos, buffer, static_cast<size_t>(size));
    // A read error becomes EIO and a read of no bytes the end of file, so the demuxer can tell
    // them apart.
    if (n < 0)
        return AVERROR(EIO);
    if (n == 0)
        return AVERROR_EOF;
    // Cuts are laid by the position the bytes came from, before the cursor moves on.
    io->cuts->Apply(io->pos, buffer, static_cast<size_t>(n));
    io->pos += n;
    return static_cast<int>(n);
}

int64_t SeekPacket(void* opaque, int64_t offset, int whence) {
    auto* io = static_cast<IoCursor*>(opaque);
    const int64_t size = io->file->Size();
    int64_t target = 0;
    // AVSEEK_FORCE only asks for the seek to be done even if costly; masking it leaves the plain
    // mode.
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            // AVSEEK_SIZE asks only for the file's length and leaves the position alone.
            return size;
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            if (__builtin_add_overflow(io->pos, offset, &target))
                return AVERROR(EINVAL);
            break;
        case SEEK_END:
            if (__builtin_add_overflow(size, offset, &target))
                return AVERROR(EINVAL);
            break;
        default:
            return AVERROR(EINVAL);
    }
    // A position past the end is accepted; only negative ones are refused.
    if (target < 0)
        return AVERROR(EINVAL);
    io->pos = target;
    return target;
}

// Owns the I/O context and the demuxer context of one Load call.
class DemuxSession {
public:
    // Closing the input leaves a custom I/O context to its owner, so it is freed here; the buffer
    // is taken from the context because libavformat may have replaced the one passed in.
    ~DemuxSession() {
        if (m_format)
            avformat_close_input(&m_format);
        if (m_io) {
            av_freep(&m_io->buffer);
            avio_context_free(&m_io);
        }
    }

    bool Open(const ReadOnlyFile& file, const Mp4CountCuts& cuts, std::string* error) {
        // The cursor is a member so it lives as long as the I/O context that points at it.
        m_cursor.file = &file;
        m_cursor.cuts = &cuts;
        auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
        if (!buffer)
            return Fail(error, "out of memory");
        // Write flag 0 and no write callback: the context only reads.
        m_io = avio_alloc_context(buffer, kIoBufferSize, 0, &m_cursor, ReadPacket, nullptr,
                                  SeekPacket);
        if (!m_io) {
            av_free(buffer);
            return Fail(error, "out of memory");
        }
        AVFormatContext* format = avformat_alloc_context();
        // m_io already belongs to the session, so the destructor frees it on this and every later
        // failure.
        if (!format)
            return Fail(error, "out of memory");
        format->pb = m_io;
        // Marks the I/O context as the caller's, so closing the demuxer leaves it to the
        // destructor.
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        const AVInputFormat* mov = av_find_input_format("mov");
        if (!mov) {
            avformat_free_context(format);
            return Fail(error, "libavformat has no mov demuxer");
        }
        AVDictionary* options = nullptr;
        // Edit lists are applied by ApplyTiming instead, so the demuxer's index keeps the tables'
        // own times.
        av_dict_set(&options, "ignore_editlist", "1", 0);
        av_dict_set(&options, "ignore_chapters", "1", 0);
        // On failure the context is freed by the call itself.
        int rc = avformat_open_input(&format, "", mov, &options);
        av_dict_free(&options);
        if (rc < 0)
            return Fail(error, "not an MP4 movie");
        m_format = format;
        return true;
    }

    AVFormatContext* Format() const { return m_format; }

private:
    static bool Fail(std::string* error, const char* text) {
        if (error)
            *error = text;
        return false;
    }

    IoCursor m_cursor;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_format = nullptr;
};

Mp4Codec CodecOf(const AVStream* st) {
    const AVCodecParameters* par = st->codecpar;
    // Cover art comes as a video stream marked as an attached picture and is not taken as a track.
    if (st->disposition & AV_DISPOSITION_ATTACHED_PIC)
        return Mp4Codec::kNone;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        if (par->codec_id == AV_CODEC_ID_H264)
            return Mp4Codec::kH264;
        if (par->codec_id == AV_CODEC_ID_HEVC)
            return Mp4Codec::kHevc;
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->codec_id == AV_CODEC_ID_AAC) {
        return Mp4Codec::kAac;
    }
    return Mp4Codec::kNone;
}

// a + b, held at the ends of the range instead of overflowing (damaged tables).
int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // Overflow can only go toward the sign of b: the maximum minus 5, plus 10, gives the maximum.
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// Sample tables longer than this are not taken whole (a day of 240 frames per second).
constexpr size_t kMaxSamples = 24 * 3600 * 240;

const Mp4TrackTiming* TimingOf(const std::vector<Mp4TrackTiming>& timings, const AVStream* st,
                               unsigned index) {
    for (const Mp4TrackTiming& t : timings) {
        // The stream's id is compared with the track id; when none matches, the timing at the
        // stream's position is used.
        if (t.trackId != 0 && static_cast<int>(t.trackId) == st->id)
            return &t;
    }
    return index < timings.size() ? &timings[index] : nullptr;
}

// The demuxer indexes the fragments' samples in the order their runs give them, as they
// were read here: each sample whose fragment gives its decode time must have that time.
bool FragmentsAgree(const Mp4TrackTiming& timing, const std::vector<int>& entries,
                    const Mp4Track& track) {
    const std::vector<int64_t>& times = timing.fragmentDecodeTimes;
    for (size_t i = 0; i < track.samples.size(); ++i) {
        const size_t entry = static_cast<size_t>(entries[i]);
        // Entries before fragmentStart came from the movie's tables, and entries past the list
        // have no fragment time to compare.
        if (entry < timing.fragmentStart || entry - timing.fragmentStart >= times.size())
            continue;
        const int64_t time = times[entry - timing.fragmentStart];
        // A negative time marks a fragment without a decode time of its own, which checks nothing.
        if (time >= 0 && time != track.samples[i].time)
            return false;
    }
    return true;
}

// Presentation times for the samples (`entries`: each sample's position in the demuxer's
// index, which is the tables' order) and the edit list, when the track has one of the
// forms that are played. False when an edit list had another form.
bool ApplyTiming(const Mp4TrackTiming* timing, const std::vector<int>& entries, int entryCount,
                 Mp4Track* track) {
    if (!timing)
        return true;
    const std::vector<int32_t>& offsets = timing->compositionOffsets;
    // Offsets are indexed by the demuxer's entry number, so they are used only when their count
    // equals the index's and the fragments' order agrees; otherwise an offset could land on
    // another sample.
    const bool useOffsets = timing->compositionUsable && !offsets.empty() &&
                            offsets.size() == static_cast<size_t>(entryCount) &&
                            FragmentsAgree(*timing, entries, *track);
    if (useOffsets) {
        for (size_t i = 0; i < track->samples.size(); ++i)
            track->samples[i].time =
                SaturatingAdd(track->samples[i].time, offsets[static_cast<size_t>(entries[i])]);
    }
    if (!timing->hasEditList)
        return true;
    // Composition offsets stay applied when the edit list is refused.
    if (!timing->editListSupported)
        return false;
    const int64_t mediaStart = timing->mediaTime;
    const int64_t mediaEnd = timing->mediaDuration >= 0
                                 ? SaturatingAdd(mediaStart, timing->mediaDuration)
                                 : std::numeric_limits<int64_t>::max();
    // Example: a 1024-unit priming edit with no empty edit gives a shift of -1024, so media time
    // 1024 plays at 0.
    const int64_t shift = timing->emptyUnits - mediaStart;
    std::vector<Mp4Sample>& samples = track->samples;
    if (track->codec == Mp4Codec::kAac) {
        // Sound the edit skips (priming at the start, padding at the end) is not played.
        std::vector<Mp4Sample> kept;
        kept.reserve(samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            // A sample lasts until the next one starts, the last until the track's end. Example:
            // with mediaStart 1024, a sample at 0 followed by one at 1024 ends at 1024 and is left
            // out.
            const int64_t end = i + 1 < samples.size() ? samples[i + 1].time : track->duration;
            if (end <= mediaStart || samples[i].time >= mediaEnd)
                continue;
            kept.push_back(samples[i]);
        }
        samples.swap(kept);
    }
    // Video keeps every sample: the frames before the edit are still needed to decode.
    for (Mp4Sample& sample : samples)
        sample.time = std::max<int64_t>(SaturatingAdd(sample.time, shift), 0);
    // Without an edit duration, the media from mediaStart to the track's end is what plays.
    const int64_t played = timing->mediaDuration >= 0
                               ? timing->mediaDuration
                               : std::max<int64_t>(track->duration - mediaStart, 0);
    track->duration = timing->emptyUnits + played;
    return true;
}

void TakeTrack(const AVStream* st, Mp4Codec codec, Mp4Track* track, std::vector<int>* entries,
               int* entryCount) {
    const AVCodecParameters* par = st->codecpar;
    track->codec = codec;
    // The mov demuxer gives every track a time base of 1 / its time scale.
    int64_t scale = st->time_base.num > 0 ? st->time_base.den / st->time_base.num : 0;
    track->timeScale = scale > 0 && scale <= std::numeric_limits<uint32_t>::max()
                           ? static_cast<uint32_t>(scale)
                           : 1;
    track->duration = st->duration > 0 ? st->duration : 0;
    // The configuration is copied out because the demuxer's context, with its extradata, is freed
    // when Load returns.
    if (par->extradata && par->extradata_size > 0)
        track->config.assign(par->extradata, par->extradata + par->extradata_size);
    track->sampleRate = par->sample_rate;
    track->channels = par->ch_layout.nb_channels;
    // entryCount is the whole index, skipped entries included, which ApplyTiming compares with the
    // count of offsets; a negative count reserves nothing and the loop does not run.
    int count = avformat_index_get_entries_count(st);
    track->samples.reserve(count > 0 ? static_cast<size_t>(count) : 0);
    *entryCount = count;
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* e = avformat_index_get_entry(const_cast<AVStream*>(st), i);
        // Entries with no file position are left out; entries records the index number of each
        // kept sample, so values indexed by entry still find it.
        if (!e || e->pos < 0)
            continue;
        Mp4Sample s;
        s.offset = e->pos;
        s.size = static_cast<uint32_t>(e->size);
        s.time = e->timestamp;
        s.sync = (e->flags & AVINDEX_KEYFRAME) != 0;
        track->samples.push_back(s);
        entries->push_back(i);
    }
}

}  // namespace

int64_t Mp4Track::DurationMs() const {
    return UnitsToMs(duration);
}

int64_t Mp4Track::UnitsToMs(int64_t units) const {
    if (units <= 0)
        return 0;
    // The product is taken in 128 bits so large times do not overflow, and is rounded down: 90000
    // units at a scale of 90000 give 1000 ms.
    return static_cast<int64_t>(static_cast<__int128>(units) * 1000 / timeScale);
}

int64_t Mp4Track::MicrosToUnits(uint64_t micros) const {
    // Example: 1,500,000 µs at a scale of 48000 give 72000 units; results past the int64 range are
    // held at its maximum.
    __int128 units = static_cast<__int128>(micros) * timeScale / 1000000;
    if (units > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(units);
}

int64_t Mp4Track::SyncSampleAtOrBefore(int64_t units) const {
    // Sync samples are in time order among themselves; the frames between them need not be.
    int64_t found = -1;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (!samples[i].sync)
            continue;
        // As sync samples are in time order, the first one past units ends the search.
        if (samples[i].time > units)
            break;
        found = static_cast<int64_t>(i);
    }
    return found;
}

namespace {

bool DropTrackSamplesPast(Mp4Track* track, int64_t fileSize) {
    std::vector<Mp4Sample>& samples = track->samples;
    const size_t before = samples.size();
    if (before == 0)
        return false;
    // The mean sample length, taken before any sample is dropped: a duration of 3000 over 30
    // samples gives 100.
    const int64_t step = track->duration / static_cast<int64_t>(before);
    samples.erase(std::remove_if(samples.begin(), samples.end(),
                                 [fileSize](const Mp4Sample& s) {
                                     // fileSize - s.offset is reached only once the offset lies
                                     // within the file, so it is never negative; a sample ending
                                     // exactly at fileSize is kept.
                                     return s.offset < 0 || s.offset > fileSize ||
                                            s.size > fileSize - s.offset;
                                 }),
                  samples.end());
    if (samples.size() == before)
        return false;
    int64_t last = -1;
    for (const Mp4Sample& s : samples)
        last = std::max(last, s.time);
    // The latest time is taken, not the last sample's, since times need not be in order. Example:
    // a step of 100 and a latest kept sample at 1900 make the track end at 2000.
    track->duration = samples.empty() ? 0 : SaturatingAdd(last, step);
    return true;
}

}  // namespace

bool Mp4Index::DropSamplesPast(int64_t fileSize) {
    // Both tracks are trimmed before the results are combined; joined with || in one expression,
    // audio would be skipped whenever video changed.
    const bool video = DropTrackSamplesPast(&m_video, fileSize);
    const bool audio = DropTrackSamplesPast(&m_audio, fileSize);
    return video || audio;
}

void Mp4Index::Reset() {
    m_video = Mp4Track{};
    m_audio = Mp4Track{};
}

bool Mp4Index::Load(const ReadOnlyFile& file, std::string* error) {
    Reset();
    // cuts is declared before the session and so outlives it; the demuxer's read callback points
    // at it until the session is destroyed.
    Mp4CountCuts cuts;
    cuts.Scan(file);
    DemuxSession session;
    if (!session.Open(file, cuts, error))
        return false;
    AVFormatContext* format = session.Format();
    // Every sample takes a byte of the file at least.
    const size_t maxSamples =
        static_cast<size_t>(std::clamp<int64_t>(file.Size(), 0, static_cast<int64_t>(kMaxSamples)));
    // The timings are read with the same cuts as the demuxer, so both see the same table counts;
    // maxSamples is the file size held to kMaxSamples.
    const std::vector<Mp4TrackTiming> timings = ReadMp4TrackTimings(file, maxSamples, &cuts);
    // Reset for each load, so a flag from an earlier file does not carry over.
    m_editListIgnored = false;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* st = format->streams[i];
        Mp4Codec codec = CodecOf(st);
        Mp4Track* track = nullptr;
        // TakeTrack sets the codec, so only the first playable stream of each kind is taken and
        // later ones are skipped.
        if ((codec == Mp4Codec::kH264 || codec == Mp4Codec::kHevc) && !m_video.Present())
            track = &m_video;
        else if (codec == Mp4Codec::kAac && !m_audio.Present())
            track = &m_audio;
        if (!track)
            continue;
        std::vector<int> entries;
        int entryCount = 0;
        TakeTrack(st, codec, track, &entries, &entryCount);
        // A refused edit list only sets the flag; the track keeps its samples at the tables'
        // times.
        if (!ApplyTiming(TimingOf(timings, st, i), entries, entryCount, track))
            m_editListIgnored = true;
    }
    if (!m_video.Present() && !m_audio.Present()) {
        if (error)
            *error = "no H.264, HEVC or AAC track";
        return false;
    }
    return true;
}
