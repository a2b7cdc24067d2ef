/*
 * Answers the framework's search questions for ".h264" recordings from the name parsers and the
 * file header. The time joins the name's time of day with the header's date. Opening hands an
 * opened CFileMaple to the caller.
 */
#include "FileSearchMaple.h"

#include <cstdlib>
#include <memory>

#include "FileMaple.h"
#include "MapleFileName.h"

// A zero year marks an entry without a time. Otherwise 12:00:05 and 12:00:14 on the same day lie 9
// seconds apart and match.
bool MapleSameMomentNear(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    if (a.wYear == 0 || b.wYear == 0)
        return false;
    return std::abs(static_cast<int64_t>(SystemTimeDiffSeconds(a, b))) <=
           CFileSearchMaple::kNearSeconds;
}

CRecFile* CFileSearchMaple::OpenFile(const char* path, int channel, const PasswordEntry* passwords,
                                     int passwordCount, int flag, int* error) {
    // The unique_ptr deletes the reader when Open fails, and release gives it to the caller only
    // on success. `error` gets Open's result in both cases.
    auto file = std::make_unique<CFileMaple>();
    const int result = file->Open(path, channel, passwords, passwordCount, flag);
    if (error)
        *error = result;
    if (result != 0)
        return nullptr;
    return file.release();
}

const char* CFileSearchMaple::CheckFileName(const char* path) {
    if (!IsMapleFileName(path))
        return nullptr;
    return MapleNamePart(path).data();
}

void CFileSearchMaple::GetFileChannels(const char* path, std::vector<int>* channels) {
    int channel = 0;
    if (channels && MapleNameChannel(path, &channel))
        channels->push_back(channel);
}

int CFileSearchMaple::IsEventFile(const char* path) {
    return MapleNameIsEvent(path) ? 1 : 0;
}

int CFileSearchMaple::GetFileTime(const char* path, SYSTEMTIME* time) {
    if (!time)
        return 0;
    SYSTEMTIME t{};
    // The order matters: the name first fills hour, minute and second into the zeroed t, then the
    // header adds the date around them. `time` stays unwritten when either step fails.
    if (!MapleNameTimeOfDay(path, &t) || !CFileMaple::ReadRecordingDate(path, &t))
        return 0;
    *time = t;
    return 1;
}

int CFileSearchMaple::GetFileChannel(const char* path, int* channel) {
    return channel && MapleNameStream(path, channel) ? 1 : 0;
}

bool CFileSearchMaple::IsSameMoment(const SYSTEMTIME& a, const SYSTEMTIME& b, int exact) const {
    return exact ? SameMomentExact(a, b) : MapleSameMomentNear(a, b);
}
