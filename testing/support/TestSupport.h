#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with everything in it when
// the object goes away. path() ends with '/'.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + name; }

    // Removes the folder when the process exits normally, for a folder a test program keeps
    // for its whole run in an object it never destroys.
    void RemoveAtExit() const;

private:
    std::string m_path;
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& data);
bool WriteFileText(const std::string& path, const std::string& text);
std::string ReadFileText(const std::string& path);
// The names of a folder's entries, hidden ones included, sorted (empty when it cannot be
// listed).
std::vector<std::string> NamesIn(const std::string& folder);
// A 64-bit FNV-1a digest of a file's bytes (0 when it cannot be read); for "unchanged" checks.
uint64_t FileDigest(const std::string& path);
// The build tree's bin/ folder (from KORVANE_BIN_DIR), with a trailing '/'.
std::string BinDir();
// The source tree's root (from KORVANE_SOURCE_DIR), with a trailing '/'.
std::string SourceDir();
// A name gtest accepts for a parameterised case described in free text ("cut in the
// index"): every character but an ASCII letter or digit becomes '_'.
std::string CaseName(const std::string& text);

}  // namespace testsupport
