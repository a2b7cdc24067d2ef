#pragma once

#include <cstdint>
#include <string>

#include "AVFileRecords.h"
#include "MutexLock.h"

// The base of every recording object a plug-in opens: one channel file, read frame by frame.
// Readers fill the audio format, file information and recorder texts at open and implement
// the reading operations; the engine reaches them through the AVFILE_FE* exports.
class CRecFile {
public:
    CRecFile();
    virtual ~CRecFile();
    CRecFile(const CRecFile&) = delete;
    CRecFile& operator=(const CRecFile&) = delete;

    // 0 success; 1 not readable or not this plug-in's file; 2 password needed. The password
    // table, its count and the flag come unchanged from the engine's open.
    virtual int Open(const char* path, int channel, const PasswordEntry* passwords,
                     int passwordCount, int flag) = 0;
    virtual int Close() = 0;
    // The positioning operations follow the contract written out in AVFileApi.h.
    // Back to where Open left the recording: 0, or 1 when no file is open.
    virtual int SeekBegin() = 0;
    // 0 when a frame was delivered into `frame`, 1 at the end of the data or on failure.
    virtual int ReadFrame(AVFrameRecord* frame, AVFrameRecord* request) = 0;
    // To the last key frame at or before a time in microseconds (the first before it, the
    // last past the end).
    virtual int SeekIFrame(uint32_t timeLow, uint32_t timeHigh, int unused) = 0;
    // The next key frame: the first at or after the read position (later in time).
    virtual int BackwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) = 0;
    // The previous key frame: the last before the last frame delivered (earlier in time);
    // 1 at the start of the file.
    virtual int ForwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) = 0;

    virtual void SetWaveFormat(int audioType, int channels, int samplesPerSec, int bitsPerSample);
    virtual int GetVideoDecode(int* videoCoding);

    int GetWaveFormat(AVWaveFormat* format, int* frameBytes, int* audioType, int* subType);
    int GetFileInfo(PlayInfo* info);
    // Both copy always; 0 only when the reader marked the record valid.
    int GetTerminalInfo(TerminalInfo* terminal);
    int GetIOName(AVIOName* ioName);

    const char* GetPath() const { return m_szPath; }

protected:
    // Stores the opened file's path; false (and nothing stored) when it does not fit.
    bool SetPath(const char* path);

    CMutexLock m_lock;
    char m_szPath[AV_PATH_SIZE];
    AVWaveFormat m_waveFormat;
    int32_t m_nAudioFrameBytes;
    int32_t m_nAudioType;
    int32_t m_nAudioSubType;
    PlayInfo m_playInfo;
    int32_t m_bTerminalValid;
    TerminalInfo m_terminalInfo;
    int32_t m_bIONameValid;
    AVIOName m_ioName;
    uint32_t m_reserved[5];
    int32_t m_nVideoCoding;
};
