/*
 * Parses an RMC position sentence from the start of a text chunk into fixed-size field slots,
 * checking its checksum. It then builds the chunk's information block: a GPS part when the fix is
 * valid, followed by G-sensor samples read from fixed offsets when the chunk is long enough. The
 * anonymous-namespace helpers turn field text into numbers and clamp them into the block's 16-bit
 * fields.
 */
#include "NmeaRmc.h"

#include <cstring>

#include "ByteReader.h"
#include "LogWriter.h"

namespace {

constexpr double kKnotsToKmh = 1.851949;
// Text chunks: the sentence in the first 256 bytes, then ten 16-byte G-sensor entries.
constexpr size_t kSentenceBytes = 256;
// Only a chunk longer than this carries G-sensor data. With ten 16-byte entries from byte 266, the
// last entry's three 16-bit words occupy bytes 410 to 415, inside the chunk.
constexpr size_t kGSensorThreshold = 416;
constexpr size_t kGSensorFirst = 266;
constexpr size_t kGSensorStride = 16;

// A plain decimal number ("123", "12.5"); locale-independent. Stops at the first character
// that is not part of it; an empty text gives 0.
double ParseDecimal(const char* text, bool* negative = nullptr) {
    const char* p = text;
    bool neg = false;
    if (*p == '-' || *p == '+')
        neg = *p++ == '-';
    double value = 0;
    while (*p >= '0' && *p <= '9')
        value = value * 10 + (*p++ - '0');
    if (*p == '.') {
        double scale = 0.1;
        for (++p; *p >= '0' && *p <= '9'; ++p, scale /= 10)
            value += (*p - '0') * scale;
    }
    if (negative)
        *negative = neg;
    return neg ? -value : value;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

template <typename T>
T Clamp(double v, double lo, double hi) {
    // Converting a double outside the target's range is undefined, so such values are clamped
    // before the cast. The negated test also sends NaN to lo. The final cast truncates, so 370.39
    // becomes 370.
    if (!(v >= lo))
        return static_cast<T>(lo);  // also NaN
    if (v > hi)
        return static_cast<T>(hi);
    return static_cast<T>(v);
}

}  // namespace

double NmeaDegrees(const char* text) {
    double v = ParseDecimal(text);
    if (v < 0)
        v = -v;
    double whole = static_cast<double>(static_cast<int64_t>(v));
    int64_t integer = static_cast<int64_t>(whole);
    // The digits before the last two are degrees and the rest are minutes. "4807.038" gives 48 +
    // 7/60 + 0.038/60, about 48.1173.
    return static_cast<double>(integer / 100) + static_cast<double>(integer % 100) / 60.0 +
           (v - whole) / 60.0;
}

bool ParseNmeaRmc(const uint8_t* text, size_t size, NmeaRmc* out) {
    // Cleared first, so a refused sentence leaves empty fields and both checksum flags false, and
    // every copied field keeps a terminating NUL.
    std::memset(out, 0, sizeof(*out));
    if (!text || size < 2)
        return false;
    size_t n = 0;
    // Only the first 256 bytes are searched for the sentence's end, so the G-sensor bytes after it
    // never enter the fields.
    size_t limit = size < kSentenceBytes ? size : kSentenceBytes;
    while (n < limit && text[n] != 0 && text[n] != '\r' && text[n] != '\n')
        ++n;
    const char* s = reinterpret_cast<const char*>(text);
    if (n < 6 || (std::memcmp(s, "$GPRMC", 6) != 0 && std::memcmp(s, "$GNRMC", 6) != 0 &&
                  std::memcmp(s, "$BDRMC", 6) != 0))
        return false;

    size_t at = 0;
    for (int f = 0; f < NmeaRmc::kFields; ++f) {
        size_t end = at;
        // Each of the first eleven fields must end in a comma inside the sentence. The last field
        // takes the rest, including any "*hh" checksum.
        if (f < NmeaRmc::kFields - 1) {
            while (end < n && s[end] != ',')
                ++end;
            if (end >= n)
                return false;  // a missing comma
        } else {
            end = n;
        }
        if (end - at >= NmeaRmc::kSlot)
            return false;
        std::memcpy(out->field[f], s + at, end - at);
        at = end + 1;
    }

    const char* star = static_cast<const char*>(std::memchr(s, '*', n));
    // Both hex digits must lie inside the sentence. The sum is the XOR of every byte between the
    // '$' and the '*'.
    if (star && star + 3 <= s + n) {
        int hi = HexValue(star[1]);
        int lo = HexValue(star[2]);
        if (hi >= 0 && lo >= 0) {
            uint8_t sum = 0;
            for (const char* p = s + 1; p < star; ++p)
                sum ^= static_cast<uint8_t>(*p);
            out->checksumPresent = true;
            out->checksumOk = sum == ((hi << 4) | lo);
        }
    }
    return true;
}

int TextChunkToInfoBlock(const uint8_t* payload, size_t size, FrameInfoBlock* block) {
    std::memset(block, 0, sizeof(*block));
    // The length starts at 4 for the bytes ahead of parts, so parts + (length - 4) is always the
    // next free spot. Without a valid fix, the G-sensor entries start at parts[0].
    size_t length = 4;
    NmeaRmc rmc;
    if (ParseNmeaRmc(payload, size, &rmc)) {
        if (rmc.checksumPresent && !rmc.checksumOk)
            CLogWriter::GetInstance()->Write(2, "RMC sentence checksum mismatch; fix kept");
        CLogWriter::GetInstance()->Write(1, "%s", rmc.Latitude());
        if (rmc.Status()[0] == 'A') {
            GpsInfo gps{};
            gps.valid = 1;
            gps.speedUnit = GPS_SPEED_UNIT_KMH;
            gps.latitude = NmeaDegrees(rmc.Latitude());
            if (rmc.NorthSouth()[0] != 'N')
                gps.latitude = -gps.latitude;
            gps.longitude = NmeaDegrees(rmc.Longitude());
            if (rmc.EastWest()[0] != 'E')
                gps.longitude = -gps.longitude;
            gps.direction = Clamp<uint16_t>(ParseDecimal(rmc.Course()), 0, 65535);
            // Speed is stored in hundredths of km/h. For example, 2 knots gives 2 × 1.851949 ×
            // 100, about 370.39, stored as 370.
            gps.speed =
                Clamp<uint16_t>(ParseDecimal(rmc.SpeedKnots()) * kKnotsToKmh * 100, 0, 65535);
            std::memcpy(block->parts, &gps, sizeof(gps));
            block->flags |= FRAMEINFO_GPS;
            length += sizeof(gps);
        }
    }
    if (size > kGSensorThreshold) {
        block->flags |= FRAMEINFO_GSENSOR;
        for (int k = 0; k < FRAMEINFO_MAX_GSENSOR; ++k) {
            const uint8_t* p = payload + kGSensorFirst + kGSensorStride * k;
            GSensorInfo g{};
            g.x = static_cast<int16_t>(LoadLE16(p));
            g.y = static_cast<int16_t>(LoadLE16(p + 2));
            g.z = static_cast<int16_t>(LoadLE16(p + 4));
            g.divisor = 1024;
            std::memcpy(block->parts + (length - 4), &g, sizeof(g));
            length += sizeof(g);
        }
    }
    return static_cast<int>(length);
}
