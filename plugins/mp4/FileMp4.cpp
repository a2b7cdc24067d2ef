/*
 * Plays an MP4 file through the engine's reader interface. Open loads the sample index, drops
 * samples lying past the end of a cut-short file, configures the video converter and the AAC
 * header fields, and fills the play information. Each track has a Cursor that reads one frame
 * ahead, and ReadNext hands out whichever pending frame is earlier, so video and audio come out
 * merged by time. Seeks and key-frame steps move the cursors, and m_lastVideo marks where a step
 * back starts. Public methods take m_lock; the private helpers expect it to be held.
 */
#include "FileMp4.h"

#include <climits>
#include <cstring>
#include <string>

#include "AutoLock.h"
#include "FileUtil.h"
#include "LogWriter.h"
#include "Mp4MovieHeader.h"
#include "SystemTime.h"

namespace {

constexpr int kLogInfo = 2;
// Per-sample and per-open details stay below the default level.
constexpr int kLogDetail = 1;
// Dropped units shorter than this are dumped to the log.
constexpr size_t kDumpLimit = 1024;
// Creation times from here on (year 10000) are no dates.
constexpr uint64_t kLastUnixSecond = 253402300799;

}  // namespace

// These defaults hold until Open reads the audio track; TakeAudioFormat replaces the wave format
// when the file has usable AAC.
CFileMp4::CFileMp4() {
    m_nAudioType = AVAUDIO_AAC;
    m_nAudioSubType = 0;
    m_nAudioFrameBytes = 8192;
    m_waveFormat.formatTag = AVWAVE_FORMAT_PCM;
    m_waveFormat.channels = 1;
    m_waveFormat.samplesPerSec = 16000;
    m_waveFormat.avgBytesPerSec = 32000;
    m_waveFormat.blockAlign = 2;
    m_waveFormat.bitsPerSample = 16;
    m_waveFormat.extraSize = 0;
}

CFileMp4::~CFileMp4() {
    Close();
}

