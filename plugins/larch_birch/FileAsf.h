#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "BirchHandle.h"
#include "KeyFrameWalker.h"
#include "RecFile.h"
#include "rc_rec_read.h"

// One channel of a container recording. A file holds up to eight channels, each possibly in
// a main stream and a sub-stream; the object delivers the packets of the opened channel in
// one stream: the main stream while the engine's reads carry the sound request marker, the
// sub-stream otherwise, switching at the next key frame of the stream it changes to.
// Positioning follows the contract of AVFileApi.h through the framework's key-frame walker,
// over the index entries of the channel's key frames in the stream it delivers.
class CFileAsf : public CRecFile, private KeyFrameSource {
public:
    static constexpr uint32_t kFrameBufferSize = 512000;

    CFileAsf();
    ~CFileAsf() override;

    // The recording is opened read-only; one that was never closed, or that ends before its
    // header says (cut short after closing), is indexed in memory from its packets up to the
    // last whole one and timed by its last whole video packet. 0, or the container's negative
    // code (also when such a recording holds no whole key frame of the channel).
    int Open(const char* path, int channel, const PasswordEntry* passwords, int passwordCount,
             int flag) override;
    int Close() override;
    int SeekBegin() override;
    int ReadFrame(AVFrameRecord* frame, AVFrameRecord* request) override;
    // To the channel's last key frame at or before the time (its first before it, its last
    // past the end); 1 only when the channel has no key frame in the index.
    int SeekIFrame(uint32_t timeLow, uint32_t timeHigh, int unused) override;
    // The next key frame of the channel's stream: the first at or after the read position.
    int BackwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) override;
    // The previous key frame of the channel's stream: the last before the last video frame
    // delivered (before the read position when none was since the last positioning).
    int ForwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) override;

    // Bit n set when the index lists key frames of channel n.
    uint32_t GetKeyFrameChannels();
    // 0 sub-stream, 1 main stream, -1 before the first packet.
    int GetStreamSelector() const { return m_nStreamSel; }

private:
    static constexpr int kSubStream = 0;
    static constexpr int kMainStream = 1;

    bool IsOpen() const { return m_hand != nullptr; }
    bool HasTwoStreams() const { return m_nStreamMask == 3; }
    static bool InSelection(const BirchPacketHeader& header, int selector);
    bool IsOwnKeyFrame(const BirchPacketHeader& header, int selector) const;
    void UpdateSelector(const BirchPacketHeader& header, bool mainRequested);
    int StepSelector(const AVFrameRecord* request) const;
    int Step(AVFrameRecord* frame, AVFrameRecord* request, bool next);

    // KeyFrameSource: the index entries of the channel's key frames in the stream of
    // m_nWalkSel whose packets are intact.
    bool Usable(size_t i) const;
    KeyChunkRef EntryRef(size_t i) const;
    bool KeyAtOrAfter(int64_t from, KeyChunkRef* key) override;
    bool KeyBefore(int64_t before, KeyChunkRef* key) override;
    bool KeyNear(uint64_t time, KeyChunkRef* key) override;
    bool DeliverKey(const KeyChunkRef& key, AVFrameRecord* frame, AVFrameRecord* request,
                    int64_t* resume) override;
    void FillFrame(const BirchPacketHeader& header, AVFrameRecord* frame);
    void FillPlayInfo(int channel);

    std::unique_ptr<BirchHandle> m_hand;
    const BirchFileInfo* m_info = nullptr;
    std::vector<uint8_t> m_frameBuffer;
    int m_nChannel = 0;
    int m_nStreamSel = -1;
    int m_nStreamMask = 0;
    int m_nWalkSel = -1;  // the stream selector a seek or step looks for key frames of
    KeyFrameWalker m_walker{this};
};
