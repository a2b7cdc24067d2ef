/*
 * Implements the ".grec" search: OpenFile builds a CFileH264 reader and returns it only when its
 * Open succeeded. The name queries hand the work to the GrecFileName parsers and return 0 or
 * nothing when a pointer argument is null.
 */
#include "FileSearchCedar.h"

#include <memory>

#include "FileH264.h"
#include "GrecFileName.h"

CRecFile* CFileSearchCedar::OpenFile(const char* path, int channel, const PasswordEntry* passwords,
                                     int passwordCount, int flag, int* error) {
    // The unique_ptr owns the reader until Open succeeds, so a failed open destroys it here;
    // release then passes ownership to the caller.
    auto file = std::make_unique<CFileH264>();
    int result = file->Open(path, channel, passwords, passwordCount, flag);
    if (error)
        *error = result;
    if (result != 0)
        return nullptr;
    return file.release();
}

const char* CFileSearchCedar::CheckFileName(const char* path) {
    if (!path || !IsGrecFileName(path))
        return nullptr;
    // The pointer points into the caller's string at the name part, found by skipping the folder
    // prefix; e.g. "rec/x-1-2-3-4.grec" gives "x-1-2-3-4.grec".
    return path + (std::string_view(path).size() - GrecNamePart(path).size());
}

void CFileSearchCedar::GetFileChannels(const char* path, std::vector<int>* channels) {
    int channel = 0;
    if (path && channels && GrecNameChannel(path, &channel))
        channels->push_back(channel);
}

int CFileSearchCedar::IsEventFile(const char* path) {
    return path && GrecNameIsEvent(path) ? 1 : 0;
}

int CFileSearchCedar::GetFileTime(const char* path, SYSTEMTIME* time) {
    return path && time && GrecNameTime(path, time) ? 1 : 0;
}

int CFileSearchCedar::GetFileChannel(const char* path, int* channel) {
    return path && channel && GrecNameDigit(path, channel) ? 1 : 0;
}
