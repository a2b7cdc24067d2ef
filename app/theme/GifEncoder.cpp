/*
 * Encodes equal-sized frames as an animated GIF89a byte array. EncodeGif counts every colour used
 * across all frames with alpha dropped, reduces them to at most 256 with MedianCut, and maps each
 * colour to its nearest palette entry. It then writes the header, the global colour table and, for
 * more than one frame, a looping extension. Each frame follows as a graphic control extension, an
 * image descriptor and LZW data from CompressLzw, whose codes CodeWriter packs into sub-blocks.
 */
#include "GifEncoder.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// Writes a 16-bit value little-endian, as GIF stores every size and delay; for example, 300
// becomes 0x2C then 0x01.
void PutU16(QByteArray* out, int v) {
    out->append(static_cast<char>(v & 0xFF));
    out->append(static_cast<char>((v >> 8) & 0xFF));
}

// Packs variable-width codes least significant bit first into 255-byte data sub-blocks.
class CodeWriter {
public:
    explicit CodeWriter(QByteArray* out) : m_out(out) {}
    // Appends the code above the bits already held and emits each whole byte. Fewer than 8 bits
    // remain afterwards, so codes of at most 12 bits always fit the 32-bit accumulator. For
    // example, a 9-bit 256 with nothing held emits 0x00 and keeps one bit.
    void Put(uint32_t code, int bits) {
        m_acc |= code << m_count;
        m_count += bits;
        while (m_count >= 8) {
            PutByte(static_cast<uint8_t>(m_acc & 0xFF));
            m_acc >>= 8;
            m_count -= 8;
        }
    }
    // Must run once, after the last code: it pads the leftover bits to a byte with zeros and
    // writes the final sub-block and the terminator.
    void Finish() {
        if (m_count > 0)
            PutByte(static_cast<uint8_t>(m_acc & 0xFF));
        m_acc = 0;
        m_count = 0;
        FlushBlock();
        m_out->append('\0');  // block terminator
    }

private:
    // Flushes at 255 bytes because a sub-block's length is a single byte.
    void PutByte(uint8_t b) {
        m_block[m_used++] = b;
        if (m_used == 255)
            FlushBlock();
    }
    // Writes nothing when empty, since a zero length byte would read as the block terminator.
    void FlushBlock() {
        if (m_used == 0)
            return;
        m_out->append(static_cast<char>(m_used));
        m_out->append(reinterpret_cast<const char*>(m_block), m_used);
        m_used = 0;
    }
    QByteArray* m_out;
    uint32_t m_acc = 0;
    int m_count = 0;
    uint8_t m_block[255] = {};
    int m_used = 0;
};

// LZW as GIF decoders expect it: codes widen once the next free code no longer fits, and the
// table starts over (clear code) before code 4095 would be taken.
void CompressLzw(const std::vector<uint8_t>& indices, int minCodeSize, QByteArray* out) {
    out->append(static_cast<char>(minCodeSize));
    CodeWriter writer(out);
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    // With minCodeSize 8, clear is 256, end is 257, the first free code is 258 and codes start 9
    // bits wide.
    int size = minCodeSize + 1;
    int next = end + 1;
    std::unordered_map<uint32_t, int> table;
    auto putCode = [&](int code) {
        writer.Put(static_cast<uint32_t>(code), size);
        // The width grows after a code is written, once the next free code no longer fits; for
        // example, next 512 at 9 bits gives 10 bits. It stops at 12.
        if (next >= (1 << size) && size < 12)
            ++size;
    };
    putCode(clear);
    // Holds the code of the longest string matched so far; -1 means no index has been read yet.
    int current = -1;
    for (uint8_t k : indices) {
        if (current < 0) {
            current = k;
            continue;
        }
        // A prefix code below 4096 shifted past the 8-bit index gives each (prefix, index) pair
        // its own key.
        const uint32_t key = (static_cast<uint32_t>(current) << 8) | k;
        auto found = table.find(key);
        if (found != table.end()) {
            current = found->second;
            continue;
        }
        putCode(current);
        // Once the table reaches 4095, a clear code is sent and the table and width start over.
        if (next >= 4095) {
            putCode(clear);
            table.clear();
            size = minCodeSize + 1;
            next = end + 1;
        } else {
            table.emplace(key, next++);
        }
        current = k;
    }
    // For empty input, only the clear and end codes are written.
    if (current >= 0)
        putCode(current);
    putCode(end);
    writer.Finish();
}

