/*
 * Implements the plug-in's search on CRecSearch. Names are checked and parsed through the
 * MdvFileName helpers, and files are opened as CFileMdv. ExportSearchFile scans a folder, groups
 * files whose paths match except for their last kMomentSuffix characters, probes each group and
 * reports it to the callback.
 */
#include "FileSearch.h"

#include <cstring>
#include <memory>
#include <string>

#include "FileMdv.h"
#include "MdvFile.h"
#include "MdvFileName.h"
#include "SearchCancel.h"

namespace {

// Files of one moment share their paths up to the last this many characters.
constexpr size_t kMomentSuffix = 10;

// A 25-character path keeps its first 15 characters. Paths of 10 characters or fewer all give the
// empty key and so fall into one group.
std::string MomentKey(const char* path) {
    const size_t length = std::strlen(path);
    return std::string(path, length > kMomentSuffix ? length - kMomentSuffix : 0);
}

}  // namespace

// On success the caller owns the returned object. error receives Open's code in every case, so it
// is 0 on success.
CRecFile* CFileSearch::OpenFile(const char* path, int channel, const PasswordEntry* passwords,
                                int passwordCount, int flag, int* error) {
    auto file = std::make_unique<CFileMdv>();
    const int rc = file->Open(path, channel, passwords, passwordCount, flag);
    if (error)
        *error = rc;
    return rc == 0 ? file.release() : nullptr;
}

const char* CFileSearch::CheckFileName(const char* path) {
    if (!path || !IsMdvRecordingName(path) || !MdvHasSignature(path))
        return nullptr;
    return MdvNamePart(path);
}

// Channels are pushed in ascending order: a mask of 0x9 gives 0 and 3. Higher bits are ignored.
void CFileSearch::GetFileChannels(const char* path, std::vector<int>* channels) {
    uint32_t mask = 0;
    if (!channels || !MdvNameChannelMask(path, &mask))
        return;
    for (int channel = 0; channel < 8; ++channel)
        if (mask & (1u << channel))
            channels->push_back(channel);
}

int CFileSearch::IsEventFile(const char* path) {
    return MdvNameIsEvent(path) ? 1 : 0;
}

int CFileSearch::GetFileTime(const char* path, SYSTEMTIME* time) {
    return MdvNameTime(path, time) ? 1 : 0;
}

int CFileSearch::GetFileChannel(const char* path, int* channel) {
    return MdvNameFrameRate(path, channel) ? 1 : 0;
}

int CFileSearch::ProbeGroup(FileGroupRecord* group) {
    // The base probe must pass first, and its event flag is then overwritten.
    if (!CRecSearch::ProbeGroup(group))
        return 0;
    group->eventFlag = IsEventFile(group->paths[0]);
    return 1;
}

// Always returns 0. Each pass removes the first remaining entry and every later entry with the
// same key, so each file joins one group, in scan order with the first at the front. record is
// reused across groups. A group whose record cannot be built is dropped, cancellation is checked
// once per group, and with no callback groups are still probed.
int CFileSearch::ExportSearchFile(const char* folder, void* user,
                                  AVFILE_SearchFileCallBack callback) {
    if (!folder)
        return 0;
    std::vector<RecFileEntry> entries;
    ScanFolder(folder, (std::string(folder) + GetFilePattern()).c_str(), &entries);
    auto record = std::make_unique<FileGroupRecord>();
    while (!entries.empty() && !SearchCancelled()) {
        const RecFileEntry first = entries.front();
        entries.erase(entries.begin());
        const std::string key = MomentKey(first.path);
        std::vector<RecFileEntry> group;
        for (auto it = entries.begin(); it != entries.end();) {
            if (MomentKey(it->path) == key) {
                group.push_back(*it);
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
        group.insert(group.begin(), first);
        if (!BuildGroupRecord(group, record.get()))
            continue;
        if (ProbeGroup(record.get()) && callback)
            callback(record.get(), user);
    }
    return 0;
}
