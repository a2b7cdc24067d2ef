/*
 * Implements the generic search over a plug-in's recordings and leaves format decisions to
 * OpenFile, CheckFileName, GetFileChannels and GetFileTime. SearchFiles lists matching files and
 * makes one entry per channel. It groups entries recorded at the same moment, first to the second
 * and then within a few seconds, into a FileGroupRecord, and reports each group whose files open.
 * SearchDays reports day folders. CheckFolder walks day folders until a recording opens and yields
 * its recorder texts. Each loop stops early when SearchCancelled reports a cancel.
 */
#include "RecSearch.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "DirList.h"
#include "FolderWalkGuard.h"
#include "LogWriter.h"
#include "PathUtil.h"
#include "RecFile.h"
#include "SearchCancel.h"

namespace {

// Levels of the plug-in's log lines: detail lines stay below the default level.
constexpr int kLogDetail = 1;
constexpr int kLogInfo = 2;

// A zero year marks a time never filled in, and such a time matches nothing.
bool HasTime(const SYSTEMTIME& t) {
    return t.wYear != 0;
}

int SecondsOfDay(const SYSTEMTIME& t) {
    return t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
}

bool TwoDigits(const std::string& s, size_t at) {
    return s.size() >= at + 2 && s[at] >= '0' && s[at] <= '9' && s[at + 1] >= '0' &&
           s[at + 1] <= '9';
}

struct RecFileCloser {
    void operator()(CRecFile* file) const {
        if (file) {
            file->Close();
            delete file;
        }
    }
};
using RecFilePtr = std::unique_ptr<CRecFile, RecFileCloser>;

}  // namespace

