/*
 * Exercises a CRecFile end to end for fuzzing. DriveRecFile opens the file, queries its
 * information, then reads, seeks and steps through it with a Reader that wraps the three frame
 * calls. Before each call, Prepare clears both records and rotates the request marker. After a
 * successful call, its buffers go to TouchBytes so that every byte handed out is read.
 */
#include "RecFileDriver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "RecFile.h"

namespace {

// These cap the number of calls, so a file whose reads never report the end still finishes: 32768
// reads, 4096 steps per direction, and 8 reads after each seek.
constexpr int kMaxReads = 1 << 15;
constexpr int kMaxSteps = 1 << 12;
constexpr int kReadsAfterSeek = 8;

// The sink is volatile so the checksum is stored and the byte reads in TouchBytes cannot be
// dropped as dead code.
volatile uint8_t g_sink;

class Reader {
public:
    explicit Reader(CRecFile* file) : m_file(file) {}

    // One read as the engine makes it: both lengths cleared, a request marker that changes
    // from read to read (information frames, the sound channel, none).
    int Read() {
        Prepare();
        int result = m_file->ReadFrame(&m_frame, &m_request);
        Check(result, "ReadFrame");
        return result;
    }
    int StepLater() {
        Prepare();
        int result = m_file->BackwardIFrame(&m_frame, &m_request);
        Check(result, "BackwardIFrame");
        return result;
    }
    int StepEarlier() {
        Prepare();
        int result = m_file->ForwardIFrame(&m_frame, &m_request);
        Check(result, "ForwardIFrame");
        return result;
    }
    uint64_t LastTime() const { return m_frame.time; }

private:
    void Prepare() {
        ++m_calls;
        m_frame.length = 0;
        m_request.length = 0;
        // The marker follows the call count: calls 1, 2 and 4 ask for none, 3 and 6 ask for
        // information frames, 5, 7 and 8 ask for sound, and 10 asks for none again.
        m_request.type = m_calls % 3 == 0    ? AVFRAME_REQ_INFO
                         : (m_calls / 5) % 2 ? AVFRAME_REQ_SOUND
                                             : 0;
    }
    void Check(int result, const char* call) {
        // Only a successful call's lengths are taken to describe its buffers.
        if (result != 0)
            return;
        TouchBytes(m_frame.data, m_frame.length, call);
        TouchBytes(m_request.data, m_request.length, call);
    }

    CRecFile* m_file;
    AVFrameRecord m_frame{};
    AVFrameRecord m_request{};
    int m_calls = 0;
};

void ReadSome(Reader* reader, int count) {
    for (int i = 0; i < count && reader->Read() == 0; ++i) {
    }
}

}  // namespace

void TouchBytes(const void* data, size_t size, const char* what) {
    // Zero bytes return before the null test, so an empty record with a null pointer passes.
    if (size == 0)
        return;
    if (!data) {
        std::fprintf(stderr, "%s delivered %zu bytes at a null pointer\n", what, size);
        std::abort();
    }
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint8_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum = static_cast<uint8_t>(sum + p[i]);
    g_sink = sum;
}

void DriveRecFile(CRecFile* file, const std::string& path, int channel) {
    if (file->Open(path.c_str(), channel, nullptr, 0, 1) != 0) {
        file->Close();
        return;
    }
    PlayInfo info{};
    file->GetFileInfo(&info);
    AVWaveFormat wave{};
    int frameBytes = 0, audioType = 0, subType = 0, videoCoding = 0;
    file->GetWaveFormat(&wave, &frameBytes, &audioType, &subType);
    file->GetVideoDecode(&videoCoding);
    TerminalInfo terminal{};
    file->GetTerminalInfo(&terminal);
    AVIOName ioName{};
    file->GetIOName(&ioName);

    Reader reader(file);
    uint64_t seen = 0;
    for (int i = 0; i < kMaxReads && reader.Read() == 0; ++i) {
        // The fourth frame's time becomes one of the seek targets below.
        if (i == 3)
            seen = reader.LastTime();
    }

    const uint64_t first = info.firstFrameTime;
    const uint64_t last = info.lastFrameTime;
    const uint64_t times[] = {first,     first + (last - first) / 2, last, last + 1000000, seen, 0,
                              UINT64_MAX};
    for (uint64_t t : times) {
        // Each 64-bit time goes in as its low and high 32-bit halves, and the list also reaches
        // past the end, zero and the largest value.
        file->SeekIFrame(static_cast<uint32_t>(t), static_cast<uint32_t>(t >> 32), 0);
        ReadSome(&reader, kReadsAfterSeek);
    }

    file->SeekBegin();
    for (int i = 0; i < kMaxSteps && reader.StepLater() == 0; ++i) {
    }
    for (int i = 0; i < kMaxSteps && reader.StepEarlier() == 0; ++i) {
    }
    // Steps that turn round in the middle of the file.
    file->SeekIFrame(static_cast<uint32_t>(times[1]), static_cast<uint32_t>(times[1] >> 32), 0);
    for (int i = 0; i < 3; ++i) {
        reader.StepEarlier();
        reader.StepLater();
        reader.Read();
    }
    file->SeekBegin();
    ReadSome(&reader, kReadsAfterSeek);

    // After Close, each kind of call is made once more, so the reader is exercised on a closed
    // file.
    file->Close();
    reader.Read();
    reader.StepLater();
    reader.StepEarlier();
    file->SeekBegin();
}
