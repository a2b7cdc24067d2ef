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
using GpsDataFrameCallBack = void (*)(int type, const uint8_t* data, uint32_t length,
                                      uint32_t timeLow, uint32_t timeHigh, void* user);

// Reads one channel file from its start to its end on a thread of its own and hands the
// caller every information block as text and every audio frame, without decoding video.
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
    // 0 started; 1 when it already runs, nothing is open or the thread cannot start. A
    // separation that ran to its end may be started again: it reads on from where it is.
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

    GpsDataMsgCallBack m_msgCallBack = nullptr;
    void* m_msgUser = nullptr;
    GpsDataFrameCallBack m_frameCallBack = nullptr;
    void* m_frameUser = nullptr;
    std::unique_ptr<CSrcFile> m_reader;
    CThreadBase m_thread;
};