int CFileMp4::Open(const char* path, int, const PasswordEntry*, int, int) {
    CAutoLock lock(&m_lock);
    // A reader that is already open refuses a second Open; every failure returns 1 and leaves the
    // file closed.
    if (IsOpen() || !SetPath(path))
        return 1;
    if (!m_file.Open(path))
        return 1;
    std::string error;
    if (!m_index.Load(m_file, &error)) {
        CLogWriter::GetInstance()->Write(kLogInfo, "%s: %s", path, error.c_str());
        m_file.Close();
        return 1;
    }
    // Taken before the trim, so that a file whose video lay wholly past its end is rejected, while
    // a file that never had video can still play its audio.
    const bool hadVideo = !m_index.Video().samples.empty();
    const bool cutShort = m_index.DropSamplesPast(m_file.Size());
    if (cutShort) {
        CLogWriter::GetInstance()->Write(kLogInfo, "%s: cut short, samples past the end left out",
                                         path);
        if (hadVideo && m_index.Video().samples.empty()) {
            // Nothing left of the pictures.
            m_index.Reset();
            m_file.Close();
            return 1;
        }
    }
    if (m_index.EditListIgnored())
        CLogWriter::GetInstance()->Write(kLogInfo, "%s: edit list of a form not played, ignored",
                                         path);
    const Mp4Track& video = m_index.Video();
    if (video.Present()) {
        const bool hevc = video.codec == Mp4Codec::kHevc;
        Mp4VideoConfig config;
        bool parsed = hevc ? ParseHevcConfig(video.config.data(), video.config.size(), &config)
                           : ParseAvcConfig(video.config.data(), video.config.size(), &config);
        if (!parsed)
            CLogWriter::GetInstance()->Write(kLogInfo, "%s: no usable parameter sets", path);
        // Runs even when parsing failed, so the video is still converted, only without usable
        // parameter sets.
        m_converter.Configure(hevc, config);
        m_nVideoCoding = hevc ? AVVIDEO_HEVC : AVVIDEO_H264;
    }
    TakeAudioFormat();
    // A file needs pictures or playable sound; TakeAudioFormat has already settled the second.
    if (!video.Present() && !m_audioUsable) {
        m_index.Reset();
        m_file.Close();
        return 1;
    }

    int64_t duration = video.DurationMs();
    // A file cut short is timed by its last whole video sample when it has video.
    const bool timedByVideo = cutShort && video.Present();
    // Otherwise the longer of the two tracks sets the length.
    if (m_audioUsable && !timedByVideo && m_index.Audio().DurationMs() > duration)
        duration = m_index.Audio().DurationMs();
    if (duration > INT32_MAX)
        duration = INT32_MAX;
    m_playInfo.durationMs = static_cast<int32_t>(duration);
    m_playInfo.channel = 0;
    m_playInfo.eventFlags = 0;
    m_playInfo.firstFrameTime = 0;
    // Duration is in milliseconds and frame times are in microseconds, hence the factor of 1000.
    m_playInfo.lastFrameTime = static_cast<uint64_t>(duration) * 1000;
    m_playInfo.frameRate = 25;
    // This is samples per second, rounded: 250 samples over 900000 units at 90000 per second give
    // (250*90000 + 450000) / 900000 = 25. The 128-bit product cannot overflow, and a rate outside
    // 1 to 240 keeps the default of 25.
    if (video.samples.size() > 1 && video.duration > 0) {
        int64_t rate = static_cast<int64_t>(
            (static_cast<__int128>(video.samples.size()) * video.timeScale + video.duration / 2) /
            video.duration);
        if (rate >= 1 && rate <= 240)
            m_playInfo.frameRate = static_cast<int32_t>(rate);
    }
    uint64_t creation = 0;
    ReadMovieCreationTime(m_file, &creation);
    TakeStartTime(creation);
    m_video = Cursor{};
    m_audio = Cursor{};
    return 0;
}

void CFileMp4::TakeStartTime(uint64_t creation) {
    // The movie's creation time (UTC) when the recorder set one, else the file's time.
    SYSTEMTIME st{};
    // Only creation times after 1970 and before year 10000 are converted; any other value, or a
    // failed conversion, falls back to the file's own time.
    if (creation > kMp4EpochTo1970 && creation - kMp4EpochTo1970 <= kLastUnixSecond &&
        UnixUtcToSystemTime(static_cast<int64_t>(creation - kMp4EpochTo1970), &st)) {
        st.wDayOfWeek = 0;
        st.wMilliseconds = 0;
    } else if (!GetFileLocalTime(m_szPath, &st)) {
        st = SYSTEMTIME{};
    }
    m_playInfo.start = st;
}

void CFileMp4::TakeAudioFormat() {
    const Mp4Track& audio = m_index.Audio();
    // Cleared first so that every early return leaves the track unusable.
    m_audioUsable = false;
    if (!audio.Present())
        return;
    AacConfig config;
    bool ok = ParseAudioSpecificConfig(audio.config.data(), audio.config.size(), &config);
    if (ok && config.channelConfig == 0) {
        // Channels given by a program config element: name the count the track declares.
        AacConfig counted;
        // If the declared count cannot be named (0, 7 or above 8), ok turns false and the whole
        // configuration is rebuilt below.
        ok = AacConfigFromFormat(config.sampleRate, audio.channels, &counted);
        config.channelConfig = counted.channelConfig;
    }
    // Fallback: plain LC from the track's sample entry, used for a missing or unparsable record.
    if (!ok)
        ok = AacConfigFromFormat(audio.sampleRate, audio.channels, &config);
    if (!ok) {
        CLogWriter::GetInstance()->Write(kLogInfo, "%s: AAC configuration not usable, no sound",
                                         m_szPath);
        // The track is dropped and m_audioUsable stays false, so FillAudio and the seeks ignore
        // it.
        m_index.DropAudio();
        return;
    }
    m_aac = config;
    m_audioUsable = true;
    // The sample entry's rate and channel count win when they are set; the configuration's core
    // rate and channel code are the fallback.
    int rate = audio.sampleRate > 0 ? audio.sampleRate : config.sampleRate;
    int channels = audio.channels > 0 ? audio.channels : config.channelConfig;
    SetWaveFormat(AVAUDIO_AAC, channels, rate, 16);
    m_nAudioSubType = 0;
    CLogWriter::GetInstance()->Write(kLogDetail, "%s: AAC object type %d, %d Hz, %d channels",
                                     m_szPath, config.objectType, rate, channels);
}

