#pragma once

#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>

// Creates `stem` + `ext`, or when that exists `stem` + "_1" + `ext`, "_2" and so on: never
// over an existing file. Returns the open file (null with errno's text in `error`).
FILE* CreateFreshFile(const std::string& stem, const std::string& ext, std::string* path,
                      std::string* error);

// Gives the finished file at `path`, which holds less than was asked (a cancelled export),
// the first free name of "<stem>-partial<ext>", "<stem>-partial_1<ext>", ... in its folder,
// never over a file. Returns the new path (empty, with errno's text in `error`, when it
// cannot be renamed: the file then stays where it is).
std::string RenameAsPartial(const std::string& path, std::string* error);
// Renames `path` to the first free name of `stem` + `ext`, `stem` + "_1" + `ext`, ..., never
// over a file. Returns the new path (empty, with errno's text in `error`, when it cannot be
// renamed: the file then stays where it is).
std::string RenameToFreeName(const std::string& path, const std::string& stem,
                             const std::string& ext, std::string* error);

// The local date and time of `t` as "%04d%02d%02d-%02d%02d%02d".
std::string LocalStamp(time_t t);

// The program's log "./logfile-<local time>.txt", opened on first use; every line carries
// the local time in front and is flushed. Used by the UI thread and the export thread.
class CDiskLog {
public:
    static CDiskLog& Instance();

    // Writes "[stamp] " + text (text cut to 4,077 bytes). False when the log cannot be
    // opened or written; the failure goes once to the failure sink, and a log file that
    // took no line before it is removed.
    bool Write(const std::string& text);
    std::string Path();
    void SetFailureSink(std::function<void(const std::string&)> sink);
    // Tests: the clock, and forgetting the open file so that the next line opens a new one.
    void SetClock(std::function<time_t()> clock);
    void Restart();

private:
    std::mutex m_lock;
    FILE* m_file = nullptr;
    std::string m_path;
    bool m_failed = false;
    bool m_written = false;  // a line reached the open file
    std::function<void(const std::string&)> m_failureSink;
    std::function<time_t()> m_clock;
};

void WriteLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The disk description file "./diskdetail-<local time>.txt" of one DETAIL command: opened
// before the description is asked for, written through WriteDiskDetail, closed after it. It
// is written under a temporary name and appears under its name only when the close found
// every write whole; after a failure nothing of it is left.
class CDetailFile {
public:
    // `path`: the name the file is to have ("<path>: <why>" in `error` when it cannot be
    // made).
    static bool Open(time_t now, std::string* path, std::string* error);
    // Closes the file it opened and puts it under the first free name (into `path`); false,
    // and nothing left, when a write, the close or the rename failed (errno's text in
    // `error`).
    static bool Close(std::string* path, std::string* error);
};

// The description callback handed to the disk library.
void WriteDiskDetail(const char* format, ...) __attribute__((format(printf, 1, 2)));
