#pragma once

#include <vector>

#include "RecSearch.h"

// The search of the container plug-in: files named "R*.264", each one recording that lists
// the channels its key frames show. Names read as "R" + date (characters 2 to 9), a
// separator, the time of day (11 to 16), and a unit digit at 21.
class CFileSearchRec : public CRecSearch {
public:
    CRecFile* OpenFile(const char* path, int channel, const PasswordEntry* passwords,
                       int passwordCount, int flag, int* error) override;
    const char* CheckFileName(const char* path) override;
    // Channels 0 to 7 that have key frames, ascending.
    void GetFileChannels(const char* path, std::vector<int>* channels) override;
    int IsEventFile(const char* path) override;
    // 0 when the name is too short or its date and time fields are not digits.
    int GetFileTime(const char* path, SYSTEMTIME* time) override;
    // 0 when the name has no hexadecimal digit at 21.
    int GetFileChannel(const char* path, int* channel) override;
    // Every path of a group names the same file, so it is opened once.
    int ProbeGroup(FileGroupRecord* group) override;

    // One group per file: the file's entries, one per channel, in scan order.
    int ExportSearchFile(const char* folder, void* user,
                         AVFILE_SearchFileCallBack callback) override;
    const char* GetFilePattern() const override { return "R*.264"; }
};
