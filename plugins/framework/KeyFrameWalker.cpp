#include "KeyFrameWalker.h"

#include <algorithm>

namespace {

// Steps pass over at most this many unreadable key chunks before they give up.
constexpr int kMaxUnreadable = 4096;

}  // namespace

int64_t EvenByteEstimate(uint64_t time, uint64_t first, uint64_t last, int64_t begin, int64_t end) {
    if (last < first)
        last = first;
    const uint64_t clamped = std::clamp(time, first, last);
    const double span = static_cast<double>(last - first);
    const double fraction = span > 0 ? static_cast<double>(clamped - first) / span : 0.0;
    const int64_t total = std::max<int64_t>(0, end - begin);
    return begin + std::clamp<int64_t>(static_cast<int64_t>(fraction * static_cast<double>(total)),
                                       0, std::max<int64_t>(0, total - 1));
}

void KeyFrameWalker::Positioned(int64_t position) {
    m_position = position;
    m_lastVideo = -1;
}

void KeyFrameWalker::Read(int64_t offset, int64_t end, bool video) {
    m_position = end;
    if (video)
        m_lastVideo = offset;
}

bool KeyFrameWalker::Seek(uint64_t time, KeyChunkRef* key) {
    KeyChunkRef at;
    if (!m_source->KeyNear(time, &at))
        return false;
    // Back while the key frame lies after the time (down to the first), then on while the
    // next one does not. Each walk goes one way only, so it ends whatever the times are.
    KeyChunkRef other;
    while (at.time > time && m_source->KeyBefore(at.offset, &other))
        at = other;
    while (at.time <= time && m_source->KeyAtOrAfter(at.end, &other) && other.time <= time)
        at = other;
    Positioned(at.offset);
    *key = at;
    return true;
}

bool KeyFrameWalker::Deliver(const KeyChunkRef& key, AVFrameRecord* frame, AVFrameRecord* request) {
    int64_t resume = key.end;
    if (!m_source->DeliverKey(key, frame, request, &resume))
        return false;
    m_position = resume;
    m_lastVideo = key.offset;
    return true;
}

int KeyFrameWalker::Next(AVFrameRecord* frame, AVFrameRecord* request) {
    KeyChunkRef key;
    int64_t from = m_position;
    for (int i = 0; i < kMaxUnreadable && m_source->KeyAtOrAfter(from, &key); ++i) {
        if (Deliver(key, frame, request))
            return 0;
        from = key.end > key.offset ? key.end : key.offset + 1;
    }
    return 1;
}

int KeyFrameWalker::Previous(AVFrameRecord* frame, AVFrameRecord* request) {
    KeyChunkRef key;
    int64_t before = m_lastVideo >= 0 ? m_lastVideo : m_position;
    for (int i = 0; i < kMaxUnreadable && m_source->KeyBefore(before, &key); ++i) {
        if (Deliver(key, frame, request))
            return 0;
        before = key.offset;
    }
    return 1;
}
