#pragma once

#include <vector>

#include "RecSearch.h"

// The search of the ".grec" plug-in: recordings named "*-*-*-*.grec", one channel each,
// with the recording's date and time, channel, event mark and frame rate in the name.
class CFileSearchCedar : public CRecSearch {
public:
    CRecFile* OpenFile(const char* path, int channel, const PasswordEntry* passwords,
                       int passwordCount, int flag, int* error) override;
    const char* CheckFileName(const char* path) override;
    void GetFileChannels(const char* path, std::vector<int>* channels) override;
    int IsEventFile(const char* path) override;
    int GetFileTime(const char* path, SYSTEMTIME* time) override;
    // The name's frame-rate digit (the reader takes it as the recording's frame rate).
    int GetFileChannel(const char* path, int* channel) override;
    const char* GetFilePattern() const override { return "*-*-*-*.grec"; }
};
