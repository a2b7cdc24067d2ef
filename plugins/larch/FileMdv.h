#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "MdvFile.h"
#include "RecFile.h"

// One channel of a ".mdv" recording. A file interleaves several channels; the object
// delivers the frames of the opened one, and every information frame. All channels of a file
// are positioned by the index entries of one reference channel, the one whose first key
// frame comes earliest, so that a seek lands every channel on the same moment.
class CFileMdv : public CRecFile {
public:
    static constexpr uint32_t kFrameBufferSize = 512000;
    static constexpr uint32_t kInfoBufferSize = 10240;
    // The channel that, with the audio mapping on, also plays channel 0's sound.
    static constexpr int kMappedAudioChannel = 4;

    CFileMdv();
    ~CFileMdv() override;

    // 1 when the file cannot be read or has no signature and information block.
    int Open(const char* path, int channel, const PasswordEntry* passwords, int passwordCount,
             int flag) override;
    int Close() override;
    // The reference channel's first key frame; the first frame when the file has no index.
    int SeekBegin() override;
    // A bad frame is passed over: reading goes on at the next frame header found.
    int ReadFrame(AVFrameRecord* frame, AVFrameRecord* request) override;
    // The reference channel's latest key frame at or before the time; 1 (position unchanged)
    // when there is none or the file has no index.
    int SeekIFrame(uint32_t timeLow, uint32_t timeHigh, int unused) override;
    // Reads on to the next key frame of the opened channel.
    int BackwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) override;
    // These recordings have no backward step: always 1.
    int ForwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) override;

    int GetReferenceChannel() const { return m_nRefChannel; }

private:
    struct Frame {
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

    std::unique_ptr<MdvFile> m_file;
    std::vector<uint8_t> m_frameBuffer;
    uint32_t m_nFrameSize = 0;
    std::vector<uint8_t> m_infoBuffer;
    uint32_t m_nInfoSize = 0;
    int m_nChannel = 0;
    bool m_bNotMdvName = false;
    int m_nRefChannel = 0;
};
