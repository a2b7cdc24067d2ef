#include "LogWriter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>

#include "DirList.h"
#include "FileUtil.h"
#include "IniFile.h"
#include "PathUtil.h"
#include "TextUtil.h"

namespace {

// A plain pointer, not a static smart pointer: a library's unload hook may release the writer
// after the static destructors of its module have already run at process exit, and a
// destroyed static would then be freed a second time.
CLogWriter* g_instance = nullptr;
std::mutex g_instanceLock;

int ClampQuota(int megabytes) {
    return (megabytes < 6 || megabytes > 1024) ? 5 : megabytes;
}

// The folder for the library's logs: "Log/" beside the executable when it can be written,
// else the per-user state folder (an installed program's folder is not writable).
std::string DefaultLogFolder() {
    std::string beside = GetExeFolder() + "Log/";
    if (CreateFolderPath(beside) && access(beside.c_str(), W_OK) == 0)
        return beside;
    return XdgStateFolder() + "Log/";
}

}  // namespace

bool IsLogFileName(const std::string& name) {
    // <exe>----<module>----YYYY-MM-DD hh-mm-ss----YYYY-MM-DD hh-mm-ss----<pid>.log, or the
    // same without the process id (the files of earlier versions).
    static const char kStamp[] =
        "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]-[0-9][0-9]-[0-9][0-9]";
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".log") != 0)
        return false;
    std::string stem = name.substr(0, name.size() - 4);
    const size_t last = stem.rfind("----");
    if (last != std::string::npos && last + 4 < stem.size() &&
        stem.find_first_not_of("0123456789", last + 4) == std::string::npos)
        stem.erase(last);
    std::string pattern = std::string("*----*----") + kStamp + "----" + kStamp;
    return WildcardMatch(pattern, stem);
}

void TrimLogFolder(const std::string& folder, int quotaMegabytes, int noTimeLimit) {
    const int64_t quota = static_cast<int64_t>(quotaMegabytes) * 1048576;
    std::vector<FileEntry> entries;
    int64_t total = 0;
    if (ListFilesOldestFirst(folder, &entries, &total) < 0)
        return;
    // Only our own log files count: nothing else that lives in the folder is touched.
    total = 0;
    entries.erase(
        std::remove_if(entries.begin(), entries.end(),
                       [](const FileEntry& e) { return !IsLogFileName(PathFileName(e.path)); }),
        entries.end());
    for (const auto& e : entries)
        total += e.size;
    if (total < quota)
        return;
    const uint32_t started = GetTickCount32();
    for (const auto& e : entries) {
        // A writer holds a shared lock on its open file; such a file is skipped.
        int fd = open(e.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
                if (unlink(e.path.c_str()) == 0)
                    total -= e.size;
            }
            close(fd);
        }
        if (total < quota)
            break;
        if (!noTimeLimit && IsTickElapsed(&started, 3000))
            break;
    }
}

CLogWriter* CLogWriter::GetInstance() {
    std::lock_guard<std::mutex> g(g_instanceLock);
    if (!g_instance)
        g_instance = new CLogWriter(GetExeFolder() + "LOG.INI", DefaultLogFolder());
    return g_instance;
}

