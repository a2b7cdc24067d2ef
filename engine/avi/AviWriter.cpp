/*
 * Writes an AVI file by reserving a fixed 2048-byte header area, appending tagged chunks after it
 * with positioned writes, and keeping an in-memory index entry for each chunk that reached the
 * file. AviOpenOutputFile zero-fills the header area; AviSetVideo, AviSetAudio and AviUpdateAudio
 * store stream values in the AviFile and rewrite a provisional header built by AviBuildHeader.
 * Every write goes through WriteChunk, which checks the size limit and index room first, writes,
 * and only then records the entry and advances position. AviClose appends "idx1", rewrites the
 * header as final, cuts regular files at position and closes the descriptor.
 */
#include "AviWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "ByteReader.h"

namespace {

// Indexed by the AviError value, so the order must follow the enum; AviErrorText sends anything
// outside 0..AVI_ERR_UNKNOWN to the last text.
constexpr const char* kErrorTexts[] = {
    "aviwriter - No Error",
    "aviwriter - AVI file size limit reached",
    "aviwriter - Error opening AVI file",
    "aviwriter - Error reading from AVI file",
    "aviwriter - Error writing to AVI file",
    "aviwriter - Error writing index (file may still be useable)",
    "aviwriter - Error closing AVI file",
    "aviwriter - Operation (read/write) not permitted",
    "aviwriter - Out of memory (malloc failed)",
    "aviwriter - Not an AVI file",
    "aviwriter - AVI file has no header list (corrupted?)",
    "aviwriter - AVI file has no MOVI list (corrupted?)",
    "aviwriter - AVI file has no video data",
    "aviwriter - operation needs an index",
    "aviwriter - Unkown Error",
};

// Bits of the main header's flags word: the final header drops kFlagHasIndex when the index could
// not be written, and kFlagInterleaved is set in every header.
constexpr uint32_t kFlagHasIndex = 0x10;
constexpr uint32_t kFlagInterleaved = 0x100;
// The index grows by this many entries at a time.
constexpr size_t kIndexStep = 4096;

// Writes all of `iov` at `offset`, going on after short writes; false on any failure.
bool WriteAllAt(int fd, iovec* iov, int count, off_t offset) {
    // pwritev may take fewer bytes than asked. Each pass drops the iovecs it took whole and trims
    // the first partly taken one, then goes on from the advanced offset. Example: lengths 8, 5, 1
    // and n = 10 drop the first iovec, leave 3 bytes of the second and set count to 2. The
    // caller's iovec array is changed on the way.
    while (count > 0) {
        const ssize_t n = pwritev(fd, iov, count, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A zero return with bytes still pending would make the loop spin forever; failing with
        // EIO also gives FailSystem an errno to keep.
        if (n == 0) {
            errno = EIO;  // nothing taken and nothing said
            return false;
        }
        offset += n;
        size_t left = static_cast<size_t>(n);
        while (count > 0 && left >= iov->iov_len) {
            left -= iov->iov_len;
            ++iov;
            --count;
        }
        if (count > 0) {
            iov->iov_base = static_cast<uint8_t*>(iov->iov_base) + left;
            iov->iov_len -= left;
        }
    }
    return true;
}

// Single-buffer form of WriteAllAt; the const_cast is only there because iovec has a non-const
// pointer, and pwritev only reads it.
bool WriteAt(int fd, const void* data, size_t length, off_t offset) {
    iovec iov{const_cast<void*>(data), length};
    return WriteAllAt(fd, &iov, 1, offset);
}

// Little-endian appends into the header block; the block is large enough for every header
// this writer makes (at most kAviMaxAudioTracks audio stream lists).
class HeaderOut {
public:
    explicit HeaderOut(uint8_t* block) : m_p(block) {}
    // Copies exactly four bytes, so a literal's terminating NUL is never written. None of these
    // appends checks the block end; the callers' layout keeps every write inside kAviHeaderBytes.
    void tag(const char* t) {
        std::memcpy(m_p + m_pos, t, 4);
        m_pos += 4;
    }
    // For four characters that need not end in NUL, such as the codec handler copied out of
    // AviFile::codec.
    void tag4(const char (&t)[4]) {
        std::memcpy(m_p + m_pos, t, 4);
        m_pos += 4;
    }
    void u32(uint32_t v) {
        StoreLE32(m_p + m_pos, v);
        m_pos += 4;
    }
    void u16(uint16_t v) {
        StoreLE16(m_p + m_pos, v);
        m_pos += 2;
    }
    void zeros(size_t n) {
        std::memset(m_p + m_pos, 0, n);
        m_pos += n;
    }
    size_t pos() const { return m_pos; }
    // Writes at an earlier place without moving the append position, to fill in a list size once
    // its contents are known.
    void patch32(size_t at, uint32_t v) { StoreLE32(m_p + at, v); }

private:
    uint8_t* m_p;
    size_t m_pos = 0;
};

// Frame duration rounded to the nearest microsecond; rates below 0.001, including 0 and negatives,
// give 0. Example: 29.97 gives 33366.7 + 0.5, so 33367.
uint32_t MicrosecondsPerFrame(double rate) {
    return rate < 0.001 ? 0 : static_cast<uint32_t>(1000000.0 / rate + 0.5);
}

// Pairs with a scale of 1000000 in the video stream header. Example: 29.97 gives 29970000 and 25
// gives 25000000; rates below 0.001 give 0.
uint32_t RateTimesMillion(double rate) {
    return rate < 0.001 ? 0 : static_cast<uint32_t>(rate * 1000000.0 + 0.5);
}

// Bytes of one sample frame as the stream header counts it, at least 4.
uint32_t SampleBlock(const AviAudioTrack& t) {
    // Negative channel counts count as 0. The header writes this value / 4 as scale and block
    // align, so the floor of 4 keeps those at least 1. Example: mono 16-bit gives 2, raised to 4;
    // four channels of 16 bits give 8.
    const uint32_t bytes = static_cast<uint32_t>((t.bitsPerSample + 7) / 8) *
                           static_cast<uint32_t>(std::max(t.channels, 0));
    return std::max<uint32_t>(4, bytes);
}

int Fail(AviFile* file, int error) {
    file->error = error;
    return -1;
}

// A failure of a system call just made: its errno is kept with the code.
int FailSystem(AviFile* file, int error) {
    // Only the first system failure's errno is kept; a zero errno becomes EIO so that a non-zero
    // systemError always means the system refused something.
    if (!file->systemError)
        file->systemError = errno ? errno : EIO;
    return Fail(file, error);
}

// Rewrites the whole header area at offset 0; a failure while finishing (final) counts as a close
// error, otherwise as a write error.
int WriteHeader(AviFile* file, bool final, bool indexWritten) {
    uint8_t header[kAviHeaderBytes];
    AviBuildHeader(*file, final, indexWritten, header);
    if (!WriteAt(file->fd, header, sizeof header, 0))
        return FailSystem(file, final ? AVI_ERR_CLOSE : AVI_ERR_WRITE);
    return 0;
}

int WriteChunk(AviFile* file, const char (&tag)[4], uint32_t flags, const uint8_t* data,
               uint32_t length) {
    if (!file || file->fd < 0)
        return -1;
    if (length && !data)
        return Fail(file, AVI_ERR_UNKNOWN);
    // Room is checked for the chunk head and data, the 8-byte idx1 head and 16 bytes for every
    // index entry including this one, so the index still fits when the file is closed. Example:
    // position kAviMaxFileBytes - 100 with one entry and 64 data bytes needs 12 bytes more than
    // the limit.
    const uint64_t needed = static_cast<uint64_t>(file->position) + 8 + length + 8 +
                            (static_cast<uint64_t>(file->index.size()) + 1) * 16;
    if (needed > kAviMaxFileBytes)
        return Fail(file, AVI_ERR_SIZELIMIT);
    // Room for the entry is made before anything is written: an allocation failure then leaves
    // file and index unchanged, and the push_back below has no allocation left to fail.
    if (file->index.size() == file->index.capacity()) {
        try {
            file->index.reserve(file->index.size() + kIndexStep);
        } catch (const std::bad_alloc&) {
            return Fail(file, AVI_ERR_NO_MEM);
        }
    }

    uint8_t head[8];
    std::memcpy(head, tag, 4);
    StoreLE32(head + 4, length);
    uint8_t pad = 0;
    // Head, data and one zero pad byte when the length is odd, so every chunk starts on an even
    // offset. A zero-length chunk writes only its head, and its data may then be null.
    iovec iov[3] = {{head, sizeof head},
                    {const_cast<uint8_t*>(data), length},
                    {&pad, static_cast<size_t>(length & 1)}};
    if (!WriteAllAt(file->fd, iov, 3, file->position))
        return FailSystem(file, AVI_ERR_WRITE);

    // Listed only once its chunk is in the file.
    AviIndexEntry entry{};
    std::memcpy(entry.tag, tag, 4);
    entry.flags = flags;
    // The absolute offset of the chunk's tag, as the idx1 entries carry it.
    entry.offset = file->position;
    entry.length = length;
    file->index.push_back(entry);
    // Moves past the padded chunk: a 5-byte chunk takes 14 bytes.
    file->position += 8 + length + (length & 1);
    file->largestChunk = std::max(file->largestChunk, length);
    return 0;
}

}  // namespace

AviFile::~AviFile() {
    // AviClose sets fd to -1, so a closed file is not closed twice; an unclosed one just loses its
    // index and final header.
    if (fd >= 0)
        ::close(fd);
}

std::unique_ptr<AviFile> AviOpenOutputFile(const char* path, int* error, int* systemError) {
    if (error)
        *error = AVI_ERR_NONE;
    if (systemError)
        *systemError = 0;
    // An allocation failure is reported as AVI_ERR_NO_MEM instead of throwing.
    std::unique_ptr<AviFile> file(new (std::nothrow) AviFile);
    if (!file) {
        if (error)
            *error = AVI_ERR_NO_MEM;
        return nullptr;
    }
    // Null or empty path: AVI_ERR_OPEN with *systemError left at 0, since no system call was made.
    if (!path || !*path) {
        if (error)
            *error = AVI_ERR_OPEN;
        return nullptr;
    }
    // Replaces any existing file; the 0666 mode is reduced by the process's creation mask.
    file->fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file->fd < 0) {
        if (error)
            *error = AVI_ERR_OPEN;
        if (systemError)
            *systemError = errno;
        return nullptr;
    }
    // Zero-filling the header area puts the first chunk at kAviHeaderBytes even before any header
    // has been built.
    static const uint8_t kZeros[kAviHeaderBytes] = {};
    if (!WriteAt(file->fd, kZeros, sizeof kZeros, 0)) {
        if (error)
            *error = AVI_ERR_WRITE;
        if (systemError)
            *systemError = errno;
        return nullptr;  // the destructor closes the descriptor
    }
    file->position = kAviHeaderBytes;
    return file;
}

