/*
 * Finds AVI chunks in a byte range by matching headers byte by byte in a buffered read. A header
 * is '0', a stream digit, a kind pair ("dc" or "db" for video, "tx" for text, "wb" for audio) and
 * a 4-byte little-endian length, and the payload follows it. Open sets the range, and Step hands
 * out one packet per call. When a payload does not fit, Step returns kTooLarge and stays in the
 * copy state, so the caller can retry with a larger buffer or call SkipPayload. m_consumed is the
 * file offset just past the buffered bytes.
 */
#include "AviScanner.h"

#include <algorithm>
#include <cstring>

#include "ReadOnlyFile.h"

void AviScanner::Open(const ReadOnlyFile* file, int64_t start, int64_t limit) {
    m_file = file;
    m_limit = limit;
    Seek(start);
}

void AviScanner::Close() {
    m_file = nullptr;
    m_pos = m_count = 0;
    m_consumed = m_limit = 0;
    m_state = kSync;
}

void AviScanner::Seek(int64_t offset) {
    // Negative offsets become 0. The buffer is emptied, so the next Step reads from this offset.
    m_consumed = std::max<int64_t>(offset, 0);
    m_pos = m_count = 0;
    m_state = kSync;
    m_kind = Kind::kNone;
    m_length = 0;
}

bool AviScanner::Refill(Result* why) {
    // A read never passes m_limit. A used-up range or a missing file gives kLimit, and a read that
    // returns nothing gives kEnd.
    int64_t left = m_limit - m_consumed;
    if (!m_file || left <= 0) {
        *why = Result::kLimit;
        return false;
    }
    size_t want = static_cast<size_t>(std::min<int64_t>(left, kBufferSize));
    int64_t got = m_file->ReadAt(m_consumed, m_buffer, want);
    if (got <= 0) {
        *why = Result::kEnd;
        return false;
    }
    m_consumed += got;
    m_pos = 0;
    m_count = static_cast<size_t>(got);
    return true;
}

AviScanner::Result AviScanner::Step(uint8_t* dest, size_t capacity, Packet* packet) {
    Result why = Result::kEnd;
    for (;;) {
        if (m_state == kCopy) {
            packet->kind = m_kind;
            packet->stream = m_digit;
            packet->length = m_length;
            // A null dest is accepted only for a packet of length 0.
            if (m_length > capacity || (!dest && m_length > 0))
                return Result::kTooLarge;
            return CopyPayload(dest, packet);
        }
        if (m_pos >= m_count && !Refill(&why))
            return why;
        uint8_t b = m_buffer[m_pos++];
        switch (m_state) {
            case kSync:
                if (b == '0')
                    m_state = kDigit;
                break;
            case kDigit:
                // The byte after '0' is the stream number, b - '0'; for example, byte '1' gives 1.
                m_digit = b - '0';
                m_state = kKind;
                break;
            case kKind:
                if (b == 'd') {
                    m_state = kSawD;
                } else if (b == 't') {
                    m_state = kSawT;
                } else if (b == 'w') {
                    m_state = kSawW;
                } else if (!(b == '0' && m_digit == 0)) {
                    m_state = kSync;
                }
                break;
            case kSawD:
            case kSawT:
            case kSawW: {
                Kind kind = Kind::kNone;
                if (m_state == kSawD && (b == 'c' || b == 'b'))
                    kind = Kind::kVideo;
                if (m_state == kSawT && b == 'x')
                    kind = Kind::kText;
                if (m_state == kSawW && b == 'b')
                    kind = Kind::kAudio;
                m_kind = kind;
                m_length = 0;
                m_state = kind == Kind::kNone ? kSync : kLen0;
                break;
            }
            case kLen0:
            case kLen1:
            case kLen2:
            case kLen3:
                // The first length byte is the lowest. For example, bytes 10 00 00 00 give 16. The
                // shift relies on kLen0 to kLen3 being consecutive values.
                m_length |= static_cast<uint32_t>(b) << (8 * (m_state - kLen0));
                m_state = m_state == kLen3 ? kCopy : m_state + 1;
                break;
            default:
                m_state = kSync;
                break;
        }
    }
}

AviScanner::Result AviScanner::CopyPayload(uint8_t* dest, Packet* packet) {
    size_t want = m_length;
    // Bytes already buffered are copied first, and the rest is read from the file into dest.
    size_t buffered = std::min(want, m_count - m_pos);
    if (buffered)
        std::memcpy(dest, m_buffer + m_pos, buffered);
    m_pos += buffered;
    size_t rest = want - buffered;
    if (rest > 0) {
        // The rest goes straight from the file; a payload that crosses the limit or the end
        // of the file is not delivered.
        if (m_consumed + static_cast<int64_t>(rest) > m_limit) {
            // The position moves to the limit, so the next Step returns kLimit.
            m_consumed = m_limit;
            m_pos = m_count = 0;
            m_state = kSync;
            return Result::kLimit;
        }
        if (!m_file || !m_file->ReadExactAt(m_consumed, dest + buffered, rest)) {
            m_consumed = m_limit;
            m_pos = m_count = 0;
            m_state = kSync;
            return Result::kEnd;
        }
        m_consumed += static_cast<int64_t>(rest);
    }
    m_state = kSync;
    packet->length = m_length;
    return Result::kPacket;
}

bool AviScanner::PayloadInFile() const {
    if (!m_file || m_state != kCopy)
        return false;
    // Compares the payload length with the buffered bytes plus the file bytes left before the
    // smaller of the limit and the file size.
    const int64_t end = std::min(m_limit, m_file->Size());
    const auto buffered = static_cast<int64_t>(m_count - m_pos);
    return static_cast<int64_t>(m_length) <= buffered + std::max<int64_t>(end - m_consumed, 0);
}

void AviScanner::SkipPayload() {
    if (m_state != kCopy)
        return;
    size_t buffered = std::min<size_t>(m_length, m_count - m_pos);
    m_pos += buffered;
    // The unbuffered part is skipped without reading, and the next Step refills from the new
    // offset, clipped to the limit.
    m_consumed += static_cast<int64_t>(m_length - buffered);
    if (m_consumed > m_limit)
        m_consumed = m_limit;
    m_state = kSync;
}
