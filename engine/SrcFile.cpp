/*
 * Reads one channel of a recording file for a conversion. Audio and information blocks go to a
 * callback, and video is either decoded to pictures or kept as compressed frames. Open decodes up
 * to the first picture so its size is known, then seeks back to the file's first frame. Seek,
 * SeekStartOffset and AlignTo position the reader. ReadVideoFrame and ReadIfBehind then advance it
 * one video frame at a time, updating m_currentTime and m_atEnd, which is also set once the stop
 * time from SetEnd is reached. The decoder reports each picture through OnPicture, and
 * CopyPictureTo copies the latest one into a caller's planes.
 */
#include "SrcFile.h"

#include <algorithm>
#include <cstring>

#include "AVFile.h"
#include "AVFileMgr.h"
#include "SystemTime.h"
#include "VDECH264.h"

CSrcFile::CSrcFile() = default;

CSrcFile::~CSrcFile() {
    Close();
}

// Returns 0 on success; the file manager's code when the file cannot be opened; 1 when the decoder
// fails or the file holds no picture. It calls Close first, so an object can be reopened.
int CSrcFile::Open(const char* key, const char* path, int channel, int decode,
                   const PasswordEntry* passwords, int passwordCount) {
    Close();
    m_atEnd = 0;
    m_currentTime = 0;
    m_stopTime = 0;
    m_decode = decode;

    int result = 1;
    m_file = CAVFileMgr::GetInstance()->OpenFile(key, path, channel, passwords, passwordCount, 1,
                                                 &result);
    // A manager that fails without giving a code still yields 1, so a failure never returns 0.
    if (!m_file)
        return result ? result : 1;

    PlayInfo info{};
    m_file->GetFileInfo(&info);
    m_fileStart = info.firstFrameTime;
    // Frame rates below 1 are taken as 25.
    m_frameRate = info.frameRate < 1 ? 25 : info.frameRate;
    // 0 when the recording's start is not a valid time; DeliverText then counts its wall-clock
    // times from 0.
    m_startSeconds = IsValidSystemTime(info.start) ? SystemTimeToUnixUtc(info.start) : 0;

    m_hevc = m_file->GetVideoDecode() == AVVIDEO_HEVC ? 1 : 0;
    m_decoder = std::make_unique<CVDECH264>();
    m_decoder->SetHevc(m_hevc);
    m_decoder->SetCallBack(&CSrcFile::OnPicture, this);
    if (!m_decoder->Open(0)) {
        Close();
        return 1;
    }
    // In copy mode m_output holds the last compressed frame; HandleFrame grows it when a frame is
    // larger.
    if (!decode)
        m_output.assign(kOutputBufferBytes, 0);
    m_outputLength = 0;
    m_keyFrame = 0;

    // Decode up to the first picture, in copy mode too, so that the picture size is known;
    // a file without one cannot be converted.
    m_file->SeekBegin();
    // m_stopTime was cleared above, so this probe stops only at a picture or the file's end.
    while (!m_atEnd && !m_pictureMade)
        ReadVideoFrame(1);
    m_decoder->Flush();
    if (!m_pictureMade) {
        Close();
        return 1;
    }
    // Seek clears m_atEnd and m_fileEnded left by the probe; m_pictureMade stays set, so the
    // picture size remains known.
    Seek(m_fileStart);
    m_outputLength = 0;
    m_keyFrame = 0;
    return 0;
}

// Releases the file and the decoder and clears the picture state, so CopyPictureTo does nothing
// until a new picture is made.
void CSrcFile::Close() {
    if (m_file) {
        m_file->Close();
        m_file.reset();
    }
    if (m_decoder) {
        m_decoder->Close();
        m_decoder.reset();
    }
    m_output.clear();
    m_output.shrink_to_fit();
    m_outputLength = 0;
    m_pictureY = m_pictureU = m_pictureV = nullptr;
    m_pictureWidth = m_pictureHeight = m_pictureUVPitch = 0;
    m_pictureMade = false;
    m_atEnd = 0;
    m_fileEnded = false;
}

int CSrcFile::GetFileInfo(PlayInfo* info) {
    return m_file ? m_file->GetFileInfo(info) : 1;
}

int CSrcFile::GetWaveFormat(AVWaveFormat* format, int* frameBytes, int* audioType, int* subType) {
    return m_file ? m_file->GetWaveFormat(format, frameBytes, audioType, subType) : 1;
}

const char* CSrcFile::GetPluginName() {
    return m_file ? m_file->GetPluginName() : nullptr;
}

void CSrcFile::SetFrameCallBack(SrcFrameCallBack callBack, void* user) {
    m_callBack = callBack;
    m_callBackUser = user;
}

// A negative end, or one equal to the whole duration, reads to the file's end. Otherwise the stop
// time adds 500 ms of margin: endMs 10000 gives m_fileStart + 10,500,000 µs.
void CSrcFile::SetEnd(int endMs) {
    if (!m_file)
        return;
    if (endMs == m_file->GetDuration() || endMs < 0)
        m_stopTime = 0;
    else
        m_stopTime = m_fileStart + 500000 + static_cast<uint64_t>(endMs) * 1000;
}