int AviSetVideo(AviFile* file, int width, int height, double frameRate, const char* codec) {
    if (!file || file->fd < 0)
        return -1;
    file->width = width;
    file->height = height;
    file->frameRate = frameRate;
    // Cleared first so a short code, a null codec or one starting with "RGB" leaves zeros; at most
    // four characters are copied and the rest of the 8 bytes stay NUL.
    std::memset(file->codec, 0, sizeof file->codec);
    if (codec && std::strncmp(codec, "RGB", 3) != 0)
        std::strncpy(file->codec, codec, 4);
    return WriteHeader(file, false, false);
}

int AviSetAudio(AviFile* file, int channels, int samplesPerSec, int bitsPerSample, int format,
                int byteRateValue) {
    if (!file || file->fd < 0)
        return -1;
    // Past kAviMaxAudioTracks the tracks array has no slot; the call fails without touching the
    // header.
    if (file->audioTracks >= kAviMaxAudioTracks)
        return Fail(file, AVI_ERR_UNKNOWN);
    const int n = file->audioTracks;
    AviAudioTrack& t = file->tracks[n];
    t = AviAudioTrack{};
    t.format = format;
    t.channels = channels;
    t.samplesPerSec = samplesPerSec;
    t.bitsPerSample = bitsPerSample;
    t.byteRateValue = byteRateValue;
    t.tag[0] = '0';
    // Track n gets stream number n + 1 (stream 0 is video): "01wb" up to "08wb".
    t.tag[1] = static_cast<char>('1' + n);
    t.tag[2] = 'w';
    t.tag[3] = 'b';
    // The newest track becomes the current one, so later AviWriteAudio calls go to it.
    file->currentTrack = n;
    ++file->audioTracks;
    return WriteHeader(file, false, false);
}

