/*
 * Searches folders for container recordings and describes each one to the framework's export
 * layer. Name checks and name fields (time, channel, event mark) are read from fixed character
 * positions of the last path component. Opening, channel listing and probing go through CFileAsf.
 * ExportSearchFile groups the scanned entries by file name, fills one FileGroupRecord per group,
 * probes it by opening its first path, and hands each successful group to the callback.
 */
#include "FileSearchRec.h"

#include <cstring>
#include <memory>
#include <string>

#include "FileAsf.h"
#include "LogWriter.h"
#include "SearchCancel.h"

namespace {

constexpr int kLogDetail = 1;

// The text after the last '/' or '\' (the whole path when there is none).
const char* NamePart(const char* path) {
    // For example, "a/b\R1.264" gives "R1.264". A path ending in a separator gives an empty name.
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

bool EndsWith(const char* text, const char* suffix) {
    const size_t n = std::strlen(text), m = std::strlen(suffix);
    // The n >= m test keeps text + n - m inside the string.
    return n >= m && std::strcmp(text + n - m, suffix) == 0;
}

// The number of `count` digits at `at`, or -1 when the name is shorter or holds another
// character there.
int DigitsAt(const char* name, size_t length, size_t at, size_t count) {
    if (at + count > length)
        return -1;
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return -1;
        // Accumulates decimal digits left to right. For example, "07" gives 0 then 7.
        value = value * 10 + (name[i] - '0');
    }
    return value;
}

}  // namespace

CRecFile* CFileSearchRec::OpenFile(const char* path, int channel, const PasswordEntry* passwords,
                                   int passwordCount, int flag, int* error) {
    auto file = std::make_unique<CFileAsf>();
    const int rc = file->Open(path, channel, passwords, passwordCount, flag);
    if (error)
        *error = rc;
    // The caller owns the returned object. When Open fails, the unique_ptr deletes it.
    return rc == 0 ? file.release() : nullptr;
}

const char* CFileSearchRec::CheckFileName(const char* path) {
    if (!path)
        return nullptr;
    const char* name = NamePart(path);
    // The name must be at least 11 characters long and start with 'R'. The ".264" test runs on the
    // whole path, which ends with the name.
    if (std::strlen(name) < 11 || name[0] != 'R' || !EndsWith(path, ".264"))
        return nullptr;
    return name;
}

void CFileSearchRec::GetFileChannels(const char* path, std::vector<int>* channels) {
    if (!channels)
        return;
    int error = 0;
    // Opened for channel 0. A rebuilt file without channel-0 key frames is refused by Open, so it
    // lists no channels at all.
    std::unique_ptr<CRecFile> opened(OpenFile(path, 0, nullptr, 0, 0, &error));
    if (!opened)
        return;
    // The cast holds because OpenFile only ever creates CFileAsf objects.
    const uint32_t mask = static_cast<CFileAsf*>(opened.get())->GetKeyFrameChannels();
    for (int channel = 0; channel < 8; ++channel)
        if (mask & (1u << channel))
            channels->push_back(channel);
}

int CFileSearchRec::IsEventFile(const char* path) {
    if (!path)
        return 0;
    const char* name = NamePart(path);
    const size_t length = std::strlen(name);
    // A name starting with 'R' is an event file when its character at index 11 is 'G'. One
    // starting with 'F' is an event file when its character at index 9 is not 'N'. Any other name
    // gives 0.
    if (name[0] == 'R')
        return length >= 12 && name[11] == 'G';
    if (name[0] == 'F')
        return length >= 10 && name[9] != 'N';
    return 0;
}

