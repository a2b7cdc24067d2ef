/*
 * Finds ".avi" recordings under a folder and hands them to the engine's callbacks. It also lists
 * day folders, runs the folder check and opens files as CFileAvi. SearchFileTree and
 * CheckFolderTree recurse through a folder and its "video" and "alarm" sub-folders; the check also
 * enters "20*" folders. Each level holds a FolderWalkScope on the shared FolderWalkGuard, and
 * SearchCancelled is polled per folder and per entry, so a cancel ends the walk with 1. File names
 * carry no time, channel or event, so those answers are fixed, and ProbeGroup decides for each
 * file whether it is reported.
 */
#include "FileSearchRec.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "DirList.h"
#include "FileAvi.h"
#include "FolderWalkGuard.h"
#include "LogWriter.h"
#include "SearchCancel.h"
#include "TextUtil.h"

namespace {

// Compares the last four characters without case; a null path or one shorter than four characters
// gives false.
bool EndsWithAvi(const char* path) {
    size_t n = path ? std::strlen(path) : 0;
    return n >= 4 && EqualsNoCase(std::string(path + n - 4), ".avi");
}

bool FolderMissing(const char* folder) {
    return !folder || access(folder, F_OK) != 0;
}

// A sub-folder by name, matched without case (recorder cards are FAT); empty when absent.
std::string SubFolder(const std::string& folder, const char* name) {
    // The listing is filtered by `name`. An entry spelled exactly like `name` wins; otherwise the
    // first folder entry is used, e.g. "VIDEO/" for "video". `folder` must already end in '/', as
    // the name is appended directly. A cancelled search yields empty, so callers treat the
    // sub-folder as absent.
    std::vector<DirEntry> listing;
    if (SearchCancelled() || !ListDirectory(folder, name, &listing))
        return {};
    std::string found;
    for (const DirEntry& e : listing) {
        if (!e.isFolder)
            continue;
        if (e.name == name)
            return folder + e.name + '/';
        if (found.empty())
            found = folder + e.name + '/';
    }
    return found;
}

// A callback asks to end the search by writing "stop" at the start of the path or day field it was
// handed.
bool IsStop(const char* text) {
    return std::strncmp(text, "stop", 4) == 0;
}

}  // namespace