void CLogWriter::ReleaseInstance() {
    std::lock_guard<std::mutex> g(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

CLogWriter::CLogWriter(const std::string& settingsPath, const std::string& logFolder)
    : m_settingsPath(settingsPath), m_logFolder(logFolder) {
    if (!m_logFolder.empty() && m_logFolder.back() != '/')
        m_logFolder += '/';
    std::memset(m_line, 0, sizeof m_line);
    std::memset(m_text, 0, sizeof m_text);
    GetLocalTimeNow(&m_openTime);
    m_nameTime = m_openTime;
    ReadSettings();
}

CLogWriter::~CLogWriter() {
    CloseFile();
}

void CLogWriter::SetModuleName(const char* name) {
    std::lock_guard<std::mutex> g(m_lock);
    m_moduleName = name ? std::string(name).substr(0, 259) : std::string();
}

void CLogWriter::SetLogFolder(const char* subFolder, const char* moduleName, int trimOnOpen) {
    std::lock_guard<std::mutex> g(m_lock);
    m_logFolder = GetExeFolder() + (subFolder ? subFolder : "") + "/";
    m_moduleName = moduleName ? moduleName : "";
    m_trimOnOpen = trimOnOpen;
}

void CLogWriter::SetLevel(int level) {
    m_level = level;
}
void CLogWriter::SetSize(int megabytes) {
    m_quota = ClampQuota(megabytes);
}

void CLogWriter::ReadSettings() {
    // The settings file may also sit with the other read-only data of an installation.
    std::string path = m_settingsPath;
    if (!FileExists(path) && PathFileName(path) == "LOG.INI" && PathFolder(path) == GetExeFolder())
        path = FindDataFile("LOG.INI");
    IniFile ini(path);
    m_level = ini.GetInt("LOG", "LEVEL", 2);
    m_quota = ClampQuota(ini.GetInt("LOG", "SIZE", 5));
    m_settingsTick = m_tickSource ? m_tickSource() : GetTickCount32();
}

void CLogWriter::RefreshSettings() {
    uint32_t now = m_tickSource ? m_tickSource() : GetTickCount32();
    if (now - m_settingsTick.load() >= 60000)
        ReadSettings();
}

std::string CLogWriter::BuildFileName(const SYSTEMTIME& o, const SYSTEMTIME& n) const {
    // The process id ends the name: programs started in the same second (on two displays)
    // write files of their own, and an operator can tell which process wrote which.
    char name[640];
    std::snprintf(
        name, sizeof name,
        "%s%s----%s----%4d-%02d-%02d %02d-%02d-%02d----%4d-%02d-%02d %02d-%02d-%02d----%ld.log",
        m_logFolder.c_str(), GetExeBaseName().c_str(), m_moduleName.c_str(), o.wYear, o.wMonth,
        o.wDay, o.wHour, o.wMinute, o.wSecond, n.wYear, n.wMonth, n.wDay, n.wHour, n.wMinute,
        n.wSecond, static_cast<long>(getpid()));
    return name;
}

bool CLogWriter::OpenFile() {
    if (m_trimOnOpen)
        TrimLogFolder(m_logFolder, m_quota, 0);
    GetLocalTimeNow(&m_openTime);
    GetLocalTimeNow(&m_nameTime);
    std::string name = BuildFileName(m_openTime, m_nameTime);
    // A file of this name that is already full (a roll-over within the same second) is not
    // appended to: the naming stamp moves on until the name is free or has room.
    for (int i = 0; i < 100 && GetFileSizeByName(name) > kRollOverSize; ++i) {
        SystemTimeAddSeconds(&m_nameTime, m_nameTime, 1);
        name = BuildFileName(m_openTime, m_nameTime);
    }
    CreateFolderPath(m_logFolder);
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    flock(fd, LOCK_SH | LOCK_NB);  // tells a trimming writer that this file is in use
    m_file = fdopen(fd, "a+");
    if (!m_file) {
        close(fd);
        return false;
    }
    m_fileName = name;
    return true;
}

void CLogWriter::CloseFile() {
    std::lock_guard<std::mutex> g(m_lock);
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_fileName.clear();
}

std::string CLogWriter::CurrentFileName() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_fileName;
}

void CLogWriter::WriteLine(const char* text) {
    if (!m_file && !OpenFile())
        return;
    struct stat st {};
    if (fstat(fileno(m_file), &st) == 0 && st.st_size > kRollOverSize) {
        std::fclose(m_file);
        m_file = nullptr;
        m_fileName.clear();
        if (!OpenFile())
            return;
    }
    SYSTEMTIME now;
    GetLocalTimeNow(&now);
    int n = std::snprintf(m_line, kBufferSize, "%04d-%02d-%02d   %02d:%02d:%02d   %s", now.wYear,
                          now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, text);
    if (n < 0)
        return;
    size_t len = std::min<size_t>(static_cast<size_t>(n), kBufferSize - 1);
    // A cut line still ends with its line end.
    m_line[len++] = '\r';
    m_line[len++] = '\n';
    std::fwrite(m_line, 1, len, m_file);
    std::fflush(m_file);
}

void CLogWriter::Write(int level, const char* format, ...) {
    RefreshSettings();
    if (level < m_level || !format)
        return;
    std::lock_guard<std::mutex> g(m_lock);
    va_list args;
    va_start(args, format);
    std::vsnprintf(m_text, kBufferSize, format, args);
    va_end(args);
    WriteLine(m_text);
}

void CLogWriter::WriteText(int level, const char* text) {
    RefreshSettings();
    if (level < m_level || !text)
        return;
    std::lock_guard<std::mutex> g(m_lock);
    WriteLine(text);
}

void CLogWriter::WriteHex(int level, const void* data, int size, const char* format, ...) {
    RefreshSettings();
    if (level < m_level)
        return;
    std::lock_guard<std::mutex> g(m_lock);
    size_t used = 0;
    m_text[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(m_text, 10236, format, args);
        va_end(args);
        used = n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), 10235);
        m_text[used++] = ' ';
        m_text[used++] = ' ';
        m_text[used] = '\0';
    }
    int room = 10176 - static_cast<int>(used);
    if (room > 2 && data && size > 0)
        HexToText(m_text + used, room, data, size);
    WriteLine(m_text);
}
