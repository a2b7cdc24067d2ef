#pragma once

#include <cstdint>
#include <vector>

#include "AacAdts.h"
#include "Mp4Index.h"
#include "Mp4SampleConverter.h"
#include "ReadOnlyFile.h"
#include "RecFile.h"

// One MP4 recording: the first H.264 or HEVC video track and the first AAC audio track of
// the file, delivered interleaved by time. Video samples become Annex-B access units with
// the parameter sets in front of key frames; every AAC frame gets an ADTS header built from
// the track's configuration, which is how the engine's decoder learns it.
class CFileMp4 : public CRecFile {
public:
    // Samples larger than this are skipped as damage.
    static constexpr uint32_t kMaxSampleSize = 32 * 1024 * 1024;

    CFileMp4();
    ~CFileMp4() override;

    int Open(const char* path, int channel, const PasswordEntry* passwords, int passwordCount,
             int flag) override;
    int Close() override;
    int SeekBegin() override;
    int ReadFrame(AVFrameRecord* frame, AVFrameRecord* request) override;
    // Both tracks to the last key frame at or before the time (the first before it, the
    // last past the end), the audio to the sample at or before the time.
    int SeekIFrame(uint32_t timeLow, uint32_t timeHigh, int unused) override;
    // The next key frame: reads on to it (audio on the way is passed over); a step that
    // finds none leaves the position as it was.
    int BackwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) override;
    // The previous key frame: the last before the last video frame delivered (before the
    // read position when none was since the last positioning); the audio follows it.
    int ForwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) override;

private:
    // Read state of one track: the next sample to read and the frame read ahead of it.
    struct Cursor {
        size_t next = 0;
        bool pending = false;
        size_t pendingSample = 0;
        int64_t timeMs = 0;
        AVFrameRecord frame{};
        std::vector<uint8_t> data;

        // The sample the next delivery of this track will be.
        size_t Position() const { return pending ? pendingSample : next; }
        void MoveTo(size_t sample) {
            next = sample;
            pending = false;
        }
    };

    bool IsOpen() const { return m_file.IsOpen(); }
    void TakeStartTime(uint64_t creationTime);
    void TakeAudioFormat();
    bool ReadRaw(const Mp4Sample& sample);
    // Reads samples from the cursor on until one gives a frame; false at the end.
    bool FillVideo();
    bool FillAudio();
    // Converts video sample `index` into `out`.
    bool ConvertVideo(size_t index, std::vector<uint8_t>* out, bool* key);
    // The last sync sample at or before `sample` that is a key frame by its NAL types;
    // `sample` itself when there is none.
    size_t KeySampleAtOrBefore(size_t sample);
    int ReadNext(AVFrameRecord* frame);
    void PositionAudioAt(int64_t timeMs);
    static void ClearLengths(AVFrameRecord* frame, AVFrameRecord* request);

    // The tracks as positioned, nothing delivered since.
    void Positioned() { m_lastVideo = -1; }

    ReadOnlyFile m_file;
    Mp4Index m_index;
    Mp4SampleConverter m_converter;
    AacConfig m_aac;
    bool m_audioUsable = false;
    Cursor m_video;
    Cursor m_audio;
    // The video sample delivered last since the tracks were positioned; -1 none.
    int64_t m_lastVideo = -1;
    std::vector<uint8_t> m_raw;
    // Samples looked at by a backward step; the pending frame's data stays untouched.
    std::vector<uint8_t> m_probe;
};
