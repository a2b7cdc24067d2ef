/*
 * Keeps one new output file. Create finds a free name through CNewFile and opens it, and Write
 * gathers text in a buffer that goes to the file once it holds kBufferBytes. Close flushes, then
 * commits the file or discards it. A failed write sets m_failed: after that, Write drops its text
 * and Close discards the file. Remove and the destructor drop whatever is still open.
 */
#include "OutputFile.h"

#include "LogWriter.h"

namespace {
// Names tried before giving up: a folder holding this many exports of one recording is not
// a folder anyone means to fill further.
constexpr int kMaxSuffix = 100000;
}  // namespace

COutputFile::~COutputFile() {
    // An object destroyed without Close drops its file and any buffered text.
    Remove();
}

bool COutputFile::Create(const std::string& stem, const std::string& extension, size_t pathSize) {
    // Create may be called again: the earlier file and its buffer are dropped and the failure flag
    // is reset first.
    Remove();
    m_failed = false;
    const std::string path = CNewFile::FreeName(stem, extension, pathSize, kMaxSuffix);
    if (path.empty()) {
        KLOG(2, "GPS export: no free output name of %s fits in %d bytes", stem.c_str(),
             static_cast<int>(pathSize));
        return false;
    }
    if (!m_file.Create(path)) {
        KLOG(2, "GPS export: cannot create %s", m_file.Error().c_str());
        return false;
    }
    m_path = path;
    m_buffer.reserve(kBufferBytes);
    return true;
}

void COutputFile::Write(std::string_view text) {
    if (!m_file.IsOpen() || m_failed)
        return;
    m_buffer.append(text);
    // The buffer can pass kBufferBytes by up to one write: a 70000-byte text is appended whole and
    // written in a single Flush.
    if (m_buffer.size() >= kBufferBytes)
        Flush();
}

void COutputFile::Flush() {
    if (!m_failed && !m_buffer.empty() && !m_file.Write(m_buffer.data(), m_buffer.size())) {
        KLOG(2, "GPS export: writing failed: %s", m_file.Error().c_str());
        m_failed = true;
    }
    // The buffer is cleared even after a failure, so text that could not be written is not kept.
    m_buffer.clear();
}

bool COutputFile::Close(bool partial) {
    if (!m_file.IsOpen())
        return !m_failed;
    Flush();
    if (m_failed) {
        m_file.Discard();
        KLOG(2, "GPS export: %s was not kept", m_path.c_str());
        return false;
    }
    if (!(partial ? m_file.CommitPartial() : m_file.Commit())) {
        KLOG(2, "GPS export: %s", m_file.Error().c_str());
        m_failed = true;
        return false;
    }
    if (partial) {
        KLOG(2, "GPS export: stopped; what was written is kept as %s", m_file.FinalPath().c_str());
        m_path = m_file.FinalPath();
    }
    return true;
}

void COutputFile::Remove() {
    m_buffer.clear();
    m_file.Discard();
}
