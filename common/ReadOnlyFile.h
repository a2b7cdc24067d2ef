#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A recording opened for reading only: readers of source recordings never get a descriptor
// that could write. Reads are positional and checked against the real file size.
class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile() { Close(); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;

    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    const std::string& Path() const { return m_path; }

    // The size now (a recording may still be growing while it is read).
    int64_t Size() const;
    // Reads up to `size` bytes at `offset`; returns the count read (0 at or past the end),
    // -1 on an error.
    int64_t ReadAt(int64_t offset, void* buffer, size_t size) const;
    // True only when exactly `size` bytes were read.
    bool ReadExactAt(int64_t offset, void* buffer, size_t size) const;

private:
    int m_fd = -1;
    std::string m_path;
};
