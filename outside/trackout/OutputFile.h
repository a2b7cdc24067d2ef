#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One output file of an export: always a new file (created exclusively, so an existing file,
// a recording among them, is never opened), written through a buffer. A failed write is
// remembered: later writes do nothing and Close reports it.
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
    // Flushes and closes; false when any write, the flush or the close failed.
    bool Close();
    // Closes and deletes the file (one nothing was written to).
    void Remove();

    bool IsOpen() const { return m_fd >= 0; }
    bool Failed() const { return m_failed; }
    const std::string& Path() const { return m_path; }

private:
    void Flush();

    static constexpr size_t kBufferBytes = 65536;
    int m_fd = -1;
    bool m_failed = false;
    std::string m_path;
    std::string m_buffer;
};
