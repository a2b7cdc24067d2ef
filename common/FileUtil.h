#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SystemTime.h"

// True when the path (file or folder) exists.
bool FileExists(const std::string& path);
// True when the path exists and, with a nonzero mask, has one of the attribute bits
// (16: folder, 32: regular file).
bool PathExists(const std::string& path, uint32_t attributeMask);
constexpr uint32_t kAttrFolder = 16;
constexpr uint32_t kAttrFile = 32;
bool FolderExists(const std::string& path);
// Creates the folder and every missing parent; true when the folder exists at the end.
bool CreateFolderPath(const std::string& path);
// Deletes a folder with everything below it (links are removed, never followed).
bool DeleteFolderTree(const std::string& folder);
// Copies every file and sub-folder of `source` into `destination`, replacing files; links are
// skipped. False when anything could not be copied (what could, is).
bool CopyFolderTree(const std::string& destination, const std::string& source);
bool CreateEmptyFile(const std::string& path);
bool CreateSizedFile(const std::string& path, int64_t size);
// Size of a file; 0 when it cannot be read. Never creates the file.
int64_t GetFileSizeByName(const std::string& path);
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* data);
// Writes through a temporary file and a rename, so readers never see half a file.
bool WriteWholeFile(const std::string& path, const void* data, size_t size);
// Creates a new empty file in `folder` (with its trailing '/'; empty: the current folder)
// under a short name of its own, `prefix` followed by the process id and a counter, with the
// ordinary permissions of a new file (0666 less the umask). Its descriptor (and *path), or -1
// with errno set.
int CreateTemporaryFile(const std::string& folder, const char* prefix, std::string* path);
// Result of ReplaceRegularFile.
enum class FileReplace { kWritten, kOpenFailed, kWriteFailed };
// Makes `path` a regular file holding exactly the bytes, through a temporary file in the same
// folder that replaces it only when complete: a failed write leaves whatever was there as it
// was. A path that names anything but a regular file (a folder, a device, a FIFO), a file that
// may not be written, or a folder where no file can be made is refused (kOpenFailed) without
// being touched. A replaced file keeps its permissions.
FileReplace ReplaceRegularFile(const std::string& path, const void* data, size_t size);
// Last modification time as local time.
bool GetFileLocalTime(const std::string& path, SYSTEMTIME* out);

// One file of a folder listing, with its local modification time in the 16-bit MS-DOS
// forms used for ordering.
struct FileEntry {
    std::string path;
    int64_t size = 0;
    uint16_t dosDate = 0;
    uint16_t dosTime = 0;
    int64_t mtime = 0;  // seconds since 1970
};
// Lists the files (not folders) of `folder` oldest first; equal stamps keep listing order.
// -1 when the folder cannot be listed, else the number of entries added.
int ListFilesOldestFirst(const std::string& folder, std::vector<FileEntry>* entries,
                         int64_t* totalSize);
