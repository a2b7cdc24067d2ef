#pragma once

#include <cstdint>
#include <memory>

#include "AVFileRecords.h"
#include "ThreadBase.h"

class CSrcFile;

// (message, parameter, user): (1, 0) once when the whole file was read.
using GpsDataMsgCallBack = void (*)(int message, int parameter, void* user);
// (type, data, length, time low, time high, user): type 3 with a 432-byte GpsTextRecord for
// each information block, type 2 with each audio frame as read.
using GpsDataFrameCallBack = void (*)(int type, const uint8_t* data, int32_t length,
                                      uint32_t timeLow, uint32_t timeHigh, void* user);

// Reads one channel file from its start to its end on a thread of its own and hands the
// caller every information block as text and every audio frame, without decoding video.
// The callbacks run on that thread; those set while it runs take effect at the next start.
class CGPSDataSeparation {
public:
    static constexpr int kMessageEnded = 1;

    CGPSDataSeparation();
    ~CGPSDataSeparation();
    CGPSDataSeparation(const CGPSDataSeparation&) = delete;
    CGPSDataSeparation& operator=(const CGPSDataSeparation&) = delete;

    // 0 or the plug-in's open code; `password` may be null.
    int Open(const char* key, const char* path, int channel, const PasswordEntry* password);
    void SetMsgCallBack(void* user, GpsDataMsgCallBack callBack);
    void SetFrameCallBack(void* user, GpsDataFrameCallBack callBack);
    // 0 started; 1 when nothing is open, the thread cannot start, or it was started and not
    // stopped since (even when it ran to the end). After a stop it reads on from where it is.
    int Start();
    // Stops the thread, waiting for it; no message follows.
    void Stop();
    // Stops a running separation, then releases the reader.
    void Close();

    bool IsRunning() const;
    // True once a stop was asked of the running thread.
    bool IsStopRequested() const { return m_thread.m_hStopEvent.IsSet(); }

private:
    static uint32_t ThreadProc(void* user);
    uint32_t ThreadMain();
    static void OnReaderFrame(int type, const uint8_t* data, uint32_t length, uint32_t timeLow,
                              uint32_t timeHigh, void* user);

    GpsDataMsgCallBack m_msgCallBack = nullptr;
    void* m_msgUser = nullptr;
    GpsDataFrameCallBack m_frameCallBack = nullptr;
    void* m_frameUser = nullptr;
    // What the running thread calls: the callbacks as they were at its start.
    GpsDataMsgCallBack m_runMsgCallBack = nullptr;
    void* m_runMsgUser = nullptr;
    GpsDataFrameCallBack m_runFrameCallBack = nullptr;
    void* m_runFrameUser = nullptr;
    std::unique_ptr<CSrcFile> m_reader;
    CThreadBase m_thread;
};
