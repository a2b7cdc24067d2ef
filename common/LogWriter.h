#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "SystemTime.h"

// Deletes the oldest log files of `folder` (trailing '/') until their total is below
// `quotaMegabytes`. Only names that look like our log files are considered, and a file that
// a writer still holds open is skipped. With `noTimeLimit` 0 deleting stops after 3000 ms.
void TrimLogFolder(const std::string& folder, int quotaMegabytes, int noTimeLimit);
// True for a file name of the form written by CLogWriter.
bool IsLogFileName(const std::string& name);

// The library's log writer: appends time-stamped lines to a file of its own in the log
// folder beside the executable ("Log/"; the per-user state folder when that is not
// writable), named "<exe>----<module>----<opened>----<named>----<process id>.log" so that no
// two processes share a file, drops lines below the configured level, starts a new file past 1 MiB
// and keeps the folder under its quota. "LOG.INI" beside the executable (section "LOG", keys
// "LEVEL" and "SIZE") is read again once a minute.
class CLogWriter {
public:
    static constexpr int kBufferSize = 10240;
    static constexpr int64_t kRollOverSize = 1048576;

    // The library's writer, created on first use.
    static CLogWriter* GetInstance();
    static void ReleaseInstance();

    // A writer with the given settings file and log folder (trailing '/'); GetInstance uses
    // "LOG.INI" and "Log/" beside the executable.
    CLogWriter(const std::string& settingsPath, const std::string& logFolder);
    ~CLogWriter();
    CLogWriter(const CLogWriter&) = delete;
    CLogWriter& operator=(const CLogWriter&) = delete;

    void SetModuleName(const char* name);
    // Log folder = executable folder + subFolder + '/'.
    void SetLogFolder(const char* subFolder, const char* moduleName, int trimOnOpen);
    void SetLevel(int level);
    void SetSize(int megabytes);
    int GetLevel() const { return m_level.load(); }
    int GetSize() const { return m_quota.load(); }

    void Write(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void WriteText(int level, const char* text);
    void WriteHex(int level, const void* data, int size, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    void CloseFile();

    // The file currently open, empty when none.
    std::string CurrentFileName() const;
    // Replaces the tick source used for the settings refresh (tests).
    void SetTickSource(uint32_t (*source)()) { m_tickSource = source; }

private:
    void RefreshSettings();
    void ReadSettings();
    bool OpenFile();
    void WriteLine(const char* text);
    std::string BuildFileName(const SYSTEMTIME& opened, const SYSTEMTIME& named) const;

    std::string m_settingsPath;
    std::string m_logFolder;
    std::string m_moduleName = "unknow";
    std::string m_fileName;
    std::atomic<int> m_quota{5};
    std::atomic<int> m_level{2};
    std::atomic<uint32_t> m_settingsTick{0};
    std::atomic<int> m_trimOnOpen{1};
    uint32_t (*m_tickSource)() = nullptr;
    SYSTEMTIME m_openTime{};
    SYSTEMTIME m_nameTime{};
    FILE* m_file = nullptr;
    mutable std::mutex m_lock;
    char m_line[kBufferSize + 3];
    char m_text[kBufferSize];
};

// Shorthand for the library's writer.
#define KLOG(level, ...) CLogWriter::GetInstance()->Write((level), __VA_ARGS__)