int AviUpdateAudio(AviFile* file, int channels, int samplesPerSec, int bitsPerSample) {
    if (!file || file->fd < 0 || file->audioTracks == 0)
        return -1;
    AviAudioTrack& t = file->tracks[file->currentTrack];
    t.channels = channels;
    t.samplesPerSec = samplesPerSec;
    t.bitsPerSample = bitsPerSample;
    // Kept in bits per second like the value AviSetAudio takes; the header divides it by 8.
    // Example: 2 × 16 × 16000 = 512000, written as 64000.
    t.byteRateValue = channels * bitsPerSample * samplesPerSec;
    return WriteHeader(file, false, false);
}

int AviWriteFrame(AviFile* file, const uint8_t* data, uint32_t length, int keyFrame) {
    static const char kTag[4] = {'0', '0', 'd', 'c'};
    // Taken before WriteChunk moves position; with a null file WriteChunk fails before the value
    // is used.
    const uint32_t position = file ? file->position : 0;
    if (WriteChunk(file, kTag, keyFrame ? kAviKeyFrameFlag : 0, data, length) != 0)
        return -1;
    // The counters change only after the chunk and its index entry were written.
    ++file->videoFrames;
    file->lastFramePosition = position;
    file->lastFrameLength = length;
    return 0;
}