// Accepts four digits, a dash, two digits, a dash and at least two digits. Anything after the
// day's two digits is ignored, so a trailing letter or a further dash and suffix still parses.
// Only ranges are checked: year 1970 to 2050, month 1 to 12 and day 1 to 31.
bool ParseDashedDayName(const char* name, int* year, int* month, int* day) {
    if (!name)
        return false;
    std::string text = name;
    size_t d1 = text.find('-');
    if (d1 == std::string::npos)
        return false;
    size_t d2 = text.find('-', d1 + 1);
    if (d2 == std::string::npos)
        return false;
    size_t d3 = text.find('-', d2 + 1);
    std::string p1 = text.substr(0, d1);
    std::string p2 = text.substr(d1 + 1, d2 - d1 - 1);
    std::string p3 = text.substr(d2 + 1, d3 == std::string::npos ? std::string::npos : d3 - d2 - 1);
    if (p1.size() != 4 || !TwoDigits(p1, 0) || !TwoDigits(p1, 2))
        return false;
    if (p2.size() != 2 || !TwoDigits(p2, 0))
        return false;
    if (!TwoDigits(p3, 0))
        return false;
    int y = std::atoi(p1.c_str());
    int m = std::atoi(p2.c_str());
    // The day comes from the first two characters only, because p3 may run on past them.
    int d = (p3[0] - '0') * 10 + (p3[1] - '0');
    if (y < 1970 || y > 2050 || m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    if (year)
        *year = y;
    if (month)
        *month = m;
    if (day)
        *day = d;
    return true;
}

bool SameMomentExact(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    if (!HasTime(a) || !HasTime(b))
        return false;
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

// The two times must fall on the same calendar day and less than 7 seconds apart. So 10:00:00
// matches 10:00:06 but not 10:00:07, and times on either side of midnight never match.
bool SameMomentNear(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    if (!HasTime(a) || !HasTime(b))
        return false;
    if (a.wYear != b.wYear || a.wMonth != b.wMonth || a.wDay != b.wDay)
        return false;
    return std::abs(SecondsOfDay(a) - SecondsOfDay(b)) < 7;
}

// Follows the folder's own style: any backslash in it means backslash paths.
char DayPathSeparator(const std::string& folder) {
    return folder.find('\\') != std::string::npos ? '\\' : '/';
}

std::string WithFinalSeparator(const std::string& folder) {
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\')
        return folder;
    return folder + '/';
}

CRecSearch::~CRecSearch() = default;

bool CRecSearch::CopyPathField(char* field, size_t fieldSize, const std::string& text) {
    // The field needs room for the terminator, so text as long as the field is refused. The field
    // is emptied so no stale path remains.
    if (text.size() >= fieldSize) {
        field[0] = '\0';
        CLogWriter::GetInstance()->Write(kLogInfo, "path too long for a record, skipped: %s",
                                         text.c_str());
        return false;
    }
    std::memcpy(field, text.c_str(), text.size() + 1);
    return true;
}

void CRecSearch::OnFileFound(RecFileEntry*) {}

// RecFilePtr closes and deletes the opened file on every return. If a failed open reports error 0,
// 1 is returned instead, so a failure never reads as success.
int CRecSearch::OpenForInfo(const char* path, int channel, const PasswordEntry* passwords,
                            int passwordCount, int flag, TerminalInfo* terminal, AVIOName* ioName) {
    int error = 1;
    RecFilePtr file(OpenFile(path, channel, passwords, passwordCount, flag, &error));
    if (!file)
        return error ? error : 1;
    file->GetTerminalInfo(terminal);
    file->GetIOName(ioName);
    return 0;
}

int CRecSearch::CheckFolder(const char* folder, const PasswordEntry* passwords, int passwordCount,
                            int flag, TerminalInfo* terminal, AVIOName* ioName, int) {
    if (!folder)
        return 1;
    // Each call gets a new guard, so the folders one check visited are walked again by the next.
    FolderWalkGuard guard;
    return CheckFolderIn(&guard, folder, passwords, passwordCount, flag, terminal, ioName);
}

int CRecSearch::CheckFolderIn(FolderWalkGuard* guard, const std::string& folder,
                              const PasswordEntry* passwords, int passwordCount, int flag,
                              TerminalInfo* terminal, AVIOName* ioName) {
    FolderWalkScope scope(guard, folder);
    // Leaving scope calls Leave on every return below, which keeps the depth count right.
    if (!scope.Entered() || SearchCancelled())
        return 1;
    std::vector<DirEntry> listing;
    if (!ListDirectory(folder, "*.*", &listing) || listing.empty())
        return 1;
    int result = 1;
    for (const DirEntry& e : listing) {
        if (SearchCancelled())
            return 1;
        if (e.isFolder) {
            // Only subfolders named like days are entered. The path built here assumes `folder`
            // already ends in a separator.
            if (!ParseDashedDayName(e.name.c_str(), nullptr, nullptr, nullptr))
                continue;
            std::string sub = folder + e.name + DayPathSeparator(folder);
            result = CheckFolderIn(guard, sub, passwords, passwordCount, flag, terminal, ioName);
            // 0 (opened) and 2 (password needed) end the whole walk. Any other result lets the
            // walk go on with the next entry.
            if (result == 0 || result == 2)
                return result;
            continue;
        }
        std::string path = folder + e.name;
        if (!CheckFileName(path.c_str()))
            continue;
        std::vector<int> channels;
        GetFileChannels(path.c_str(), &channels);
        // A file that reports no channel is tried as channel 0.
        int channel = channels.empty() ? 0 : channels.front();
        int r =
            OpenForInfo(path.c_str(), channel, passwords, passwordCount, flag, terminal, ioName);
        if (r == 0)
            return 0;
        result = r;
    }
    return result;
}

void CRecSearch::ScanFolder(const char* folder, const char* patternPath,
                            std::vector<RecFileEntry>* entries) {
    if (!folder || !patternPath || !entries || SearchCancelled())
        return;
    std::string pattern = patternPath;
    std::vector<DirEntry> listing;
    // Lists in the pattern's folder but builds paths from `folder`, so the pattern must begin with
    // `folder`, as SearchFiles builds it.
    if (!ListDirectory(PathFolder(pattern), PathFileName(pattern), &listing))
        return;
    int accepted = 0;
    for (const DirEntry& e : listing) {
        if (SearchCancelled())
            return;
        if (e.isFolder)
            continue;
        std::string path = std::string(folder) + e.name;
        if (!CheckFileName(path.c_str()))
            continue;
        RecFileEntry entry{};
        if (!CopyPathField(entry.path, sizeof(entry.path), path))
            continue;
        // OnFileFound may change the entry before its time and channels are read from entry.path.
        OnFileFound(&entry);
        if (!GetFileTime(entry.path, &entry.time))
            entry.time = SYSTEMTIME{};
        std::vector<int> channels;
        GetFileChannels(entry.path, &channels);
        // Each channel adds a copy of the entry that differs only in its channel. A file with no
        // channels adds none.
        for (int channel : channels) {
            entry.channel = channel;
            entries->push_back(entry);
        }
        CLogWriter::GetInstance()->Write(kLogDetail, "%d", ++accepted);
    }
}

void CRecSearch::MergeChannels(const RecFileEntry& first, int exact,
                               std::vector<RecFileEntry>* entries,
                               std::vector<RecFileEntry>* group) {
    // Each candidate is compared with `first`, not with entries already taken. A channel already
    // in the group is skipped, so a group holds each channel at most once. erase returns the next
    // element, so the scan keeps its order.
    for (auto it = entries->begin(); it != entries->end() && group->size() < MaxGroupEntries();) {
        bool same = IsSameMoment(first.time, it->time, exact);
        bool present = false;
        for (const RecFileEntry& g : *group)
            present = present || g.channel == it->channel;
        if (same && !present) {
            group->push_back(*it);
            it = entries->erase(it);
        } else {
            ++it;
        }
    }
}

bool CRecSearch::IsSameMoment(const SYSTEMTIME& a, const SYSTEMTIME& b, int exact) const {
    return exact ? SameMomentExact(a, b) : SameMomentNear(a, b);
}

size_t CRecSearch::MaxGroupEntries() const {
    return SIZE_MAX;
}

bool CRecSearch::BuildGroupRecord(const std::vector<RecFileEntry>& group, FileGroupRecord* record) {
    std::memset(record, 0, sizeof(*record));
    if (group.empty())
        return false;
    record->start = group.front().time;
    // Walking channels in ascending order sorts the record by channel and takes at most one entry
    // per channel. Entries with channels outside 0 to AV_MAX_GROUP_FILES - 1 are dropped, which
    // also bounds count.
    for (int channel = 0; channel < AV_MAX_GROUP_FILES; ++channel) {
        for (const RecFileEntry& e : group) {
            if (e.channel != channel)
                continue;
            std::memcpy(record->paths[record->count], e.path, sizeof(e.path));
            record->channels[record->count] = channel;
            ++record->count;
            break;
        }
    }
    return record->count > 0;
}

int CRecSearch::ProbeGroup(FileGroupRecord* group) {
    if (!group || group->count <= 0 || SearchCancelled())
        return 0;
    int count = group->count < AV_MAX_GROUP_FILES ? group->count : AV_MAX_GROUP_FILES;
    int kept = 0;
    bool taken = false;
    PlayInfo chosen{};
    AVIOName chosenNames{};
    int chosenSlot = -1;
    for (int i = 0; i < count; ++i) {
        // Forces a terminator in case a path fills its whole field.
        group->paths[i][AV_PATH_SIZE - 1] = '\0';
        int error = 1;
        RecFilePtr file(OpenFile(group->paths[i], group->channels[i], nullptr, 0, 0, &error));
        if (!file) {
            CLogWriter::GetInstance()->Write(kLogInfo, "ProbeGroup: cannot open %s (%d)",
                                             group->paths[i], error);
            continue;
        }
        // Moves the files that open toward the front in their original order, writing over the
        // slots that failed.
        if (kept != i) {
            std::memcpy(group->paths[kept], group->paths[i], AV_PATH_SIZE);
            group->channels[kept] = group->channels[i];
        }
        if (!taken) {
            // The first file that knows its duration describes the group; failing that,
            // the last file that opens.
            file->GetFileInfo(&chosen);
            file->GetIOName(&chosenNames);
            chosenSlot = kept;
            taken = chosen.durationMs != 0;
        }
        ++kept;
    }
    if (kept == 0)
        return 0;
    // Clears the slots after the kept files so no path of a dropped file remains.
    for (int i = kept; i < AV_MAX_GROUP_FILES; ++i) {
        std::memset(group->paths[i], 0, AV_PATH_SIZE);
        group->channels[i] = 0;
    }
    group->count = kept;
    group->ioName = chosenNames;
    const char* path = group->paths[chosenSlot];
    // The start comes from the chosen file's info, then from its file time, and otherwise stays
    // zero.
    if (chosen.start.wYear != 0) {
        group->start = chosen.start;
    } else if (!GetFileTime(path, &group->start)) {
        group->start = SYSTEMTIME{};
    }
    group->durationMs = chosen.durationMs;
    // Without event flags in the file info, IsEventFile on the chosen path decides, and a match
    // gives flag 1.
    group->eventFlag = chosen.eventFlags ? chosen.eventFlags : (IsEventFile(path) ? 1 : 0);
    return 1;
}

int CRecSearch::SearchFiles(const char* folder, const char* pattern, void* user,
                            AVFILE_SearchFileCallBack callback) {
    if (!folder || !pattern)
        return 0;
    std::vector<RecFileEntry> entries;
    ScanFolder(folder, (std::string(folder) + pattern).c_str(), &entries);
    // One record serves every group; BuildGroupRecord zeroes it before each use.
    auto record = std::make_unique<FileGroupRecord>();
    while (!entries.empty() && !SearchCancelled()) {
        RecFileEntry first = entries.front();
        entries.erase(entries.begin());
        std::vector<RecFileEntry> group{first};
        MergeChannels(first, 1, &entries, &group);
        // A group with fewer than four entries after the exact pass also takes entries within a
        // few seconds of the first. For example, with channels 0 and 1 at 10:00:00 and channel 2
        // at 10:00:03, the exact pass takes channel 1 and the near pass takes channel 2.
        if (group.size() < 4)
            MergeChannels(first, 0, &entries, &group);
        if (!BuildGroupRecord(group, record.get()))
            continue;
        if (ProbeGroup(record.get()) && callback)
            callback(record.get(), user);
    }
    return 0;
}

int CRecSearch::SearchDays(const char* folder, void* user, AVFILE_SearchDayCallBack callback) {
    if (!folder)
        return 0;
    std::string base = folder;
    std::vector<DirEntry> listing;
    // The pattern only narrows the listing; ParseDashedDayName below does the real check.
    if (!ListDirectory(base, "*-*-*", &listing))
        return 0;
    char separator = DayPathSeparator(base);
    for (const DirEntry& e : listing) {
        if (SearchCancelled())
            return 0;
        DayRecord day{};
        if (!e.isFolder || !ParseDashedDayName(e.name.c_str(), &day.year, &day.month, &day.day))
            continue;
        // The reported day path ends in a separator, matching how CheckFolderIn builds subfolder
        // paths.
        if (!CopyPathField(day.path, sizeof(day.path), base + e.name + separator))
            continue;
        if (callback)
            callback(&day, user);
    }
    return 0;
}

int CRecSearch::ExportCheckFolder(const char* folder, const PasswordEntry* passwords,
                                  int passwordCount, int flag, TerminalInfo* terminal,
                                  AVIOName* ioName) {
    // CheckFolder does not read its trailing argument.
    return CheckFolder(folder, passwords, passwordCount, flag, terminal, ioName, 1);
}

int CRecSearch::ExportSearchDay(const char* folder, void* user, AVFILE_SearchDayCallBack callback) {
    return SearchDays(folder, user, callback);
}

int CRecSearch::ExportSearchFile(const char* folder, void* user,
                                 AVFILE_SearchFileCallBack callback) {
    return SearchFiles(folder, GetFilePattern(), user, callback);
}

// No events are searched: no callback is made and 0 is returned.
int CRecSearch::ExportSearchEvent(const char*, void*, AVFILE_SearchEventCallBack) {
    return 0;
}