QRgb Opaque(QRgb c) {
    return qRgb(qRed(c), qGreen(c), qBlue(c));
}

// Squared RGB distance, which is enough for comparing.
int Distance(QRgb a, QRgb b) {
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db;
}

int Channel(QRgb c, int channel) {
    return channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c);
}

// At most `limit` colours standing for `colours` (each with its pixel count): the colours
// themselves when there are few enough, else the weighted means of boxes of colour space,
// split again and again at the weighted median of their widest channel.
std::vector<QRgb> MedianCut(std::vector<std::pair<QRgb, int>> colours, size_t limit) {
    std::vector<QRgb> result;
    // Few enough colours are returned exactly, in their given order.
    if (colours.size() <= limit) {
        for (const auto& c : colours)
            result.push_back(c.first);
        return result;
    }
    struct Box {
        size_t begin, end;
    };
    // Returns the largest channel range and sets `channel`; on a tie the lower channel, red first,
    // is kept.
    auto widest = [&](const Box& b, int* channel) {
        int best = -1;
        for (int ch = 0; ch < 3; ++ch) {
            int lo = 255, hi = 0;
            for (size_t i = b.begin; i < b.end; ++i) {
                lo = std::min(lo, Channel(colours[i].first, ch));
                hi = std::max(hi, Channel(colours[i].first, ch));
            }
            if (hi - lo > best) {
                best = hi - lo;
                *channel = ch;
            }
        }
        return best;
    };
    std::vector<Box> boxes{{0, colours.size()}};
    while (boxes.size() < limit) {
        // Split the box with the widest spread that still holds two colours.
        int pick = -1, spread = 0, channel = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            int ch = 0;
            // Boxes with one colour count as spread 0 and are never split.
            const int w = boxes[i].end - boxes[i].begin > 1 ? widest(boxes[i], &ch) : 0;
            if (w > spread) {
                spread = w;
                pick = static_cast<int>(i);
                channel = ch;
            }
        }
        // Splitting stops early when no box has a positive spread.
        if (pick < 0)
            break;
        Box& b = boxes[pick];
        std::sort(colours.begin() + b.begin, colours.begin() + b.end,
                  [channel](const auto& x, const auto& y) {
                      return Channel(x.first, channel) < Channel(y.first, channel);
                  });
        int64_t total = 0;
        for (size_t i = b.begin; i < b.end; ++i)
            total += colours[i].second;
        size_t middle = b.begin;
        // Middle advances while the weight passed stays within half the total, but never onto the
        // last colour. It is then kept at least one past begin, so both halves are non-empty. For
        // weights 1,1,10 (half 6), middle stops at 2; for 10,1,1, it is raised from 0 to 1.
        for (int64_t seen = 0; middle < b.end - 1 && seen + colours[middle].second <= total / 2;)
            seen += colours[middle++].second;
        middle = std::max(middle, b.begin + 1);
        const Box upper{middle, b.end};
        b.end = middle;
        boxes.push_back(upper);
    }
    for (const Box& b : boxes) {
        int64_t sum[3] = {0, 0, 0}, weight = 0;
        for (size_t i = b.begin; i < b.end; ++i) {
            for (int ch = 0; ch < 3; ++ch)
                sum[ch] += int64_t(Channel(colours[i].first, ch)) * colours[i].second;
            weight += colours[i].second;
        }
        // The weight is positive here because every box holds at least one colour, with a count of
        // at least one when called from EncodeGif.
        result.push_back(qRgb(int(sum[0] / weight), int(sum[1] / weight), int(sum[2] / weight)));
    }
    return result;
}

}  // namespace