// Keeps the end the file holds now for EndedEarly; 0 when the duration is unknown.
void CSrcFile::TakeHeldEnd() {
    const int duration = m_file ? m_file->GetDuration() : 0;
    m_heldEnd = duration > 0 ? m_fileStart + static_cast<uint64_t>(duration) * 1000 : 0;
}

// True only when the file's data ran out (m_fileEnded), not when the stop time was reached. At 25
// frames per second the slack is kEndSlackUs + 40,000 µs.
bool CSrcFile::EndedEarly(uint64_t askedEnd) const {
    if (!m_atEnd || !m_fileEnded || m_heldEnd == 0)
        return false;
    // A duration may count the last frame's own interval, or whole seconds only.
    const uint64_t slack = kEndSlackUs + 1000000 / static_cast<uint64_t>(std::max(1, m_frameRate));
    return m_currentTime + slack < std::min(askedEnd, m_heldEnd);
}

// The 64-bit time is passed as low and high 32-bit halves.
void CSrcFile::Seek(uint64_t time) {
    m_file->SeekIFrame(static_cast<uint32_t>(time), static_cast<uint32_t>(time >> 32));
    // The stream jumps: decoding starts again at the key frame the seek found.
    m_decoder->Flush();
    m_atEnd = 0;
    m_fileEnded = false;
}

// Negative offsets count as 0; reading to the first video frame sets m_currentTime to the found
// position.
void CSrcFile::SeekStartOffset(int ms) {
    if (!m_file)
        return;
    Seek(m_fileStart + static_cast<uint64_t>(std::max(ms, 0)) * 1000);
    ReadUntilVideo(m_decode);
}

// The seek lands on a key frame at or before `time`; frames are then read until the reader is
// within kAlignWindowUs of `time` or at the end.
void CSrcFile::AlignTo(uint64_t time) {
    if (!m_file)
        return;
    Seek(time);
    ReadUntilVideo(m_decode);
    while (!m_atEnd && m_currentTime + kAlignWindowUs <= time)
        ReadVideoFrame(m_decode);
}

// Reads one frame when `time` is 0 or the reader is not more than the window ahead of `time`;
// otherwise it waits. Returns m_atEnd.
int CSrcFile::ReadIfBehind(uint64_t time) {
    if (time == 0 || m_currentTime <= time + kAlignWindowUs)
        ReadVideoFrame(m_decode);
    return m_atEnd;
}

// The callback is held off, so audio and information blocks are not delivered twice. Frames are
// read raw, without decoding, and fewer than `count` times come back at the file's end; the file
// is left past the peeked frames.
std::vector<uint64_t> CSrcFile::PeekFrameTimes(int ms, int count) {
    std::vector<uint64_t> times;
    if (!m_file)
        return times;
    const SrcFrameCallBack callBack = m_callBack;
    m_callBack = nullptr;
    Seek(m_fileStart + static_cast<uint64_t>(std::max(ms, 0)) * 1000);
    while (static_cast<int>(times.size()) < count) {
        AVFrameRecord frame{};
        AVFrameRecord request{};
        if (ReadFromFile(&frame, &request) != 0)
            break;
        if ((frame.type == AVFRAME_VIDEO_KEY || frame.type == AVFRAME_VIDEO) && frame.length)
            times.push_back(frame.time);
    }
    m_callBack = callBack;
    return times;
}

// Stops at the first video frame handled, or at the end.
void CSrcFile::ReadUntilVideo(int decode) {
    while (!m_atEnd && !ReadVideoFrame(decode)) {
    }
}

// 1 when a video frame was taken (copy mode) or a picture presented (decode mode), 0 at the end.
// In copy mode the frame that reaches the stop time is still returned, with m_atEnd set.
int CSrcFile::ReadVideoFrame(int decode) {
    if (!m_file || m_atEnd)
        return 0;
    if (decode)
        return NextPicture();
    for (;;) {
        bool videoMet = false;
        // No more records: the file's data ended, which EndedEarly tells apart from a stop time.
        if (!ReadRecord(0, &videoMet)) {
            m_atEnd = 1;
            m_fileEnded = true;
            return 0;
        }
        if (m_stopTime && m_currentTime >= m_stopTime) {
            m_atEnd = 1;
            return 1;
        }
        if (videoMet)
            return 1;
    }
}

// False when the file gives no more records.
bool CSrcFile::ReadRecord(int decode, bool* videoMet) {
    AVFrameRecord frame{};
    AVFrameRecord request{};
    if (ReadFromFile(&frame, &request) != 0)
        return false;
    // An information block that comes with a video frame belongs before it.
    HandleFrame(request, decode, videoMet);
    HandleFrame(frame, decode, videoMet);
    return true;
}

int CSrcFile::ReadFromFile(AVFrameRecord* frame, AVFrameRecord* request) {
    // Each read also asks for sound, so the request record may come back as audio or an
    // information block.
    request->type = AVFRAME_REQ_SOUND;
    return m_file->ReadFrame(frame, request);
}

