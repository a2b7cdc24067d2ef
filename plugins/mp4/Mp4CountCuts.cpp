/*
 * Finds the metadata boxes of an MP4 file by their four-letter types and records 4-byte big-endian
 * replacements (cuts) at file offsets, which Apply later lays over any bytes read from the file.
 * Scan walks the top-level boxes, skips the media data, and searches the rest for candidate types
 * in overlapping 1 MiB windows. CheckCandidate cuts table counts at once but queues the claims of
 * runs and sample-size tables, which GiveOutSamples settles against the file size once every box
 * is seen. The cuts are then sorted by offset, which Apply's binary search needs, so Scan must run
 * before Apply or CountAt.
 */
#include "Mp4CountCuts.h"

#include <algorithm>
#include <cstring>

#include "ByteReader.h"
#include "Mp4MovieHeader.h"
#include "ReadOnlyFile.h"

namespace {

constexpr size_t kWindow = 1 << 20;

// Tables of entries of one size, whose entry count follows the version and flags.
struct Table {
    char type[5];
    uint32_t entrySize;
    uint32_t version1EntrySize;
};
// In each table the count sits 4 bytes into the body, after version and flags; only the edit list
// has a larger entry in version 1, where its duration and media time are 64-bit.
constexpr Table kTables[] = {{"stco", 4, 4},   {"co64", 8, 8}, {"stss", 4, 4}, {"stps", 4, 4},
                             {"stsc", 12, 12}, {"stts", 8, 8}, {"ctts", 8, 8}, {"elst", 12, 20}};

bool Is(const uint8_t* type, const char* name) {
    return std::memcmp(type, name, 4) == 0;
}

bool IsCandidate(const uint8_t* type) {
    // A first-letter check that passes over most bytes of a window before any string compare;
    // every candidate type starts with one of these letters.
    if (type[0] != 't' && type[0] != 's' && type[0] != 'c' && type[0] != 'e')
        return false;
    if (Is(type, "trun") || Is(type, "stsz") || Is(type, "stz2") || Is(type, "cmov"))
        return true;
    for (const Table& t : kTables) {
        if (Is(type, t.type))
            return true;
    }
    return false;
}

}  // namespace

