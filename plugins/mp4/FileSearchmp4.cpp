/*
 * Recognises .mp4 files by name and opens them as CFileMp4 readers, each with the single channel
 * 0.
 */
#include "FileSearchmp4.h"

#include <cstring>
#include <memory>
#include <string>

#include "FileMp4.h"
#include "TextUtil.h"

CRecFile* CFileSearchmp4::OpenFile(const char* path, int channel, const PasswordEntry* passwords,
                                   int passwordCount, int flag, int* error) {
    auto file = std::make_unique<CFileMp4>();
    int code = file->Open(path, channel, passwords, passwordCount, flag);
    if (error)
        *error = code;
    // On success the caller owns the returned reader; on failure the unique_ptr deletes it and
    // *error holds the code from Open.
    return code == 0 ? file.release() : nullptr;
}

const char* CFileSearchmp4::CheckFileName(const char* path) {
    if (!path)
        return nullptr;
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    // Whichever separator comes last starts the name: for C:\rec\a.MP4 the name is a.MP4, which is
    // accepted because the extension check ignores case.
    const char* sep = slash > backslash ? slash : backslash;
    if (!sep)
        return nullptr;
    const char* name = sep + 1;
    size_t n = std::strlen(name);
    if (n < 4 || !EqualsNoCase(std::string(name + n - 4), ".mp4"))
        return nullptr;
    return name;
}

void CFileSearchmp4::GetFileChannels(const char*, std::vector<int>* channels) {
    if (channels)
        channels->push_back(0);
}

int CFileSearchmp4::IsEventFile(const char*) {
    return 0;
}

int CFileSearchmp4::GetFileTime(const char*, SYSTEMTIME*) {
    return 0;
}

int CFileSearchmp4::GetFileChannel(const char*, int*) {
    return 0;
}