// Also run by the destructor; it releases the raw buffer's memory, not just its contents.
int CFileMp4::Close() {
    CAutoLock lock(&m_lock);
    m_index.Reset();
    m_file.Close();
    m_video = Cursor{};
    m_audio = Cursor{};
    m_raw.clear();
    m_raw.shrink_to_fit();
    m_reserved[0] = 0;
    return 0;
}

int CFileMp4::SeekBegin() {
    CAutoLock lock(&m_lock);
    if (!IsOpen())
        return 1;
    m_video.MoveTo(0);
    m_audio.MoveTo(0);
    // This is a fresh position with nothing delivered yet, so a later step back starts from the
    // cursors.
    Positioned();
    return 0;
}

bool CFileMp4::ReadRaw(const Mp4Sample& sample) {
    // Empty and oversized samples fail before any allocation; m_raw is reused from one sample to
    // the next.
    if (sample.size == 0 || sample.size > kMaxSampleSize)
        return false;
    m_raw.resize(sample.size);
    return m_file.ReadExactAt(sample.offset, m_raw.data(), sample.size);
}

bool CFileMp4::ConvertVideo(size_t index, std::vector<uint8_t>* out, bool* key) {
    const Mp4Sample& sample = m_index.Video().samples[index];
    if (!ReadRaw(sample)) {
        CLogWriter::GetInstance()->Write(kLogDetail, "video sample %zu unreadable", index + 1);
        return false;
    }
    Mp4SampleConverter::Result result;
    bool converted = m_converter.Convert(m_raw.data(), m_raw.size(), out, &result);
    if (result.truncated)
        CLogWriter::GetInstance()->Write(kLogDetail, "video sample %zu: NAL length past its end",
                                         index + 1);
    // Bytes the converter left out are hex-dumped only when there are few of them.
    if (result.dropped && result.droppedSize < kDumpLimit)
        CLogWriter::GetInstance()->WriteHex(kLogInfo, result.dropped,
                                            static_cast<int>(result.droppedSize), "%zu",
                                            result.droppedSize);
    *key = result.key;
    return converted;
}

// A sample that fails to read or convert is skipped, so one damaged sample does not end the track;
// the loop stops once a frame is pending or the samples run out.
bool CFileMp4::FillVideo() {
    const std::vector<Mp4Sample>& samples = m_index.Video().samples;
    while (!m_video.pending && m_video.next < samples.size()) {
        size_t index = m_video.next++;
        bool key = false;
        if (!ConvertVideo(index, &m_video.data, &key))
            continue;
        m_video.timeMs = m_index.Video().UnitsToMs(samples[index].time);
        AVFrameRecord& f = m_video.frame;
        f = AVFrameRecord{};
        f.time = static_cast<uint64_t>(m_video.timeMs) * 1000;
        // The frame points into the cursor's own buffer, which stays valid until this cursor is
        // filled again.
        f.data = m_video.data.data();
        f.length = static_cast<uint32_t>(m_video.data.size());
        f.type = key ? AVFRAME_VIDEO_KEY : AVFRAME_VIDEO;
        m_video.pendingSample = index;
        m_video.pending = true;
    }
    return m_video.pending;
}

