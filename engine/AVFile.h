#pragma once

#include <cstdint>

#include "AVFileApi.h"
#include "AVFileRecords.h"

class CAVFileEntity;

// One open recording: a plug-in handle with the plug-in that made it. Every call goes to
// that plug-in with the handle first; after Close (handle 0) every call returns 1.
// Destroying the object does not close the handle: owners call Close first, and close
// every recording before the plug-ins are unloaded.
class CAVFile {
public:
    CAVFile(AVFILE_HANDLE handle, CAVFileEntity* plugin) : m_handle(handle), m_plugin(plugin) {}
    virtual ~CAVFile() = default;
    CAVFile(const CAVFile&) = delete;
    CAVFile& operator=(const CAVFile&) = delete;

    int Close();
    int GetWaveFormat(AVWaveFormat* format, int* frameBytes, int* audioType, int* subType);
    int GetFileInfo(PlayInfo* info);
    int GetIOName(AVIOName* ioName);
    int GetTerminalInfo(TerminalInfo* terminal);
    int SeekBegin();
    // Absolute time in microseconds, split in halves.
    int SeekIFrame(uint32_t timeLow, uint32_t timeHigh);
    // Each clears the length of both records before calling the plug-in.
    int ReadFrame(AVFrameRecord* frame, AVFrameRecord* request);
    int BackwardIFrame(AVFrameRecord* frame, AVFrameRecord* request);
    int ForwardIFrame(AVFrameRecord* frame, AVFrameRecord* request);

    // 0 H.264 (also when the plug-in does not say), 1 HEVC.
    int GetVideoDecode();
    // First-frame time in microseconds and duration in milliseconds, asked afresh.
    uint64_t GetStartTime();
    int GetDuration();
    // The watermark flag of the recording's terminal information.
    int HasWaterMark();
    // 1 when the frame carries the recorders' watermark.
    int CheckWaterMark(const uint8_t* data, uint32_t length);
    // The plug-in's file name; null when its path has no folder.
    const char* GetPluginName();
    // 1 for a path of five or more characters ending in ".mp4" (any case).
    static int IsMp4Path(const char* path);

    AVFILE_HANDLE GetHandle() const { return m_handle; }

private:
    using FrameCall = int (CAVFileEntity::*)(AVFILE_HANDLE, AVFrameRecord*, AVFrameRecord*);
    // Clears both lengths, then lets the plug-in deliver.
    int Deliver(FrameCall call, AVFrameRecord* frame, AVFrameRecord* request);

    AVFILE_HANDLE m_handle;
    CAVFileEntity* m_plugin;  // not owned
};
