/*
 * Writes the .mdv layout with positional writes only. Open truncates the file and writes the whole
 * head up to the frame area at once. WriteFrame and WriteRaw then append at m_size, and Close
 * fills the index and rewrites the information block in place. m_frames records each frame as
 * written, and m_indexed holds the positions of those that go into the index. Calls run Open, any
 * frames, then Close or Abandon, and the destructor abandons whatever is still open.
 */
#include "MdvWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "ByteReader.h"

namespace mdvrec {

namespace {

// Sixteen bytes: the text padded with zeros, copied whole to the start of the file.
constexpr char kSignature[16] = "h264/g711";
// Stored at 20 as the length of the information block that starts at 24.
constexpr uint32_t kInfoLength = 172;

}  // namespace

const char* FrameTag(FrameKind kind) {
    switch (kind) {
        case FrameKind::Key:
            return "i..i";
        case FrameKind::Video:
            return "p..p";
        case FrameKind::Audio:
            return "a..a";
        case FrameKind::Info:
            return "b..b";
    }
    // Reached only for a value outside the four kinds.
    return "????";
}

std::string MdvRecordingName(int year, int month, int day, int hour, int minute, int second,
                             bool event, int fps, uint32_t channelMask) {
    char name[64];
    // The mask is cut to 8 bits so it always takes two hex digits, and the 'N' or 'E' is followed
    // by "00" and the two-digit rate, as in "N0025".
    std::snprintf(name, sizeof name, "R%04d%02d%02d-%02d%02d%02d%c00%02d-%02X.264", year, month,
                  day, hour, minute, second, event ? 'E' : 'N', fps, channelMask & 0xFF);
    return name;
}

MdvWriter::~MdvWriter() {
    Abandon();
}

bool MdvWriter::WriteAt(int64_t offset, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        // pwrite leaves the file offset alone, so head, frames, index and block can be written in
        // any order. A short write continues from where it stopped, and a zero result counts as
        // failure so the loop cannot spin.
        const ssize_t n = pwrite(m_fd, p, size, offset);
        if (n <= 0)
            return false;
        p += n;
        offset += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool MdvWriter::Open(const std::string& path, uint64_t startSeconds,
                     const MdvWriterOptions& options) {
    // Closes a file still open from an earlier Open.
    Abandon();
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return false;
    m_options = options;
    m_startSeconds = startSeconds;
    m_frames.clear();
    m_indexed.clear();
    // Everything up to the frames, the empty index room included, is written at once.
    std::vector<uint8_t> head(static_cast<size_t>(kFrameOffset), 0);
    std::memcpy(head.data(), kSignature, sizeof kSignature);
    std::memcpy(&head[16], "f..f", 4);
    StoreLE32(&head[20], kInfoLength);
    StoreLE64(&head[kInfoStart], startSeconds);
    // The end equals the start until Close; an abandoned file keeps it that way.
    StoreLE64(&head[kInfoEnd], startSeconds);
    m_size = kFrameOffset;
    return WriteAt(0, head.data(), head.size());
}

bool MdvWriter::WriteFrame(FrameKind kind, uint32_t channel, uint64_t time, const void* payload,
                           size_t size) {
    // The header stores the length in 32 bits, so larger payloads are refused.
    if (m_fd < 0 || size > UINT32_MAX)
        return false;
    uint8_t header[kFrameHeaderSize] = {};
    std::memcpy(header, FrameTag(kind), 4);
    StoreLE32(header + 4, channel);
    StoreLE64(header + 8, time);
    StoreLE32(header + 20, static_cast<uint32_t>(size));
    // The offset of the header, taken before m_size moves on.
    const MdvFrameRecord record{kind, channel, time, m_size, static_cast<uint32_t>(size)};
    if (!WriteAt(m_size, header, sizeof header) ||
        (size > 0 && !WriteAt(m_size + kFrameHeaderSize, payload, size)))
        return false;
    // Advances only after both header and payload are written.
    m_size += kFrameHeaderSize + static_cast<int64_t>(size);
    if (m_options.index && (kind == FrameKind::Key || m_options.indexEveryFrame))
        m_indexed.push_back(m_frames.size());
    m_frames.push_back(record);
    return true;
}

bool MdvWriter::WriteRaw(const void* data, size_t size) {
    if (m_fd < 0 || !WriteAt(m_size, data, size))
        return false;
    m_size += static_cast<int64_t>(size);
    return true;
}

bool MdvWriter::Close(uint64_t endSeconds) {
    if (m_fd < 0)
        return false;
    // The index room holds (0x401000 - 4096) / 32 = 131072 entries. More would overrun the frames,
    // so the file is abandoned and Close fails.
    if (static_cast<int64_t>(m_indexed.size()) * kIndexEntrySize > kFrameOffset - kIndexOffset) {
        Abandon();
        return false;
    }
    std::vector<uint8_t> index(m_indexed.size() * kIndexEntrySize, 0);
    for (size_t i = 0; i < m_indexed.size(); ++i) {
        const MdvFrameRecord& f = m_frames[m_indexed[i]];
        uint8_t* e = &index[i * kIndexEntrySize];
        std::memcpy(e, FrameTag(f.kind), 4);
        StoreLE32(e + 4, f.channel);
        StoreLE64(e + 8, f.time);
        // Offsets are stored in 32 bits.
        StoreLE32(e + 16, static_cast<uint32_t>(f.offset));
    }
    // The whole 172-byte block is rewritten, so any field not set here becomes zero. The duration
    // is end minus start in whole seconds.
    uint8_t info[kInfoLength] = {};
    StoreLE32(info + 0, static_cast<uint32_t>(endSeconds - m_startSeconds));
    StoreLE32(info + 4, static_cast<uint32_t>(m_indexed.size()));
    StoreLE32(info + 60, static_cast<uint32_t>(m_size));
    StoreLE64(info + 64, m_startSeconds);
    StoreLE64(info + 72, endSeconds);
    const bool ok = (index.empty() || WriteAt(kIndexOffset, index.data(), index.size())) &&
                    WriteAt(kInfoOffset, info, sizeof info);
    // The file is closed even when a write failed; the result needs both the writes and the close.
    return Abandon() && ok;
}

bool MdvWriter::Abandon() {
    if (m_fd < 0)
        return true;
    const bool ok = ::close(m_fd) == 0;
    m_fd = -1;
    return ok;
}

}  // namespace mdvrec
