#pragma once

#include <vector>

#include "RecSearch.h"

// The search of the ".h264" plug-in: recordings named "*-*-*-*-*.h264" (32 characters), one
// channel each. The names give the time of day but no date, so the date is taken from each
// recording's header: files of different days never count as one moment. The channel files
// of one moment are grouped when their times lie at most 10 seconds apart, eight at the most.
class CFileSearchMaple : public CRecSearch {
public:
    static constexpr int kNearSeconds = 10;
    static constexpr size_t kMaxGroupEntries = 8;

    CRecFile* OpenFile(const char* path, int channel, const PasswordEntry* passwords,
                       int passwordCount, int flag, int* error) override;
    const char* CheckFileName(const char* path) override;
    void GetFileChannels(const char* path, std::vector<int>* channels) override;
    int IsEventFile(const char* path) override;
    // The header's date and the name's time of day; 0 when either is missing.
    int GetFileTime(const char* path, SYSTEMTIME* time) override;
    // The name's stream letter (nothing here uses it).
    int GetFileChannel(const char* path, int* channel) override;
    // The exact test, or times at most kNearSeconds apart (dates compared).
    bool IsSameMoment(const SYSTEMTIME& a, const SYSTEMTIME& b, int exact) const override;
    size_t MaxGroupEntries() const override { return kMaxGroupEntries; }
    const char* GetFilePattern() const override { return "*-*-*-*-*.h264"; }
};

// Same date and time, at most CFileSearchMaple::kNearSeconds apart. Entries without a time
// never match.
bool MapleSameMomentNear(const SYSTEMTIME& a, const SYSTEMTIME& b);
