#pragma once

#include <cstdint>

#include "AVFileApi.h"
#include "AVFileRecords.h"

// One loaded recording plug-in and its table of AVFILE_* entry points. A missing entry
// point stays null: its wrapper returns 1, unless a fall-back is stated below.
class CAVFileEntity {
public:
    CAVFileEntity() = default;
    virtual ~CAVFileEntity();
    CAVFileEntity(const CAVFileEntity&) = delete;
    CAVFileEntity& operator=(const CAVFileEntity&) = delete;

    // 0 loaded, 1 failed (logged with the loader's error text). A path longer than 259
    // characters is refused.
    int Load(const char* path);
    // Frees the library and clears every entry point; 0.
    int Unload();
    bool IsLoaded() const { return m_module != nullptr; }
    const char* GetLibraryPath() const { return m_libraryPath; }

    // Called when present; 0 either way.
    int Initialize();
    int UnInitialize();

    // The cancel check that this thread's folder checks and searches hand to the plug-ins
    // (AVFILE_SetSearchCancel) for the length of each call; null clears it.
    static void SetThreadSearchCancel(AVFILE_SearchCancelCallBack check, void* user);
    // True when this thread's cancel check says stop.
    static bool ThreadSearchCancelled();

    int CheckFileName(const char* path);
    int CheckFolder(const char* folder, const PasswordEntry* passwords, int passwordCount, int flag,
                    TerminalInfo* terminal, AVIOName* ioName);
    int SearchDay(const char* folder, void* user, AVFILE_SearchDayCallBack callback);
    int SearchFile(const char* folder, void* user, AVFILE_SearchFileCallBack callback);
    // Without AVFILE_SearchAlarmFile the plug-in's file search runs, the mask dropped.
    int SearchAlarmFile(int alarmMask, const char* folder, void* user,
                        AVFILE_SearchFileCallBack callback);
    int SearchEvent(const char* folder, void* user, AVFILE_SearchEventCallBack callback);

    int OpenFile(const char* path, int channel, const PasswordEntry* passwords, int passwordCount,
                 int flag, AVFILE_HANDLE* handle);
    int CloseFile(AVFILE_HANDLE handle);
    // Logs the result with the audio type and sub-type.
    int GetWaveFormat(AVFILE_HANDLE handle, AVWaveFormat* format, int* frameBytes, int* audioType,
                      int* subType);
    int GetFileInfo(AVFILE_HANDLE handle, PlayInfo* info);
    int GetIOName(AVFILE_HANDLE handle, AVIOName* ioName);
    int GetTerminalInfo(AVFILE_HANDLE handle, TerminalInfo* terminal);
    // The output is set to 0 (H.264) first, so a plug-in without the entry point gives 0.
    int GetVideoDecode(AVFILE_HANDLE handle, int* videoCoding);
    int SeekBegin(AVFILE_HANDLE handle);
    int ReadFrame(AVFILE_HANDLE handle, AVFrameRecord* frame, AVFrameRecord* request);
    int SeekIFrame(AVFILE_HANDLE handle, uint32_t timeLow, uint32_t timeHigh);
    int BackwardIFrame(AVFILE_HANDLE handle, AVFrameRecord* frame, AVFrameRecord* request);
    int ForwardIFrame(AVFILE_HANDLE handle, AVFrameRecord* frame, AVFrameRecord* request);
    int CheckWaterMark(const uint8_t* data, uint32_t length);
    // Without AVFILE_FECopyFile: 1 when the source does not exist, else a plain file copy
    // (0 success, 1 failure).
    int CopyFile(const char* source, const char* destination, int failIfExists);

private:
    struct EntryPoints {
#define KORVANE_ENTRY_POINT(name) PFN_##name name = nullptr;
        AVFILE_EXPORT_NAMES(KORVANE_ENTRY_POINT)
#undef KORVANE_ENTRY_POINT
    };

    EntryPoints m_api;
    void* m_module = nullptr;
    char m_libraryPath[AV_PATH_SIZE] = {};
};
