#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "KeyFrameWalker.h"
#include "MdvFile.h"
#include "RecFile.h"

// One channel of a ".mdv" recording. A file interleaves several channels; the object
// delivers the frames of the opened one, and every information frame. Seeks and the step to
// the next key frame follow the contract of AVFileApi.h through the framework's key-frame
// walker, over the index entries of the opened channel's key frames (those of the reference
// channel, the one whose first key frame comes earliest, for a channel without video).
class CFileMdv : public CRecFile, private KeyFrameSource {
public:
    static constexpr uint32_t kFrameBufferSize = 512000;
    static constexpr uint32_t kInfoBufferSize = 10240;
    // The channel that, with the audio mapping on, also plays channel 0's sound.
    static constexpr int kMappedAudioChannel = 4;

    CFileMdv();
    ~CFileMdv() override;

    // A recording without an index (never closed) or whose index reaches past the end of the
    // file (cut short after closing) is indexed from its frames up to the last whole one and
    // timed by it. 1 when the file cannot be read, has no signature and information block,
    // or, so indexed, holds no whole key frame of the channel.
    int Open(const char* path, int channel, const PasswordEntry* passwords, int passwordCount,
             int flag) override;
    int Close() override;
    // Back to the first frame, where Open left the recording.
    int SeekBegin() override;
    // A bad frame is passed over: reading goes on at the next frame header found.
    int ReadFrame(AVFrameRecord* frame, AVFrameRecord* request) override;
    // The channel's last key frame at or before the time (its first before it, its last
    // past the end); 1 (position unchanged) when it has no key frame.
    int SeekIFrame(uint32_t timeLow, uint32_t timeHigh, int unused) override;
    // The channel's next key frame: the first at or after the read position.
    int BackwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) override;
    // These recordings have no backward step: always 1.
    int ForwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) override;

    int GetReferenceChannel() const { return m_nRefChannel; }

private:
    struct Frame {
        int64_t offset = 0;  // of its header
        int channel = 0;
        int type = 0;
        uint64_t time = 0;
        uint32_t length = 0;
    };
    bool IsOpen() const { return m_file != nullptr; }
    // The next frame in the file, past bad ones; false at the end.
    bool NextFrame(Frame* frame);
    // The time of the next video frame from the position; false when there is none.
    bool NextVideoTime(uint64_t* time);
    bool IsOwnFrame(const Frame& frame) const;
    void FindReferenceChannel();
    void FillFrame(const Frame& frame, AVFrameRecord* out);
    // Replaces the payload by the information block made of it.
    void FillInfoFrame(const Frame& frame, AVFrameRecord* out);

    // KeyFrameSource: index entries of m_nSeekChannel's key frames.
    KeyChunkRef EntryRef(int64_t i) const;
    bool KeyAtOrAfter(int64_t from, KeyChunkRef* key) override;
    bool KeyBefore(int64_t before, KeyChunkRef* key) override;
    bool KeyNear(uint64_t time, KeyChunkRef* key) override;
    bool DeliverKey(const KeyChunkRef& key, AVFrameRecord* frame, AVFrameRecord* request,
                    int64_t* resume) override;

    std::unique_ptr<MdvFile> m_file;
    std::vector<uint8_t> m_frameBuffer;
    uint32_t m_nFrameSize = 0;
    std::vector<uint8_t> m_infoBuffer;
    uint32_t m_nInfoSize = 0;
    int m_nChannel = 0;
    bool m_bNotMdvName = false;
    int m_nRefChannel = 0;
    int m_nSeekChannel = 0;  // whose key frames positioning goes by
    KeyFrameWalker m_walker{this};
};
