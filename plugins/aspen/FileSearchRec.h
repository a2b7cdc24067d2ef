#pragma once

#include <string>
#include <vector>

#include "RecSearch.h"

class FolderWalkGuard;

// The search of the AVI-family plug-in: every ".avi" file is a recording of its own
// (channel 0, no time in its name, never an event); recordings sit in the folder itself,
// in nested "video" and "alarm" folders and in day folders named "20...".
class CFileSearchRec : public CRecSearch {
public:
    CRecFile* OpenFile(const char* path, int channel, const PasswordEntry* passwords,
                       int passwordCount, int flag, int* error) override;
    const char* CheckFileName(const char* path) override;
    void GetFileChannels(const char* path, std::vector<int>* channels) override;
    int IsEventFile(const char* path) override;
    int GetFileTime(const char* path, SYSTEMTIME* time) override;
    int GetFileChannel(const char* path, int* channel) override;
    void MergeChannels(const RecFileEntry& first, int exact, std::vector<RecFileEntry>* entries,
                       std::vector<RecFileEntry>* group) override;

    int ExportCheckFolder(const char* folder, const PasswordEntry* passwords, int passwordCount,
                          int flag, TerminalInfo* terminal, AVIOName* ioName) override;
    int ExportSearchDay(const char* folder, void* user, AVFILE_SearchDayCallBack callback) override;
    int ExportSearchFile(const char* folder, void* user,
                         AVFILE_SearchFileCallBack callback) override;
    int ExportSearchEvent(const char* folder, void* user,
                          AVFILE_SearchEventCallBack callback) override;

    // One group per ".avi" file of the folder. 1 when a callback asked to stop, else 0.
    int SearchFile(const char* folder, void* user, AVFILE_SearchFileCallBack callback);

private:
    int CheckFolderTree(FolderWalkGuard* guard, const std::string& folder,
                        const PasswordEntry* passwords, int passwordCount, int flag,
                        TerminalInfo* terminal, AVIOName* ioName);
    int SearchFileTree(FolderWalkGuard* guard, const std::string& folder, void* user,
                       AVFILE_SearchFileCallBack callback, bool* stopped);
};

// Day folder names of the AVI-family recorders: "YYYYMMDD_...", "YYYY?MM?DD" with any
// separators, "YYYYMMDD" and ten-character "YYYYMMDD..". Year 1970 to 2050.
bool ParseDayFolderName(const char* name, int* year, int* month, int* day);