bool ParseDayFolderName(const char* name, int* year, int* month, int* day) {
    if (!name)
        return false;
    size_t len = std::strlen(name);
    int y = 0, m = 0, d = 0;
    bool ok = false;
    bool allDigits = len > 0;
    for (size_t i = 0; i < len; ++i)
        allDigits = allDigits && name[i] >= '0' && name[i] <= '9';
    // The underscore form is tried first, e.g. "20240315_cam" gives 2024, 3, 15. Then eight plain
    // digits. Otherwise at least one non-digit must separate the fields, as in "2024-03-15". Ten
    // characters fall back to reading the first eight digits.
    if (len > 8 && name[8] == '_') {
        ok = std::sscanf(name, "%04d%02d%02d", &y, &m, &d) == 3;
    } else if (len == 8 && allDigits) {
        ok = std::sscanf(name, "%04d%02d%02d", &y, &m, &d) == 3;
    } else {
        ok = std::sscanf(name, "%04d%*[^0-9]%02d%*[^0-9]%02d", &y, &m, &d) == 3 ||
             (len == 10 && std::sscanf(name, "%04d%02d%02d", &y, &m, &d) == 3);
    }
    // The day is not checked against the month, so "20240231" passes.
    if (!ok || y < 1970 || y > 2050 || m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    if (year)
        *year = y;
    if (month)
        *month = m;
    if (day)
        *day = d;
    return true;
}

CRecFile* CFileSearchRec::OpenFile(const char* path, int channel, const PasswordEntry* passwords,
                                   int passwordCount, int flag, int* error) {
    // The code starts at 1, so a path that is not ".avi" reports error 1. On a failed Open, the
    // unique_ptr deletes the object; on success, ownership passes to the caller through release.
    int code = 1;
    CRecFile* result = nullptr;
    if (EndsWithAvi(path)) {
        auto file = std::make_unique<CFileAvi>();
        code = file->Open(path, channel, passwords, passwordCount, flag);
        if (code == 0)
            result = file.release();
    }
    if (error)
        *error = result ? 0 : (code ? code : 1);
    return result;
}

const char* CFileSearchRec::CheckFileName(const char* path) {
    if (!EndsWithAvi(path))
        return nullptr;
    // Takes whichever separator comes later, so both '/' and '\\' paths work; with neither, the
    // whole path is the name.
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* sep = slash > backslash ? slash : backslash;
    return sep ? sep + 1 : path;
}

void CFileSearchRec::GetFileChannels(const char*, std::vector<int>* channels) {
    channels->push_back(0);
}

int CFileSearchRec::IsEventFile(const char*) {
    return 0;
}

int CFileSearchRec::GetFileTime(const char*, SYSTEMTIME*) {
    return 0;
}

int CFileSearchRec::GetFileChannel(const char*, int* channel) {
    if (channel)
        *channel = 0;
    return 0;
}

void CFileSearchRec::MergeChannels(const RecFileEntry&, int, std::vector<RecFileEntry>*,
                                   std::vector<RecFileEntry>*) {}

int CFileSearchRec::SearchFile(const char* folder, void* user, AVFILE_SearchFileCallBack callback) {
    std::vector<RecFileEntry> entries;
    // The pattern joins folder and "*.avi" directly, so the folder must end in a separator.
    ScanFolder(folder, (std::string(folder) + "*.avi").c_str(), &entries);
    auto record = std::make_unique<FileGroupRecord>();
    for (const RecFileEntry& e : entries) {
        if (SearchCancelled())
            return 1;
        // One heap record is reused; it is zeroed before each file so no field of the previous
        // group survives.
        std::memset(record.get(), 0, sizeof(*record));
        std::memcpy(record->paths[0], e.path, sizeof(e.path));
        record->count = 1;
        record->channels[0] = 0;
        // A file the probe rejects is skipped without ending the search.
        if (!ProbeGroup(record.get()))
            continue;
        record->eventFlag = IsEventFile(record->paths[0]);
        if (!callback)
            continue;
        callback(record.get(), user);
        if (IsStop(record->paths[0]))
            return 1;
    }
    return 0;
}

int CFileSearchRec::SearchFileTree(FolderWalkGuard* guard, const std::string& folder, void* user,
                                   AVFILE_SearchFileCallBack callback, bool* stopped) {
    // When the guard does not let the folder be entered, or the search was cancelled, this branch
    // ends with 1.
    FolderWalkScope scope(guard, folder);
    if (!scope.Entered() || SearchCancelled())
        return 1;
    if (SearchFile(folder.c_str(), user, callback)) {
        *stopped = true;
        return 1;
    }
    // The video branch's return value is not used; only the shared `stopped` flag carries a stop
    // out of it to every outer level.
    std::string video = SubFolder(folder, "video");
    if (!video.empty())
        SearchFileTree(guard, video, user, callback, stopped);
    if (*stopped)
        return 1;
    std::string alarm = SubFolder(folder, "alarm");
    if (alarm.empty())
        return 1;
    return SearchFileTree(guard, alarm, user, callback, stopped);
}

int CFileSearchRec::ExportSearchFile(const char* folder, void* user,
                                     AVFILE_SearchFileCallBack callback) {
    if (FolderMissing(folder))
        return 1;
    FolderWalkGuard guard;
    bool stopped = false;
    return SearchFileTree(&guard, folder, user, callback, &stopped);
}

int CFileSearchRec::ExportSearchDay(const char* folder, void* user,
                                    AVFILE_SearchDayCallBack callback) {
    if (FolderMissing(folder))
        return 1;
    std::string base = folder;
    std::vector<DirEntry> listing;
    // A folder that cannot be listed is not an error: it just has no days.
    if (!ListDirectory(base, "20*", &listing))
        return 0;
    char separator = DayPathSeparator(base);
    for (const DirEntry& e : listing) {
        if (SearchCancelled())
            return 1;
        DayRecord day{};
        if (!e.isFolder || !ParseDayFolderName(e.name.c_str(), &day.year, &day.month, &day.day))
            continue;
        // A day whose path does not fit the record's field is skipped.
        if (!CopyPathField(day.path, sizeof(day.path), base + e.name + separator))
            continue;
        if (!callback)
            continue;
        callback(&day, user);
        if (IsStop(day.path))
            return 1;
    }
    return 0;
}

int CFileSearchRec::ExportSearchEvent(const char* folder, void*, AVFILE_SearchEventCallBack) {
    return FolderMissing(folder) ? 1 : 0;
}

int CFileSearchRec::CheckFolderTree(FolderWalkGuard* guard, const std::string& folder,
                                    const PasswordEntry* passwords, int passwordCount, int flag,
                                    TerminalInfo* terminal, AVIOName* ioName) {
    FolderWalkScope scope(guard, folder);
    if (!scope.Entered() || SearchCancelled())
        return 1;
    // 0 from CheckFolder ends the whole walk at once, at every level.
    int result = CheckFolder(folder.c_str(), passwords, passwordCount, flag, terminal, ioName, 1);
    if (result == 0)
        return 0;
    // Sub-folders are tried in this order: video, alarm, then "20*" day folders. The first 0 wins;
    // otherwise the last sub-folder's result is returned, or this folder's own when it has none.
    std::vector<std::string> subs;
    std::string video = SubFolder(folder, "video");
    std::string alarm = SubFolder(folder, "alarm");
    if (!video.empty())
        subs.push_back(video);
    if (!alarm.empty())
        subs.push_back(alarm);
    std::vector<DirEntry> days;
    if (ListDirectory(folder, "20*", &days)) {
        for (const DirEntry& e : days) {
            if (e.isFolder)
                subs.push_back(folder + e.name + '/');
        }
    }
    for (const std::string& sub : subs) {
        if (SearchCancelled())
            return 1;
        result = CheckFolderTree(guard, sub, passwords, passwordCount, flag, terminal, ioName);
        if (result == 0)
            return 0;
    }
    return result;
}

int CFileSearchRec::ExportCheckFolder(const char* folder, const PasswordEntry* passwords,
                                      int passwordCount, int flag, TerminalInfo* terminal,
                                      AVIOName* ioName) {
    if (FolderMissing(folder))
        return 1;
    FolderWalkGuard guard;
    return CheckFolderTree(&guard, folder, passwords, passwordCount, flag, terminal, ioName);
}
