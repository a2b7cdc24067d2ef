#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "AVFileRecords.h"
#include "GpsTextRecord.h"

class CAVFile;
class CVDECH264;

// Receives what a source reader meets on its way to the next video frame: type 2 with an
// audio frame as read, type 3 with an information block as a GpsTextRecord (432 bytes),
// with the frame's time in microseconds as two halves.
using SrcFrameCallBack = void (*)(int type, const uint8_t* data, uint32_t length, uint32_t timeLow,
                                  uint32_t timeHigh, void* user);

// Sequential reader of one channel file for conversion and GPS-data separation: reads as
// fast as the plug-in delivers, one video frame at a time, handing audio frames and
// information blocks to the frame callback on the way. In decode mode every video frame is
// decoded (no draw window) and the picture can be copied into a larger one; otherwise the
// last compressed video frame is kept.
//
// Used by one thread at a time; the frame callback runs on it.
class CSrcFile {
public:
    // Room kept for one compressed video frame; a larger frame grows it.
    static constexpr size_t kOutputBufferBytes = 1048576;
    // How far apart two readers' frames may be before one of them reads on.
    static constexpr uint64_t kAlignWindowUs = 200000;
    // How far before the end a file held a reader may stop and still count as read to it
    // (one frame interval more).
    static constexpr uint64_t kEndSlackUs = 1000000;

    CSrcFile();
    virtual ~CSrcFile();
    CSrcFile(const CSrcFile&) = delete;
    CSrcFile& operator=(const CSrcFile&) = delete;

    // 0, or the plug-in's open code (1 when no plug-in has the key); 1 as well when the file
    // holds no picture that decodes. On success the reader stands at the file's start and
    // the picture size is known.
    int Open(const char* key, const char* path, int channel, int decode,
             const PasswordEntry* passwords, int passwordCount);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

    int GetFileInfo(PlayInfo* info);
    int GetWaveFormat(AVWaveFormat* format, int* frameBytes, int* audioType, int* subType);
    // The plug-in's file name, null when closed.
    const char* GetPluginName();
    void SetFrameCallBack(SrcFrameCallBack callBack, void* user);

    // Reads up to `endMs` after the file's start (and half a second beyond, so no frame of
    // the asked span is lost); the file's own duration means to the end of the file.
    void SetEnd(int endMs);
    // Takes where the file ends now (its duration as the plug-in tells it), so that a file
    // cut short or unreadable later is told from one that was read to its end.
    void TakeHeldEnd();
    // True when the reader met the end of the file's data before the earlier of `askedEnd`
    // and the end the file held at TakeHeldEnd (beyond a frame's and a second's slack for
    // the ways readers count a duration). False while it reads, at its stop time, and for a
    // file whose duration was not known.
    bool EndedEarly(uint64_t askedEnd) const;
    // Positions at the key frame before `ms` after the file's start and reads its frame.
    void SeekStartOffset(int ms);
    // Positions at the key frame before `time` (another reader's time) and reads on until
    // this reader's frame is less than kAlignWindowUs before it.
    void AlignTo(uint64_t time);
    // Reads the next video frame when `time` is 0 or this reader is not more than
    // kAlignWindowUs ahead of it; returns the at-end flag.
    int ReadIfBehind(uint64_t time);
    // Reads up to and including the next video frame; 1 when it gave a frame: in decode mode
    // the next picture in display order (the current time is then the picture's), otherwise
    // the next compressed frame in decode order.
    int ReadVideoFrame(int decode);
    // Reads until a video frame is given or the end is reached.
    void ReadUntilVideo(int decode);
    // The times of up to `count` compressed video frames from `ms` after the file's start
    // on, read without handing anything to the frame callback; the reader is then at an
    // undefined place (seek before reading on).
    std::vector<uint64_t> PeekFrameTimes(int ms, int count);

    // The last compressed video frame (copy mode).
    const uint8_t* FrameData() const { return m_output.data(); }
    uint32_t FrameLength() const { return m_outputLength; }
    int IsKeyFrame() const { return m_keyFrame; }
    // Copies the last decoded picture into a larger planar 4:2:0 one at the given pitches:
    // height rows of width bytes of Y, height / 2 rows of width / 2 bytes of U and V, cut to
    // at most maxWidth x maxHeight (the room the caller has for it).
    void CopyPictureTo(uint8_t* y, int yPitch, uint8_t* u, uint8_t* v, int uvPitch, int maxWidth,
                       int maxHeight) const;
    void GetPictureSize(int* width, int* height) const;

    int IsAtEnd() const { return m_atEnd; }
    uint64_t GetCurrentTime() const { return m_currentTime; }
    uint64_t GetFileStart() const { return m_fileStart; }
    uint64_t GetStopTime() const { return m_stopTime; }
    int GetFrameRate() const { return m_frameRate; }
    int IsHevc() const { return m_hevc; }

private:
    static void OnPicture(unsigned char* y, int yPitch, unsigned char* u, unsigned char* v,
                          int uvPitch, int width, int height, uint32_t timeLow, uint32_t timeHigh,
                          int reserved, void* user);
    void Seek(uint64_t time);
    // Reads one record pair and hands it on; false at the end of the file.
    bool ReadRecord(int decode, bool* videoMet);
    // The next frame of the file: of its main stream when it holds a main and a sub-stream,
    // since a conversion hands over the pictures as recorded (the request marks the channel
    // as the chosen one, which readers of one stream take as it is).
    int ReadFromFile(AVFrameRecord* frame, AVFrameRecord* request);
    // Decode mode: the next picture, feeding frames (and at the end draining the decoder)
    // as needed.
    int NextPicture();
    // 1 when the record was a video frame that gave a frame; *videoMet when it was video.
    int HandleFrame(const AVFrameRecord& record, int decode, bool* videoMet);
    void DeliverText(const AVFrameRecord& record);

    std::unique_ptr<CAVFile> m_file;
    std::unique_ptr<CVDECH264> m_decoder;
    int m_atEnd = 0;
    bool m_fileEnded = false;  // the reader met the end; the decoder may hold pictures still
    uint64_t m_heldEnd = 0;    // where the data ended at TakeHeldEnd; 0: not known
    uint64_t m_fileStart = 0;
    uint64_t m_currentTime = 0;
    uint64_t m_stopTime = 0;  // 0: to the end of the file
    int m_frameRate = 25;
    int m_decode = 0;
    int m_hevc = 0;
    int64_t m_startSeconds = 0;  // the recording's calendar start, seconds since 1970
    std::vector<uint8_t> m_output;
    uint32_t m_outputLength = 0;
    int m_keyFrame = 0;
    SrcFrameCallBack m_callBack = nullptr;
    void* m_callBackUser = nullptr;
    GpsTextRecord m_text{};

    // The decoder's packed copy of its last picture (valid until its next picture).
    const uint8_t* m_pictureY = nullptr;
    const uint8_t* m_pictureU = nullptr;
    const uint8_t* m_pictureV = nullptr;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    int m_pictureUVPitch = 0;
    bool m_pictureMade = false;
};
