#pragma once

#include <vector>

#include "RecSearch.h"

// The search of the ".mdv" plug-in: files named "R*-*.264" that carry the "h264/g711"
// signature. The name gives the channels (a mask), the time, the event mark and the frame
// rate; the files of one recording moment, whose paths differ only in their last ten
// characters, form one group.
class CFileSearch : public CRecSearch {
public:
    CRecFile* OpenFile(const char* path, int channel, const PasswordEntry* passwords,
                       int passwordCount, int flag, int* error) override;
    // The name must fit and the file must start with the signature: the container plug-in's
    // recordings have names of the same shape.
    const char* CheckFileName(const char* path) override;
    // Bits 0 to 7 of the name's channel mask.
    void GetFileChannels(const char* path, std::vector<int>* channels) override;
    int IsEventFile(const char* path) override;
    int GetFileTime(const char* path, SYSTEMTIME* time) override;
    // The name's frame-rate field (0 to 30), which is what the reader takes it for.
    int GetFileChannel(const char* path, int* channel) override;
    // The event flag always comes from the name.
    int ProbeGroup(FileGroupRecord* group) override;

    int ExportSearchFile(const char* folder, void* user,
                         AVFILE_SearchFileCallBack callback) override;
    const char* GetFilePattern() const override { return "R*-*.264"; }
};
