#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AVFileRecords.h"
#include "ThreadBase.h"
#include "WriteQueue.h"

class CADEC;
class CSrcData;
struct AviFile;

// Progress of a conversion, on its thread: state 0 with the converted milliseconds every 20
// steps, 1 once when the recording was converted to its end, 2 once when the output
// refused a write (value: the writer's error code) or the recording ended before the asked
// end and before the end it held at the start (value CONVERT_SOURCE_ENDED, after a
// last state 0 with what was converted); the conversion stops there.
using ConvertProgressCallBack = void (*)(int state, int value, void* user);

enum ConvertState : int {
    CONVERT_PROGRESS = 0,
    CONVERT_ENDED = 1,
    CONVERT_FAILED = 2,
};
// The value of CONVERT_FAILED when the recording ended early (the writer's codes are small).
constexpr int CONVERT_SOURCE_ENDED = 256;

// One conversion of a recording's channel files into an AVI file: in copy mode one
// channel's H.264 (or HEVC) frames unchanged, in re-encode mode every channel tiled into one
// picture and encoded to MPEG-4. The audio of the chosen channel is written as 16-bit PCM,
// its information blocks as GpsTextRecord text chunks. The work runs on a thread of its own;
// the caller opens, starts, stops and closes.
class CAVConvert {
public:
    static constexpr int kProgressEverySteps = 20;
    static constexpr int kYieldEverySteps = 200;

    CAVConvert();
    virtual ~CAVConvert();
    CAVConvert(const CAVConvert&) = delete;
    CAVConvert& operator=(const CAVConvert&) = delete;

    // 0, or the code of the channel that failed to open (1 for bad arguments).
    int Open(const char* key, const char (*paths)[AV_PATH_SIZE], const int* channels, int count,
             int reencode, int audioIndex, const PasswordEntry* passwords, int passwordCount,
             int* widths, int* heights);
    // Takes effect at the next start.
    void SetCallBack(void* user, ConvertProgressCallBack callBack);
    void SetFrameMode(int value) { m_frameMode = value; }
    // Writes [startMs, endMs] of the recording (milliseconds after its start) to exactly
    // `outputPath` on the conversion thread. 1 when a conversion is already under way,
    // nothing is open, the output is one of the recording's own files, or it cannot be
    // created.
    int Start(int startMs, int endMs, const char* outputPath);
    // Ends the conversion (waiting for its thread) and finishes the output. 0, or 1 when the
    // output could not be finished or the conversion failed (a refused write, a recording
    // that ended early).
    int Stop();
    // Stops, then closes the source.
    void Close();
    // Why the output failed, as the system said (errno), for the last start that returned 1
    // or the conversion's refused write or unfinished file; 0 when it did not fail or not for
    // a reason of the system's.
    int GetOutputSystemError() const { return m_systemError.load(); }

    bool IsRunning() const;
    // True once a stop was asked of the running thread.
    bool IsStopRequested() const { return m_thread.m_hStopEvent.IsSet(); }
    const char* GetCodecText() const { return m_codec; }
    const CSrcData* GetSource() const { return m_source.get(); }

private:
    static uint32_t ThreadProc(void* user);
    uint32_t ConvertProcess();
    static void OnSourceFrame(int type, const uint8_t* data, uint32_t length, uint32_t timeLow,
                              uint32_t timeHigh, void* user);
    void WriteSourceFrame(int type, const uint8_t* data, uint32_t length);
    void WriteAudioFrame(const uint8_t* data, uint32_t length);
    void MakeAudioDecoder();
    void WritePcm(const uint8_t* pcm, uint32_t bytes);
    void TakeDecodedFormat();
    void NoteWrite(int result);
    void FixFrameRate();
    bool IsSourcePath(const char* path) const;

    ConvertProgressCallBack m_callBack = nullptr;
    void* m_callBackUser = nullptr;
    // What the running thread reports to: the callback as it was at the start.
    ConvertProgressCallBack m_runCallBack = nullptr;
    void* m_runCallBackUser = nullptr;
    CThreadBase m_thread;
    std::unique_ptr<CSrcData> m_source;
    std::unique_ptr<AviFile> m_output;
    std::unique_ptr<CADEC> m_audioDecoder;
    bool m_audioDecoderMade = false;
    std::vector<uint8_t> m_pcm;
    char m_codec[16] = {};
    int m_frameMode = 0;
    int m_rawPcm = 0;
    int m_mp4 = 0;
    int m_audioType = AVAUDIO_NONE;
    bool m_audioFormatTaken = false;
    std::atomic<int> m_writeError{0};   // the writer's first error code
    std::atomic<int> m_systemError{0};  // the system's errno for the output's failure
    bool m_sourceEndedEarly = false;    // set on the conversion thread, read after it ended
    // A re-encode's writes, on their own thread; a copy's run where they are made.
    CWriteQueue m_writes;
    std::vector<std::string> m_sourcePaths;
};