int AviWriteAudio(AviFile* file, const uint8_t* data, uint32_t length) {
    if (!file || file->fd < 0)
        return -1;
    if (file->audioTracks == 0)
        return Fail(file, AVI_ERR_UNKNOWN);
    AviAudioTrack& t = file->tracks[file->currentTrack];
    if (WriteChunk(file, t.tag, 0, data, length) != 0)
        return -1;
    // The byte total sets the stream length in the header (4 × bytes / sample block).
    t.audioBytes += length;
    ++t.chunkCount;
    return 0;
}

int AviWriteText(AviFile* file, const uint8_t* data, uint32_t length) {
    if (!file || file->fd < 0)
        return -1;
    char tag[4];
    AviTextTag(*file, tag);
    return WriteChunk(file, tag, 0, data, length);
}

void AviTextTag(const AviFile& file, char (&tag)[4]) {
    // Players take the chunks of a declared stream for that stream's data (those of stream 0
    // for pictures): the text goes under the first stream number the header leaves free.
    tag[0] = '0';
    // Capped at 9 so the tag stays a digit; eight audio tracks give "09tx", one gives "02tx".
    tag[1] = static_cast<char>('0' + std::min(1 + file.audioTracks, 9));
    tag[2] = 't';
    tag[3] = 'x';
}