QByteArray EncodeGif(const QList<QImage>& frames, int delayMs, int loopCount) {
    // An empty array is returned for no frames, a null first frame, sizes beyond the 16-bit
    // fields, or frames of differing size.
    if (frames.isEmpty() || frames.first().isNull())
        return {};
    const QSize size = frames.first().size();
    if (size.width() > 65535 || size.height() > 65535)
        return {};
    QList<QImage> rgb;
    for (const QImage& f : frames) {
        if (f.size() != size)
            return {};
        rgb.append(f.convertToFormat(QImage::Format_RGB32));
    }

    // Colour table: the colours used, or 256 found by median cut.
    std::unordered_map<QRgb, int> counts;
    for (const QImage& f : rgb)
        for (int y = 0; y < size.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(f.constScanLine(y));
            for (int x = 0; x < size.width(); ++x)
                ++counts[Opaque(line[x])];
        }
    std::vector<std::pair<QRgb, int>> colours(counts.begin(), counts.end());
    // Sorting fixes the input order, which unordered_map leaves unspecified, so the same frames
    // give the same palette.
    std::sort(colours.begin(), colours.end());
    const std::vector<QRgb> palette = MedianCut(colours, 256);
    std::unordered_map<QRgb, uint8_t> indexOf;
    // The first nearest entry wins on ties.
    for (const auto& entry : colours) {
        int best = 0;
        for (size_t i = 0; i < palette.size(); ++i)
            if (Distance(entry.first, palette[i]) < Distance(entry.first, palette[best]))
                best = static_cast<int>(i);
        indexOf[entry.first] = static_cast<uint8_t>(best);
    }
    // The smallest power of two of at least the palette size, with a minimum of 2 entries; for
    // example, 5 colours give 3 bits and a table of 8, padded with black.
    int tableBits = 1;
    while ((1u << tableBits) < palette.size())
        ++tableBits;

    QByteArray out("GIF89a");
    PutU16(&out, size.width());
    PutU16(&out, size.height());
    // Sets the global-table flag, with both the colour resolution and the table size given as bits
    // minus one.
    out.append(static_cast<char>(0x80 | ((tableBits - 1) << 4) | (tableBits - 1)));
    out.append('\0');  // background colour index
    out.append('\0');  // no aspect ratio
    for (int i = 0; i < (1 << tableBits); ++i) {
        const QRgb c = i < static_cast<int>(palette.size()) ? palette[i] : qRgb(0, 0, 0);
        out.append(static_cast<char>(qRed(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qBlue(c)));
    }
    if (rgb.size() > 1) {
        out.append(
            "\x21\xFF\x0B"
            "NETSCAPE2.0"
            "\x03\x01",
            16);
        PutU16(&out, loopCount);
        out.append('\0');
    }
    // The delay is rounded to the nearest centisecond and clamped to the field: 34 ms gives 3 and
    // 35 ms gives 4.
    const int centiseconds = std::clamp((delayMs + 5) / 10, 0, 65535);
    for (const QImage& f : rgb) {
        out.append("\x21\xF9\x04", 3);
        // 1 << 2 places disposal method 1 in bits 2 to 4.
        out.append(static_cast<char>(1 << 2));  // disposal: leave the frame in place
        PutU16(&out, centiseconds);
        out.append('\0');  // no transparent index
        out.append('\0');
        out.append('\x2C');
        PutU16(&out, 0);
        PutU16(&out, 0);
        PutU16(&out, size.width());
        PutU16(&out, size.height());
        out.append('\0');  // no local table, not interlaced
        std::vector<uint8_t> indices;
        indices.reserve(static_cast<size_t>(size.width()) * size.height());
        for (int y = 0; y < size.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(f.constScanLine(y));
            for (int x = 0; x < size.width(); ++x)
                indices.push_back(indexOf[Opaque(line[x])]);
        }
        // GIF requires a minimum code size of at least 2, so 1-bit tables still code with 2.
        CompressLzw(indices, std::max(2, tableBits), &out);
    }
    // The trailer ends the stream.
    out.append('\x3B');
    return out;
}