bool CFileMp4::FillAudio() {
    if (!m_audioUsable)
        return false;
    const std::vector<Mp4Sample>& samples = m_index.Audio().samples;
    while (!m_audio.pending && m_audio.next < samples.size()) {
        size_t index = m_audio.next++;
        const Mp4Sample& sample = samples[index];
        uint8_t header[kAdtsHeaderSize];
        // The header is built first, so a sample too large for ADTS is skipped without being read.
        if (!BuildAdtsHeader(m_aac, sample.size, header) || !ReadRaw(sample)) {
            CLogWriter::GetInstance()->Write(kLogDetail, "audio sample %zu unreadable", index + 1);
            continue;
        }
        // Each delivered audio frame is the ADTS header followed by the raw AAC payload.
        m_audio.data.assign(header, header + kAdtsHeaderSize);
        m_audio.data.insert(m_audio.data.end(), m_raw.begin(), m_raw.end());
        m_audio.timeMs = m_index.Audio().UnitsToMs(sample.time);
        AVFrameRecord& f = m_audio.frame;
        f = AVFrameRecord{};
        f.time = static_cast<uint64_t>(m_audio.timeMs) * 1000;
        f.data = m_audio.data.data();
        f.length = static_cast<uint32_t>(m_audio.data.size());
        f.type = AVFRAME_AUDIO;
        m_audio.pendingSample = index;
        m_audio.pending = true;
    }
    return m_audio.pending;
}

int CFileMp4::ReadNext(AVFrameRecord* frame) {
    bool video = FillVideo();
    bool audio = FillAudio();
    // Video goes first when times are equal, and the frame not chosen stays pending for the next
    // call. With video at 40 ms and audio at 23 ms, the audio frame is delivered and the video
    // waits.
    if (video && (!audio || m_video.timeMs <= m_audio.timeMs)) {
        *frame = m_video.frame;
        m_video.pending = false;
        // Remembered for ForwardIFrame, which steps back from the last picture delivered.
        m_lastVideo = static_cast<int64_t>(m_video.pendingSample);
        return 0;
    }
    if (audio) {
        *frame = m_audio.frame;
        m_audio.pending = false;
        return 0;
    }
    return 1;
}

int CFileMp4::ReadFrame(AVFrameRecord* frame, AVFrameRecord*) {
    CAutoLock lock(&m_lock);
    if (!IsOpen() || !frame)
        return 1;
    return ReadNext(frame);
}

int CFileMp4::SeekIFrame(uint32_t timeLow, uint32_t timeHigh, int) {
    CAutoLock lock(&m_lock);
    if (!IsOpen())
        return 1;
    // The 64-bit time in microseconds arrives as two 32-bit halves.
    const uint64_t micros = (static_cast<uint64_t>(timeHigh) << 32) | timeLow;
    bool positioned = false;
    const Mp4Track& video = m_index.Video();
    if (video.Present()) {
        int64_t sample = video.SyncSampleAtOrBefore(video.MicrosToUnits(micros));
        // A time before the first sync sample (a movie that starts part-way into a group of
        // pictures) takes the first one, so that the video follows the audio back.
        for (size_t i = 0; sample < 0 && i < video.samples.size(); ++i) {
            if (video.samples[i].sync)
                sample = static_cast<int64_t>(i);
        }
        if (sample >= 0) {
            // The sync marks are checked against the NAL types, so the video lands on a sample the
            // decoder can start from.
            m_video.MoveTo(KeySampleAtOrBefore(static_cast<size_t>(sample)));
            positioned = true;
        }
    }
    const Mp4Track& audio = m_index.Audio();
    if (m_audioUsable) {
        int64_t sample = audio.SyncSampleAtOrBefore(audio.MicrosToUnits(micros));
        if (sample >= 0) {
            m_audio.MoveTo(static_cast<size_t>(sample));
            positioned = true;
        }
    }
    if (positioned)
        Positioned();
    // Succeeds when either track moved; only then is the position treated as fresh.
    return positioned ? 0 : 1;
}