// After a drain, the loop keeps presenting the held pictures; m_fileEnded stops further reads, and
// m_atEnd is set only when Drain gives none.
int CSrcFile::NextPicture() {
    // The decoder gives pictures in display order after its own delay: frames are fed until
    // one comes out, and at the end of the file it gives up the ones it holds.
    while (m_decoder->PendingPictures() == 0) {
        bool videoMet = false;
        if (m_fileEnded || !ReadRecord(1, &videoMet)) {
            m_fileEnded = true;
            if (m_decoder->Drain() == 0) {
                m_atEnd = 1;
                return 0;
            }
        }
    }
    uint64_t time = 0;
    m_decoder->NextPictureTime(&time);
    m_currentTime = time;
    const int presented = m_decoder->PresentNextPicture();
    if (m_stopTime && m_currentTime >= m_stopTime)
        m_atEnd = 1;
    return presented ? 1 : 0;
}

// Returns 1 only when a copy-mode video frame was stored. Records without data are ignored, and in
// decode mode frames longer than INT32_MAX are dropped.
int CSrcFile::HandleFrame(const AVFrameRecord& record, int decode, bool* videoMet) {
    if (record.length == 0 || !record.data)
        return 0;
    switch (record.type) {
        case AVFRAME_AUDIO:
            if (m_callBack)
                m_callBack(AVFRAME_AUDIO, record.data, record.length,
                           static_cast<uint32_t>(record.time),
                           static_cast<uint32_t>(record.time >> 32), m_callBackUser);
            return 0;
        case AVFRAME_INFO:
            DeliverText(record);
            return 0;
        case AVFRAME_VIDEO_KEY:
        case AVFRAME_VIDEO:
            break;
        default:
            return 0;
    }
    *videoMet = true;
    m_keyFrame = record.type == AVFRAME_VIDEO_KEY ? 1 : 0;
    if (decode) {
        if (record.length > INT32_MAX)
            return 0;
        m_decoder->Send(record.type, record.data, static_cast<int>(record.length), record.time);
        return 0;
    }
    m_currentTime = record.time;
    if (record.length > m_output.size())
        m_output.resize(record.length);
    std::memcpy(m_output.data(), record.data, record.length);
    m_outputLength = record.length;
    return 1;
}

// A block 90 s after the file's first frame, with a start of S seconds, is stamped S + 90.
void CSrcFile::DeliverText(const AVFrameRecord& record) {
    if (!m_callBack)
        return;
    // The block's wall-clock time: the recording's calendar start plus the block's offset.
    const int64_t offsetUs = static_cast<int64_t>(record.time - m_fileStart);
    BuildGpsTextRecord(record.data, record.length, m_startSeconds + offsetUs / 1000000, &m_text);
    m_callBack(AVFRAME_INFO, reinterpret_cast<const uint8_t*>(&m_text), sizeof m_text,
               static_cast<uint32_t>(record.time), static_cast<uint32_t>(record.time >> 32),
               m_callBackUser);
}

// Static decoder callback; `user` is the CSrcFile registered in Open. Only the plane pointers and
// sizes are kept, not the picture.
void CSrcFile::OnPicture(unsigned char* y, int, unsigned char* u, unsigned char* v, int uvPitch,
                         int width, int height, uint32_t, uint32_t, int, void* user) {
    auto* self = static_cast<CSrcFile*>(user);
    self->m_pictureY = y;
    self->m_pictureU = u;
    self->m_pictureV = v;
    self->m_pictureWidth = width;
    self->m_pictureHeight = height;
    self->m_pictureUVPitch = uvPitch;
    self->m_pictureMade = true;
}

void CSrcFile::GetPictureSize(int* width, int* height) const {
    if (width)
        *width = m_pictureWidth;
    if (height)
        *height = m_pictureHeight;
}

// Copies the picture clipped to maxWidth x maxHeight; the source luma pitch is taken as the
// picture width and chroma is half size. A 704x576 picture into a 352x288 tile copies 288 luma
// rows of 352 bytes and 144 chroma rows of 176.
void CSrcFile::CopyPictureTo(uint8_t* y, int yPitch, uint8_t* u, uint8_t* v, int uvPitch,
                             int maxWidth, int maxHeight) const {
    if (!m_pictureMade || !y || !u || !v)
        return;
    const int w = std::min(m_pictureWidth, maxWidth);
    const int h = std::min(m_pictureHeight, maxHeight);
    if (w <= 0 || h <= 0)
        return;
    for (int row = 0; row < h; ++row)
        std::memcpy(y + static_cast<ptrdiff_t>(row) * yPitch,
                    m_pictureY + static_cast<size_t>(row) * static_cast<size_t>(m_pictureWidth),
                    static_cast<size_t>(w));
    for (int row = 0; row < h / 2; ++row) {
        const size_t from = static_cast<size_t>(row) * static_cast<size_t>(m_pictureUVPitch);
        std::memcpy(u + static_cast<ptrdiff_t>(row) * uvPitch, m_pictureU + from,
                    static_cast<size_t>(w / 2));
        std::memcpy(v + static_cast<ptrdiff_t>(row) * uvPitch, m_pictureV + from,
                    static_cast<size_t>(w / 2));
    }
}