int CFileSearchRec::GetFileTime(const char* path, SYSTEMTIME* time) {
    if (!path || !time)
        return 0;
    const char* name = NamePart(path);
    const size_t length = std::strlen(name);
    // Zero-based fields: year 1–4, month 5–6, day 7–8, hour 10–11, minute 12–13, second 14–15.
    // Character 9 is not checked, and values are not range-checked, so a month of 13 is accepted.
    const int year = DigitsAt(name, length, 1, 4);
    const int month = DigitsAt(name, length, 5, 2);
    const int day = DigitsAt(name, length, 7, 2);
    const int hour = DigitsAt(name, length, 10, 2);
    const int minute = DigitsAt(name, length, 12, 2);
    const int second = DigitsAt(name, length, 14, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return 0;
    *time = SYSTEMTIME{};
    time->wYear = static_cast<uint16_t>(year);
    time->wMonth = static_cast<uint16_t>(month);
    time->wDay = static_cast<uint16_t>(day);
    time->wHour = static_cast<uint16_t>(hour);
    time->wMinute = static_cast<uint16_t>(minute);
    time->wSecond = static_cast<uint16_t>(second);
    return 1;
}

int CFileSearchRec::GetFileChannel(const char* path, int* channel) {
    if (!path || !channel)
        return 0;
    const char* name = NamePart(path);
    if (std::strlen(name) < 21)
        return 0;
    // The channel is one hexadecimal digit at index 20 in either case. For example, 'B' or 'b'
    // gives 11.
    const char c = name[20];
    if (c >= '0' && c <= '9') {
        *channel = c - '0';
    } else if (c >= 'A' && c <= 'F') {
        *channel = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
        *channel = c - 'a' + 10;
    } else {
        return 0;
    }
    return 1;
}

int CFileSearchRec::ProbeGroup(FileGroupRecord* group) {
    if (!group || group->count <= 0)
        return 0;
    // Forces termination so the path can be used as a C string even when it filled the whole
    // array.
    group->paths[0][AV_PATH_SIZE - 1] = '\0';
    int error = 0;
    std::unique_ptr<CRecFile> file(
        OpenFile(group->paths[0], group->channels[0], nullptr, 0, 0, &error));
    if (!file)
        return 0;
    PlayInfo info{};
    file->GetFileInfo(&info);
    file->GetIOName(&group->ioName);
    // A zero year means the file held no usable start time. The name's time is used instead, and
    // an all-zero time when the name has none either.
    if (info.start.wYear != 0) {
        group->start = info.start;
    } else if (!GetFileTime(group->paths[0], &group->start)) {
        group->start = SYSTEMTIME{};
    }
    group->durationMs = info.durationMs;
    // Event bits from status packets take precedence. Without them, the file name's event mark
    // gives 1 or 0.
    group->eventFlag = info.eventFlags ? info.eventFlags : (IsEventFile(group->paths[0]) ? 1 : 0);
    return 1;
}

int CFileSearchRec::ExportSearchFile(const char* folder, void* user,
                                     AVFILE_SearchFileCallBack callback) {
    if (!folder)
        return 0;
    const std::string pattern = std::string(folder) + GetFilePattern();
    CLogWriter::GetInstance()->Write(kLogDetail, "%s", pattern.c_str());
    std::vector<RecFileEntry> entries;
    ScanFolder(folder, pattern.c_str(), &entries);
    auto record = std::make_unique<FileGroupRecord>();
    // Each pass takes the first remaining entry and moves every later entry with the same file
    // name into its group, keeping scan order. Names are compared without their folders.
    // Cancellation is checked only between groups.
    while (!entries.empty() && !SearchCancelled()) {
        std::vector<RecFileEntry> group{entries.front()};
        entries.erase(entries.begin());
        const std::string name = NamePart(group.front().path);
        for (auto it = entries.begin(); it != entries.end();) {
            if (name == NamePart(it->path)) {
                group.push_back(*it);
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
        // The one record is reused, so it is cleared for each group. Entries beyond
        // AV_MAX_GROUP_FILES are dropped.
        std::memset(record.get(), 0, sizeof(*record));
        for (const RecFileEntry& e : group) {
            if (record->count >= AV_MAX_GROUP_FILES)
                break;
            std::memcpy(record->paths[record->count], e.path, sizeof(e.path));
            record->channels[record->count] = e.channel;
            ++record->count;
        }
        // The scanned time is a placeholder. ProbeGroup overwrites it from the file or its name.
        record->start = group.front().time;
        // A group whose first path fails to open is not reported.
        if (ProbeGroup(record.get()) && callback)
            callback(record.get(), user);
    }
    // Returns 0 whether or not any group was reported or the search was cancelled.
    return 0;
}
