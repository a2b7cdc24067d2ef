#pragma once

#include <string>
#include <vector>

#include "AVFileApi.h"
#include "AVFileRecords.h"

class CRecFile;
class FolderWalkGuard;

// One channel of one recording file found by a folder scan.
#pragma pack(push, 1)
struct RecFileEntry {
    char path[AV_PATH_SIZE];
    SYSTEMTIME time;  // from the file name; all zero when the name gives none
    int32_t channel;
};
#pragma pack(pop)
static_assert(sizeof(RecFileEntry) == 280);

// The search object of a plug-in: walks folders, turns file names into dated entries,
// groups the channel files of one recording moment and probes each group by opening it.
// A plug-in subclasses it with the operations that know its format.
class CRecSearch {
public:
    CRecSearch() = default;
    virtual ~CRecSearch();
    CRecSearch(const CRecSearch&) = delete;
    CRecSearch& operator=(const CRecSearch&) = delete;

    // 0 when a recording of the plug-in opens in the folder or one of its day folders (its
    // recorder texts copied out), else 1 or the last open error. `folder` ends with a
    // separator.
    virtual int CheckFolder(const char* folder, const PasswordEntry* passwords, int passwordCount,
                            int flag, TerminalInfo* terminal, AVIOName* ioName, int topLevel);
    // A new, opened recording object, or null with *error set.
    virtual CRecFile* OpenFile(const char* path, int channel, const PasswordEntry* passwords,
                               int passwordCount, int flag, int* error) = 0;
    // The file-name part of `path` when the plug-in reads such files, else null.
    virtual const char* CheckFileName(const char* path) = 0;
    virtual void OnFileFound(RecFileEntry* entry);
    virtual void GetFileChannels(const char* path, std::vector<int>* channels) = 0;
    virtual int IsEventFile(const char* path) = 0;
    // 1 when the file name gave a time.
    virtual int GetFileTime(const char* path, SYSTEMTIME* time) = 0;
    virtual int GetFileChannel(const char* path, int* channel) = 0;
    // 1 when at least one file of the group opens; unreadable files are dropped from the
    // record and start, duration, event flag and IO names are filled in.
    virtual int ProbeGroup(FileGroupRecord* group);
    virtual void ScanFolder(const char* folder, const char* patternPath,
                            std::vector<RecFileEntry>* entries);
    // Moves the entries of the same moment as `first` whose channel the group lacks from
    // `entries` to the end of `group`.
    virtual void MergeChannels(const RecFileEntry& first, int exact,
                               std::vector<RecFileEntry>* entries,
                               std::vector<RecFileEntry>* group);
    // Whether two entries' times make one moment for MergeChannels, by the exact test or the
    // near one: SameMomentExact and SameMomentNear unless a plug-in groups otherwise.
    virtual bool IsSameMoment(const SYSTEMTIME& a, const SYSTEMTIME& b, int exact) const;
    // The most entries MergeChannels gathers into one group; no limit unless a plug-in sets one.
    virtual size_t MaxGroupEntries() const;

    // The exports' work. The defaults serve plug-ins whose exports follow the common
    // pattern; a plug-in whose searches differ overrides them.
    virtual int ExportCheckFolder(const char* folder, const PasswordEntry* passwords,
                                  int passwordCount, int flag, TerminalInfo* terminal,
                                  AVIOName* ioName);
    virtual int ExportSearchDay(const char* folder, void* user, AVFILE_SearchDayCallBack callback);
    virtual int ExportSearchFile(const char* folder, void* user,
                                 AVFILE_SearchFileCallBack callback);
    virtual int ExportSearchEvent(const char* folder, void* user,
                                  AVFILE_SearchEventCallBack callback);
    // The listing pattern of the default file search.
    virtual const char* GetFilePattern() const { return "*.*"; }

    int OpenForInfo(const char* path, int channel, const PasswordEntry* passwords,
                    int passwordCount, int flag, TerminalInfo* terminal, AVIOName* ioName);
    int SearchFiles(const char* folder, const char* pattern, void* user,
                    AVFILE_SearchFileCallBack callback);
    int SearchDays(const char* folder, void* user, AVFILE_SearchDayCallBack callback);

protected:
    // Builds a zeroed group record from entries (channels 0 to 15 in ascending order, the
    // first entry of each channel); false when no entry fits.
    static bool BuildGroupRecord(const std::vector<RecFileEntry>& group, FileGroupRecord* record);
    // Copies `text` into a fixed record field; false (field left empty) when it does not fit.
    static bool CopyPathField(char* field, size_t fieldSize, const std::string& text);

private:
    int CheckFolderIn(FolderWalkGuard* guard, const std::string& folder,
                      const PasswordEntry* passwords, int passwordCount, int flag,
                      TerminalInfo* terminal, AVIOName* ioName);
};

// "YYYY-MM-DD..." day folder names: at least three '-' separated parts, a 4-digit year
// (1970 to 2050), a 2-digit month and a part starting with two day digits.
bool ParseDashedDayName(const char* name, int* year, int* month, int* day);
// Same date and time to the second. Entries without a time never match.
bool SameMomentExact(const SYSTEMTIME& a, const SYSTEMTIME& b);
// Same date and times of day less than 7 seconds apart. Entries without a time never match.
bool SameMomentNear(const SYSTEMTIME& a, const SYSTEMTIME& b);
// The separator a day path ends with: '\' when the folder already holds one, else '/'.
char DayPathSeparator(const std::string& folder);
// The folder with a final separator.
std::string WithFinalSeparator(const std::string& folder);
