#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "NewFile.h"

// One output file of an export: always a new file (an existing file, a recording among them,
// is never opened), written through a buffer under a temporary name and put under its name
// by Close only when every write went through. A failed write is remembered: later writes do
// nothing, and Close reports it and leaves nothing behind.
class COutputFile {
public:
    COutputFile() = default;
    ~COutputFile();
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    // Creates `stem` + `extension`, or when that name is taken `stem` + "_1" + `extension`,
    // "_2", ... (mode 0666 less the umask). False when no free name shorter than `pathSize`
    // bytes exists or the file cannot be made (a missing folder, no right to write).
    bool Create(const std::string& stem, const std::string& extension, size_t pathSize);

    void Write(std::string_view text);
    // Flushes, closes and puts the file under its name; false (and nothing left) when any
    // write, the flush or the close failed. A `partial` file (a stopped export) goes under
    // its name with "-partial" before the extension instead, which Path() then gives.
    bool Close(bool partial = false);
    // Drops the file: nothing is left.
    void Remove();

    bool IsOpen() const { return m_file.IsOpen(); }
    bool Failed() const { return m_failed; }
    // "<path>: No space left on device"; empty while nothing failed.
    const std::string& Error() const { return m_file.Error(); }
    // The name the file has once closed.
    const std::string& Path() const { return m_path; }

private:
    void Flush();

    static constexpr size_t kBufferBytes = 65536;
    CNewFile m_file;
    bool m_failed = false;
    std::string m_path;
    std::string m_buffer;
};