void Mp4CountCuts::Put(int64_t at, uint32_t value) {
    Cut cut;
    cut.at = at;
    for (int i = 0; i < 4; ++i)
        cut.bytes[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    m_cuts.push_back(cut);
}

// A box whose type was found at `typeAt`, inside a top-level box that ends at `limit`.
void Mp4CountCuts::CheckCandidate(const ReadOnlyFile& file, int64_t typeAt, int64_t limit,
                                  const uint8_t* type) {
    // Here the cut replaces the box's type itself, not a count.
    if (Is(type, "cmov")) {
        const uint32_t free = LoadBE32(reinterpret_cast<const uint8_t*>("free"));
        Put(typeAt, free);
        return;
    }
    uint8_t head[12];
    // The size field sits just before the type; bytes that only look like a type are dropped below
    // when no fitting size precedes them.
    const int64_t start = typeAt - 4;
    if (!file.ReadExactAt(start, head, 4))
        return;
    uint64_t size = LoadBE32(head);
    int64_t body = typeAt + 4;
    if (size == 1) {
        // A 64-bit size needs 8 more bytes after the type, all inside the top-level box.
        if (limit - typeAt < 12 || !file.ReadExactAt(typeAt + 4, head + 4, 8))
            return;
        size = (static_cast<uint64_t>(LoadBE32(head + 4)) << 32) | LoadBE32(head + 8);
        body = typeAt + 12;
    }
    // A size smaller than its own header shows that the four bytes were data that looked like a
    // type.
    if (size != 0 && size < static_cast<uint64_t>(body - start))
        return;  // no box
    // A size of 0, or one reaching past the enclosing top-level box, is held to that box's end.
    const int64_t end =
        size == 0 || size > static_cast<uint64_t>(limit - start) ? limit : start + size;
    const int64_t bytes = end - body;
    uint8_t content[12] = {};
    // Eight bytes hold version, flags and count; up to four more are read for the third field of
    // the sample-size tables.
    if (bytes < 8 || !file.ReadExactAt(body, content, std::min<int64_t>(bytes, 12)))
        return;  // too short to hold a count of its own
    const uint32_t version = content[0];
    const uint32_t count = LoadBE32(content + 4);
    if (Is(type, "trun")) {
        const uint32_t flags = LoadBE32(content) & 0xFFFFFF;
        // Example: flags 0x301 (data offset, sample duration, sample size) give a 12-byte header
        // and 8-byte records, so 52 body bytes hold (52 - 12) / 8 = 5 samples.
        const int64_t header = 8 + ((flags & 0x001) ? 4 : 0) + ((flags & 0x004) ? 4 : 0);
        const int64_t record = 4 * __builtin_popcount(flags & 0xF00);
        // A run with no per-sample field is not listed and keeps an unbounded box bound; its claim
        // is settled only when all boxes are known.
        SampleClaim claim{body + 4, count, UINT64_MAX, 1, record != 0};
        if (bytes < header)
            claim.boxBound = 0;
        else if (record)
            claim.boxBound = static_cast<uint64_t>((bytes - header) / record);
        m_claims.push_back(claim);
        return;
    }
    if (Is(type, "stsz") || Is(type, "stz2")) {
        if (bytes < 12)
            return;
        // The sample count is the third field in these tables, so that is the value cut.
        SampleClaim claim{body + 8, LoadBE32(content + 8), UINT64_MAX, 1, true};
        if (Is(type, "stsz") && LoadBE32(content + 4) != 0) {
            claim.each = LoadBE32(content + 4);  // one size for all
            claim.listed = false;
        } else {
            // stz2 gives its field size in bits in the low byte of its second field; 4 bits over 8
            // entry bytes give 16 samples, and a field size of 0 gives a bound of 0.
            const uint32_t bits = Is(type, "stsz") ? 32 : content[7];
            claim.boxBound = bits ? static_cast<uint64_t>(bytes - 12) * 8 / bits : 0;
        }
        m_claims.push_back(claim);
        return;
    }
    for (const Table& t : kTables) {
        if (!Is(type, t.type))
            continue;
        const uint32_t entrySize = version == 1 ? t.version1EntrySize : t.entrySize;
        // Example: an stco with 48 body bytes holds (48 - 8) / 4 = 10 offsets, so a count of 1000
        // is cut to 10.
        const uint64_t bound = static_cast<uint64_t>(bytes - 8) / entrySize;
        if (count > bound)
            Put(body + 4, static_cast<uint32_t>(bound));
        return;
    }
}

void Mp4CountCuts::GiveOutSamples(uint64_t fileBytes) {
    uint64_t left = fileBytes;
    for (const bool listed : {true, false}) {
        for (const SampleClaim& claim : m_claims) {
            if (claim.listed != listed)
                continue;
            const uint64_t kept =
                std::min<uint64_t>({claim.count, claim.boxBound, left / claim.each});
            if (kept < claim.count)
                Put(claim.countAt, static_cast<uint32_t>(kept));
            left -= kept * claim.each;
        }
    }
    m_claims.clear();
}

void Mp4CountCuts::HideHeaderlessTracks(const ReadOnlyFile& file, const Mp4Box& moov) {
    ForEachMp4Box(file, moov.body, moov.end, [&](const Mp4Box& trak) {
        Mp4Box header;
        if (std::memcmp(trak.type, "trak", 4) == 0 &&
            !FindMp4Box(file, trak.body, trak.end, "tkhd", &header)) {
            // The type follows the 32-bit size, before a 64-bit size when there is one.
            uint8_t head[16];
            // With a 64-bit size the 16 bytes before the body are the size 1, the type and the
            // wide size; otherwise the type is the 4 bytes right before the body.
            const bool wide = trak.body >= 16 && file.ReadExactAt(trak.body - 16, head, 16) &&
                              LoadBE32(head) == 1 && std::memcmp(head + 4, "trak", 4) == 0;
            Put(trak.body - (wide ? 12 : 4), LoadBE32(reinterpret_cast<const uint8_t*>("free")));
        }
        return true;
    });
}

void Mp4CountCuts::Scan(const ReadOnlyFile& file) {
    m_cuts.clear();
    m_claims.clear();
    const int64_t size = file.Size();
    std::vector<uint8_t> window;
    int64_t at = 0;
    while (at < size) {
        Mp4Box top;
        const bool known = ReadMp4BoxHeader(file, at, size, &top);
        // Past a header that cannot be read the demuxer may still find boxes: the rest of
        // the file is looked at as one.
        const int64_t end = known ? top.end : size;
        // Media data holds sample bytes, not tables, so bytes in it that look like a type are
        // never cut.
        if (known && std::memcmp(top.type, "mdat", 4) == 0) {
            at = end;
            continue;
        }
        if (known && std::memcmp(top.type, "moov", 4) == 0)
            HideHeaderlessTracks(file, top);
        // The box's own type is found too (a run or table at the top level).
        int64_t lastType = -1;
        for (int64_t from = at; from < end;) {
            const size_t n = static_cast<size_t>(std::min<int64_t>(end - from, kWindow));
            window.resize(n);
            if (!file.ReadExactAt(from, window.data(), n))
                break;
            for (size_t i = 0; i + 4 <= n; ++i) {
                const int64_t typeAt = from + static_cast<int64_t>(i);
                // Positions before the top box's type belong to its size field; lastType keeps the
                // 3 bytes shared by two windows from being checked twice.
                if (typeAt < at + 4 || typeAt <= lastType || !IsCandidate(&window[i]))
                    continue;
                lastType = typeAt;
                CheckCandidate(file, typeAt, end, &window[i]);
            }
            if (from + static_cast<int64_t>(n) >= end)
                break;
            // Windows overlap by 3 bytes, so a type split by the edge is still read whole in the
            // next window.
            from += static_cast<int64_t>(n) - 3;  // a type across the windows' edge
        }
        at = end;
    }
    // Claims are settled only now, with every run and table seen.
    GiveOutSamples(size > 0 ? static_cast<uint64_t>(size) : 0);
    // Sorted for Apply's binary search; being stable, cuts at one offset keep the order they were
    // put in, and the later one is laid last.
    std::stable_sort(m_cuts.begin(), m_cuts.end(),
                     [](const Cut& a, const Cut& b) { return a.at < b.at; });
}

void Mp4CountCuts::Apply(int64_t offset, uint8_t* bytes, size_t size) const {
    // The search starts 3 bytes before offset, because a cut beginning there still covers the
    // first bytes of the range.
    auto it = std::lower_bound(m_cuts.begin(), m_cuts.end(), offset - 3,
                               [](const Cut& c, int64_t at) { return c.at < at; });
    const int64_t stop = offset + static_cast<int64_t>(size);
    for (; it != m_cuts.end() && it->at < stop; ++it) {
        for (int i = 0; i < 4; ++i) {
            const int64_t at = it->at + i;
            // Only the bytes of a cut inside [offset, stop) are laid, so a read may take half of a
            // cut at either edge.
            if (at >= offset && at < stop)
                bytes[at - offset] = it->bytes[i];
        }
    }
}

uint32_t Mp4CountCuts::CountAt(int64_t offset, uint32_t original) const {
    uint8_t bytes[4];
    // The value is laid out as in the file, so a cut overlapping it only in part replaces just
    // those bytes.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(original >> (24 - 8 * i));
    Apply(offset, bytes, sizeof bytes);
    return LoadBE32(bytes);
}