size_t CFileMp4::KeySampleAtOrBefore(size_t sample) {
    // A movie without a sync-sample table marks every sample as sync: the decoder can only
    // start at a sample that holds a key slice.
    const std::vector<Mp4Sample>& samples = m_index.Video().samples;
    // Counts down from `sample` to 0; decoding into m_probe keeps any pending frame's data intact.
    for (size_t i = sample + 1; i-- > 0;) {
        bool key = false;
        if (samples[i].sync && ConvertVideo(i, &m_probe, &key) && key)
            return i;
    }
    return sample;
}

void CFileMp4::ClearLengths(AVFrameRecord* frame, AVFrameRecord* request) {
    if (frame)
        frame->length = 0;
    if (request)
        request->length = 0;
}

// Reads forward frame by frame until a video key frame comes out; audio and other video frames
// read on the way are not delivered.
int CFileMp4::BackwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) {
    CAutoLock lock(&m_lock);
    if (!IsOpen() || !frame)
        return 1;
    // A step that finds no key frame must leave the position as it was.
    const size_t video = m_video.Position();
    const size_t audio = m_audio.Position();
    const int64_t lastVideo = m_lastVideo;
    for (;;) {
        // When both tracks reach their end, the lengths are zeroed and all three positions are
        // restored.
        if (ReadNext(frame) != 0) {
            ClearLengths(frame, request);
            m_video.MoveTo(video);
            m_audio.MoveTo(audio);
            m_lastVideo = lastVideo;
            return 1;
        }
        if (frame->type == AVFRAME_VIDEO_KEY)
            return 0;
    }
}

// A negative time counts as 0, and a time before the first sync sample puts the audio at sample 0.
void CFileMp4::PositionAudioAt(int64_t timeMs) {
    const Mp4Track& audio = m_index.Audio();
    if (!m_audioUsable)
        return;
    int64_t sample = audio.SyncSampleAtOrBefore(
        audio.MicrosToUnits(static_cast<uint64_t>(timeMs < 0 ? 0 : timeMs) * 1000));
    m_audio.MoveTo(sample < 0 ? 0 : static_cast<size_t>(sample));
}

int CFileMp4::ForwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) {
    CAutoLock lock(&m_lock);
    if (!IsOpen() || !frame)
        return 1;
    // The key frame wanted lies before the last video frame delivered, or before the
    // position when none was since the tracks were positioned.
    const std::vector<Mp4Sample>& samples = m_index.Video().samples;
    const size_t video = m_video.Position();
    const size_t audio = m_audio.Position();
    // A value of -1 means nothing was delivered since positioning, so the scan starts below the
    // read position instead.
    const size_t before = m_lastVideo >= 0 ? static_cast<size_t>(m_lastVideo) : video;
    // Scans down from just below `before`, so the frame already shown is never returned again; min
    // keeps the start inside the track.
    for (size_t i = std::min(before, samples.size()); i-- > 0;) {
        if (!samples[i].sync)
            continue;
        bool key = false;
        if (!ConvertVideo(i, &m_probe, &key) || !key)
            continue;
        m_video.MoveTo(i);
        // Re-reads the found sample through the cursor; if it does not come back as the pending
        // frame, the step fails and the positions are restored.
        if (!FillVideo() || m_video.pendingSample != i)
            break;
        *frame = m_video.frame;
        m_video.pending = false;
        m_lastVideo = static_cast<int64_t>(i);
        // The audio is moved to the picture's time so that sound resumes with it.
        PositionAudioAt(m_video.timeMs);
        return 0;
    }
    // No key frame lies before `before`: the positions are restored and m_lastVideo is left as it
    // was.
    ClearLengths(frame, request);
    m_video.MoveTo(video);
    m_audio.MoveTo(audio);
    return 1;
}