int AviClose(AviFile* file) {
    if (!file || file->fd < 0)
        return -1;
    int result = 0;
    bool indexWritten = false;
    // Fixed before the index is appended, so the final "movi" size ends at the last chunk and
    // leaves out idx1.
    file->moviEnd = file->position;
    {
        uint8_t head[8] = {'i', 'd', 'x', '1'};
        const uint32_t bytes = static_cast<uint32_t>(file->index.size() * sizeof(AviIndexEntry));
        StoreLE32(head + 4, bytes);
        iovec iov[2] = {{head, sizeof head}, {file->index.data(), bytes}};
        // When the index cannot be written, the final header is still written, without
        // kFlagHasIndex, and position stays at the end of the chunks.
        if (WriteAllAt(file->fd, iov, 2, file->position)) {
            file->position += 8 + bytes;
            indexWritten = true;
        } else {
            result = FailSystem(file, AVI_ERR_WRITE_INDEX);
        }
    }
    const bool headerWritten = WriteHeader(file, true, indexWritten) == 0;
    if (!headerWritten)
        result = -1;
    // What a failed write left past the end goes; only a regular file is cut back, a device
    // or pipe keeps what was written.
    struct stat st {};
    // Bytes a failed write left past position would trail the file; cutting only after the header
    // is written and only for regular files.
    if (headerWritten && fstat(file->fd, &st) == 0 && S_ISREG(st.st_mode) &&
        ftruncate(file->fd, static_cast<off_t>(file->position)) != 0)
        result = FailSystem(file, AVI_ERR_CLOSE);
    // A close failure is reported only when nothing failed earlier, so the first error's code
    // stays.
    if (::close(file->fd) != 0 && result == 0)
        result = FailSystem(file, AVI_ERR_CLOSE);
    // Later calls then return -1 and the destructor skips the close.
    file->fd = -1;
    return result;
}

int AviGetError(const AviFile* file) {
    // A null file has no error of its own; AVI_ERR_UNKNOWN is returned.
    return file ? file->error : AVI_ERR_UNKNOWN;
}

int AviGetSystemError(const AviFile* file) {
    return file ? file->systemError : 0;
}

const char* AviErrorText(int error) {
    if (error < 0 || error > AVI_ERR_UNKNOWN)
        error = AVI_ERR_UNKNOWN;
    return kErrorTexts[error];
}

