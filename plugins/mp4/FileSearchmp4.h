#pragma once

#include <vector>

#include "RecSearch.h"

// The search of the MP4 plug-in: every ".mp4" file is a recording of its own (channel 0,
// no time or channel in its name, never an event).
class CFileSearchmp4 : public CRecSearch {
public:
    CRecFile* OpenFile(const char* path, int channel, const PasswordEntry* passwords,
                       int passwordCount, int flag, int* error) override;
    // The name after the last '/' or '\' when it ends in ".mp4" (any case); a path with no
    // folder part is refused.
    const char* CheckFileName(const char* path) override;
    void GetFileChannels(const char* path, std::vector<int>* channels) override;
    int IsEventFile(const char* path) override;
    int GetFileTime(const char* path, SYSTEMTIME* time) override;
    int GetFileChannel(const char* path, int* channel) override;
    const char* GetFilePattern() const override { return "*.mp4"; }
};