void AviBuildHeader(const AviFile& file, bool final, bool indexWritten,
                    uint8_t (&header)[kAviHeaderBytes]) {
    std::memset(header, 0, sizeof header);
    HeaderOut h(header);
    // Both parts of the fraction must be set. Example: 30000/1001 gives (1001 × 1000000 + 15000) /
    // 30000 = 33367 µs with scale 1001 and rate 30000; otherwise scale is 1000000 and rate the
    // frame rate times a million.
    const bool exact = file.rateDen != 0 && file.rateNum != 0;
    const uint32_t usPerFrame =
        exact ? static_cast<uint32_t>((uint64_t{file.rateDen} * 1000000 + file.rateNum / 2) /
                                      file.rateNum)
              : MicrosecondsPerFrame(file.frameRate);
    const uint32_t scale = exact ? file.rateDen : 1000000;
    const uint32_t rate = exact ? file.rateNum : RateTimesMillion(file.frameRate);
    const uint32_t frames = final ? static_cast<uint32_t>(file.videoFrames) : 0;

    h.tag("RIFF");
    // The final size is everything after the 8-byte RIFF head; position is then the end of the
    // file.
    h.u32(final ? file.position - 8 : kAviProvisionalSize);
    h.tag("AVI ");
    h.tag("LIST");
    // The hdrl size is only known after the stream lists; patched below.
    const size_t hdrlSizeAt = h.pos();
    h.u32(0);
    h.tag("hdrl");

    // Main header.
    h.tag("avih");
    h.u32(56);
    h.u32(usPerFrame);
    h.u32(0);
    h.u32(0);
    h.u32(final && !indexWritten ? kFlagInterleaved : kFlagHasIndex | kFlagInterleaved);
    h.u32(frames);
    h.u32(0);
    h.u32(static_cast<uint32_t>(file.audioTracks + 1));
    h.u32(0);
    h.u32(static_cast<uint32_t>(file.width));
    h.u32(static_cast<uint32_t>(file.height));
    h.u32(0);
    // The frame rate cast to an integer (29.97 gives 29) and the two range values go only into the
    // final header.
    h.u32(final ? static_cast<uint32_t>(file.frameRate) : 0);
    h.u32(final ? static_cast<uint32_t>(file.rangeStart) : 0);
    h.u32(final ? static_cast<uint32_t>(file.rangeEnd) : 0);

    // Video stream.
    h.tag("LIST");
    // 4 ("strl") + 8 + 56 ("strh") + 8 + 40 ("strf").
    h.u32(116);
    h.tag("strl");
    h.tag("strh");
    h.u32(56);
    h.tag("vids");
    char handler[4] = {};
    std::memcpy(handler, file.codec, 4);
    h.tag4(handler);
    h.u32(0);  // flags
    h.u32(0);  // priority, language
    h.u32(0);  // initial frames
    h.u32(scale);
    h.u32(rate);
    h.u32(0);  // start
    h.u32(frames);
    h.u32(0);           // suggested buffer
    h.u32(0xFFFFFFFF);  // quality
    h.u32(0);           // sample size
    h.u32(0);           // frame rectangle
    h.u32(0);
    h.tag("strf");
    h.u32(40);
    h.u32(40);
    h.u32(static_cast<uint32_t>(file.width));
    h.u32(static_cast<uint32_t>(file.height));
    h.u16(1);
    h.u16(24);
    h.tag4(handler);
    // Image size at 24 bits per pixel, matching the bit count above.
    h.u32(static_cast<uint32_t>(file.width) * static_cast<uint32_t>(file.height) * 3);
    h.zeros(16);

    // Audio streams.
    for (int i = 0; i < file.audioTracks; ++i) {
        const AviAudioTrack& t = file.tracks[i];
        const uint32_t s = SampleBlock(t);
        h.tag("LIST");
        // 92 bytes of list data; with the 8-byte LIST head each audio stream takes 100 bytes.
        h.u32(4 + 8 + 56 + 8 + 16);
        h.tag("strl");
        h.tag("strh");
        h.u32(56);
        h.tag("auds");
        h.u32(0);
        h.u32(final ? kAviAudioHeaderMark : 0);
        h.u32(final ? static_cast<uint32_t>(file.audioBuffer) : 0);
        h.u32(0);
        // Scale and sample size are the sample block / 4 and the rate is bytes per second: mono
        // 16-bit at 8000 Hz gives s = 4, scale 1, rate 16000.
        h.u32(s / 4);
        h.u32(static_cast<uint32_t>(t.byteRateValue) / 8);
        h.u32(0);
        // Stream length in scale units: 1280 bytes with s = 4 give 1280.
        h.u32(static_cast<uint32_t>(4 * t.audioBytes / s));
        h.u32(0);
        h.u32(0xFFFFFFFF);
        h.u32(s / 4);
        h.u32(0);
        h.u32(0);
        h.tag("strf");
        h.u32(16);
        h.u16(static_cast<uint16_t>(t.format));
        h.u16(static_cast<uint16_t>(t.channels));
        h.u32(static_cast<uint32_t>(t.samplesPerSec));
        h.u32(static_cast<uint32_t>(t.byteRateValue) / 8);
        h.u16(static_cast<uint16_t>(s / 4));
        h.u16(static_cast<uint16_t>(t.bitsPerSample));
    }
    // The hdrl size counts from the "hdrl" tag at offset 20; with one audio track the lists end at
    // 312, giving 292.
    h.patch32(hdrlSizeAt, static_cast<uint32_t>(h.pos() - 20));

    // 76 = "INFO" + 8-byte ISFT head + 64 zero bytes; the provisional header has JUNK in its
    // place.
    if (final) {
        h.tag("LIST");
        h.u32(76);
        h.tag("INFO");
        h.tag("ISFT");
        h.u32(64);
        h.zeros(64);
    }

    // Eight audio stream lists and the INFO list leave well over 8 bytes here.
    h.tag("JUNK");
    // The JUNK data runs up to the "movi" LIST at kAviMoviListOffset, so the chunk data starts at
    // kAviHeaderBytes in either header.
    h.u32(static_cast<uint32_t>(kAviMoviListOffset - (h.pos() + 4)));
    h.zeros(kAviMoviListOffset - h.pos());
    h.tag("LIST");
    // moviEnd is 0 until AviClose sets it, so the chunks' end is position until then.
    const uint32_t moviEnd = file.moviEnd ? file.moviEnd : file.position;
    // Counts from the "movi" tag (offset 2044) to the end of the chunks.
    h.u32(final ? moviEnd - (kAviMoviListOffset + 8) : kAviProvisionalSize);
    h.tag("movi");
}
