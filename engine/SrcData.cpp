#include "SrcData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AviWriter.h"
#include "Event.h"
#include "SystemTime.h"

namespace {

// Frames looked at to find the source's finest frame interval.
constexpr int kRateProbeFrames = 120;
// Copy frames held back to learn their decode times: more than any stream reorders.
constexpr size_t kCopyReorderWindow = 8;

void GridOf(int count, int* rows, int* columns) {
    if (count <= 1) {
        *rows = 1;
        *columns = 1;
    } else if (count == 2) {
        *rows = 1;
        *columns = 2;
    } else if (count <= 4) {
        *rows = 2;
        *columns = 2;
    } else if (count <= 6) {
        *rows = 2;
        *columns = 3;
    } else {
        *rows = 3;
        *columns = 3;
    }
}

}  // namespace

CSrcData::CSrcData() = default;

CSrcData::~CSrcData() {
    Close();
}

int CSrcData::Open(const char* key, const char (*paths)[AV_PATH_SIZE], const int* channels,
                   int count, int reencode, int audioIndex, SrcFrameCallBack callBack,
                   const PasswordEntry* passwords, int passwordCount, void* user, int* widths,
                   int* heights) {
    Close();
    if (!paths || count < 1 || count > kMaxReaders)
        return 1;
    // Copy mode writes one channel's frames as they are: one file per channel.
    if (!reencode && count > 1)
        return 1;
    m_reencode = reencode ? 1 : 0;
    m_masterIndex = -1;
    m_highestFrameRate = 0;
    m_firstChannel = channels ? channels[0] : 0;

    int highestIndex = -1;
    for (int i = 0; i < count; ++i) {
        // A slot without its terminating zero holds a path that did not fit: refused.
        if (!std::memchr(paths[i], '\0', AV_PATH_SIZE)) {
            Close();
            return 1;
        }
        auto reader = std::make_unique<CSrcFile>();
        const int result = reader->Open(key, paths[i], channels ? channels[i] : i, m_reencode,
                                        passwords, passwordCount);
        if (result != 0) {
            Close();
            return result;
        }
        if (reader->GetFrameRate() > m_highestFrameRate) {
            m_highestFrameRate = reader->GetFrameRate();
            highestIndex = i;
        }
        int w = 0, h = 0;
        reader->GetPictureSize(&w, &h);
        if (widths)
            widths[i] = w;
        if (heights)
            heights[i] = h;
        if (m_masterIndex < 0 ||
            reader->GetFileStart() < m_readers[m_masterIndex]->GetFileStart()) {
            m_masterIndex = i;
        }
        m_readers.push_back(std::move(reader));
    }

    m_readers[0]->GetPictureSize(&m_tileWidth, &m_tileHeight);
    for (int i = 1; i < count; ++i) {
        int w = 0, h = 0;
        m_readers[i]->GetPictureSize(&w, &h);
        if (w != m_tileWidth && h != m_tileHeight) {
            Close();
            return 1;
        }
    }
    if (m_readers[m_masterIndex]->GetFrameRate() < m_highestFrameRate)
        m_masterIndex = highestIndex;
    m_masterStart = m_readers[m_masterIndex]->GetFileStart();
    for (int i = 0; i < count; ++i) {
        if (i != m_masterIndex)
            m_followers.push_back(m_readers[i].get());
    }

    m_audioIndex = audioIndex >= 0 && audioIndex < count ? audioIndex : 0;
    m_readers[m_audioIndex]->SetFrameCallBack(callBack, user);

    GridOf(count, &m_rows, &m_columns);
    if (!m_reencode) {
        m_mosaicWidth = m_tileWidth;
        m_mosaicHeight = m_tileHeight;
        return 0;
    }
    // The encoder takes planar 4:2:0 pictures: the mosaic's sizes are made even.
    m_mosaicWidth = (m_tileWidth * m_columns + 1) & ~1;
    m_mosaicHeight = (m_tileHeight * m_rows + 1) & ~1;
    const size_t lumaBytes =
        static_cast<size_t>(m_mosaicWidth) * static_cast<size_t>(m_mosaicHeight);
    m_mosaic.assign(2 * lumaBytes, 0);
    m_mosaicY = m_mosaic.data();
    m_mosaicU = m_mosaicY + lumaBytes;
    m_mosaicV = m_mosaicU + lumaBytes / 4;
    m_encoded.assign(2 * lumaBytes, 0);
    if (!m_encoder.Create(m_mosaicWidth, m_mosaicHeight)) {
        Close();
        return 1;
    }
    return 0;
}

void CSrcData::Close() {
    m_crew.Finish();
    m_followers.clear();
    m_readers.clear();
    m_mosaic.clear();
    m_mosaic.shrink_to_fit();
    m_mosaicY = m_mosaicU = m_mosaicV = nullptr;
    m_encoded.clear();
    m_encoded.shrink_to_fit();
    m_encoder.Destroy();
    {
        std::lock_guard<std::mutex> lock(m_spareLock);
        m_spareMosaics.clear();
    }
    m_masterIndex = -1;
    m_audioIndex = 0;
    m_output = nullptr;
}

CSrcFile* CSrcData::GetReader(int index) const {
    return index >= 0 && index < static_cast<int>(m_readers.size()) ? m_readers[index].get()
                                                                    : nullptr;
}

int CSrcData::IsMasterHevc() const {
    return m_masterIndex >= 0 ? m_readers[m_masterIndex]->IsHevc() : 0;
}

void CSrcData::SetRange(int startMs, int endMs) {
    if (m_masterIndex < 0)
        return;
    CSrcFile* master = m_readers[m_masterIndex].get();
    m_copyQueue.clear();
    m_copyStarted = false;
    m_copyNextSlot = 0;
    if (!m_reencode) {
        // The copy keeps the source's timing at its finest interval: measured on the frames
        // the range starts with.
        m_copyRateNum = m_copyRateDen = 0;
        FinestRate(master->PeekFrameTimes(startMs, kRateProbeFrames), &m_copyRateNum,
                   &m_copyRateDen);
    }
    // The end first: a range after an earlier, shorter one must not stop at its end.
    master->SetEnd(endMs);
    m_askedEnd = endMs < 0 ? UINT64_MAX : m_masterStart + static_cast<uint64_t>(endMs) * 1000;
    for (const auto& reader : m_readers)
        reader->TakeHeldEnd();
    master->SeekStartOffset(startMs);
    for (CSrcFile* follower : m_followers)
        follower->AlignTo(master->GetCurrentTime());
    // The channels of a re-encode are decoded side by side: one thread besides the
    // conversion's for each follower after the first.
    m_crew.Start(m_reencode && m_followers.size() > 1 ? m_followers.size() - 1 : 0);
    // Every reader now holds the frame of the range's start, which the first step writes.
    m_firstStep = true;
    m_outputSlots = 0;
}

void CSrcData::SetOutput(AviFile* output) {
    m_output = output;
}

int64_t CSrcData::OutputFramesBefore(uint64_t spanUs) {
    return static_cast<int64_t>((spanUs + kReencodeIntervalUs - 1) / kReencodeIntervalUs);
}

int CSrcData::Step(int64_t* elapsedMs) {
    if (m_masterIndex < 0)
        return 0;
    CSrcFile* master = m_readers[m_masterIndex].get();
    auto elapsed = [&] {
        if (elapsedMs)
            *elapsedMs = static_cast<int64_t>(master->GetCurrentTime() - m_masterStart) / 1000;
    };
    if (m_firstStep) {
        // The frames SetRange read are the first; a range past the end has none.
        if (master->IsAtEnd()) {
            elapsed();
            return AnyEndedEarly() ? kSourceEndedEarly : 0;
        }
    } else {
        const bool masterEnded = master->ReadIfBehind(0) != 0;
        if (!masterEnded)
            ReadFollowers(master->GetCurrentTime());
        const bool endedEarly = AnyEndedEarly();
        if (masterEnded || endedEarly) {
            // What was read so far is the file's; a reader that ended early ends it there.
            elapsed();
            const int finished = m_reencode ? FinishMosaic() : WriteQueuedCopies(0);
            if (finished < 0)
                return -1;
            return endedEarly ? kSourceEndedEarly : 0;
        }
    }
    elapsed();
    const uint64_t now = master->GetCurrentTime();
    if (m_firstStep) {
        m_firstStepTime = now;
        m_lastStepTime = now;
        m_lastIntervalUs = 0;
    }
    int result = 1;
    if (m_reencode) {
        // The mosaic shown so far lasts until the master's new frame; then it is replaced.
        if (!m_firstStep && now > m_lastStepTime) {
            m_lastIntervalUs = now - m_lastStepTime;
            if (EncodeUntil(now) < 0)
                return -1;
        }
        ComposeMosaic();
    } else {
        result = WriteCopy();
    }
    m_firstStep = false;
    m_lastStepTime = std::max(m_lastStepTime, now);
    return result;
}

bool CSrcData::AnyEndedEarly() const {
    return std::any_of(m_readers.begin(), m_readers.end(),
                       [this](const auto& reader) { return reader->EndedEarly(m_askedEnd); });
}

void CSrcData::ReadFollowers(uint64_t now) {
    // Each reader is used by one thread only; the audio channel's reader is the one that
    // queues writes while it reads, so they keep their order before the step's pictures.
    m_crew.RunParts(m_followers.size(),
                    [this, now](size_t i) { m_followers[i]->ReadIfBehind(now); });
}

int CSrcData::WriteCopy() {
    const CSrcFile* reader = m_readers[0].get();
    CopyFrame frame;
    frame.data.assign(reader->FrameData(), reader->FrameData() + reader->FrameLength());
    frame.key = reader->IsKeyFrame();
    frame.time = reader->GetCurrentTime();
    m_copyQueue.push_back(std::move(frame));
    return WriteQueuedCopies(kCopyReorderWindow) < 0 ? -1 : 1;
}

int CSrcData::WriteQueuedCopies(size_t keep) {
    const uint64_t interval =
        m_copyRateNum ? (uint64_t{m_copyRateDen} * 1000000 + m_copyRateNum / 2) / m_copyRateNum : 0;
    while (m_copyQueue.size() > keep) {
        // Frames come in decode order; a stream that reorders them gives each its
        // presentation time, so a frame's decode time is the smallest time of those still
        // to come (the window holds more than any stream reorders).
        uint64_t decodeTime = m_copyQueue.front().time;
        for (const CopyFrame& f : m_copyQueue)
            decodeTime = std::min(decodeTime, f.time);
        if (m_copyStarted)
            decodeTime = std::max(decodeTime, m_copyLastTime);
        int64_t slot = m_copyNextSlot;
        if (!m_copyStarted) {
            m_copyStarted = true;
            m_copyFirstTime = decodeTime;
        } else if (interval) {
            slot = static_cast<int64_t>((decodeTime - m_copyFirstTime + interval / 2) / interval);
        }
        m_copyLastTime = decodeTime;
        // A gap in the source: empty frames, which players read as dropped ones, keep the
        // pictures at their times and so with the sound.
        for (; m_copyNextSlot < slot; ++m_copyNextSlot) {
            if (m_stop && m_stop->IsSet())
                break;
            if (AviWriteFrame(m_output, nullptr, 0, 0) != 0)
                return -1;
        }
        const CopyFrame& f = m_copyQueue.front();
        if (AviWriteFrame(m_output, f.data.data(), static_cast<uint32_t>(f.data.size()), f.key) !=
            0)
            return -1;
        ++m_framesWritten;
        m_copyNextSlot = std::max(m_copyNextSlot, slot) + 1;
        m_copyQueue.pop_front();
    }
    return 0;
}

bool CSrcData::FinestRate(std::vector<uint64_t> times, uint32_t* num, uint32_t* den) {
    std::sort(times.begin(), times.end());
    std::vector<uint64_t> steps;
    for (size_t i = 1; i < times.size(); ++i) {
        if (times[i] > times[i - 1])
            steps.push_back(times[i] - times[i - 1]);
    }
    if (steps.empty())
        return false;
    // The finest interval: the steps close to the smallest one, averaged (readers that
    // give whole milliseconds make 29.97 frames per second steps of 33 and 34 ms).
    const uint64_t smallest = *std::min_element(steps.begin(), steps.end());
    uint64_t sum = 0, count = 0;
    for (uint64_t step : steps) {
        if (step * 2 <= smallest * 3) {
            sum += step;
            ++count;
        }
    }
    const double intervalUs = static_cast<double>(sum) / static_cast<double>(count);
    const double rate = 1000000.0 / intervalUs;
    if (rate < 0.5 || rate > 1000)
        return false;
    // Whole rates and the broadcast ones just below them (n x 1000 / 1001) exactly.
    for (uint32_t whole = 1; whole <= 240; ++whole) {
        if (std::fabs(rate - whole) <= whole * 0.0002) {
            *num = whole;
            *den = 1;
            return true;
        }
        const double broadcast = whole * 1000.0 / 1001.0;
        if (std::fabs(rate - broadcast) <= broadcast * 0.0002) {
            *num = whole * 1000;
            *den = 1001;
            return true;
        }
    }
    *num = 1000000;
    *den = static_cast<uint32_t>(intervalUs + 0.5);
    return true;
}

void CSrcData::ComposeMosaic() {
    const int count = static_cast<int>(m_readers.size());
    const int halfWidth = m_mosaicWidth / 2;
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            const int index = c + m_columns * r;
            if (index >= count)
                continue;  // an empty grid place keeps what the buffer held
            const size_t yOffset = static_cast<size_t>(r) * m_mosaicWidth * m_tileHeight +
                                   static_cast<size_t>(c) * m_tileWidth;
            const size_t uvOffset = static_cast<size_t>(r) * halfWidth * (m_tileHeight / 2) +
                                    static_cast<size_t>(c) * m_tileWidth / 2;
            m_readers[index]->CopyPictureTo(m_mosaicY + yOffset, m_mosaicWidth,
                                            m_mosaicU + uvOffset, m_mosaicV + uvOffset, halfWidth,
                                            m_tileWidth, m_tileHeight);
        }
    }
}

int CSrcData::EncodeUntil(uint64_t time) {
    // Output frame k shows what the source showed k x 40 ms after the first picture.
    const int64_t target = time > m_firstStepTime ? OutputFramesBefore(time - m_firstStepTime) : 0;
    if (m_outputSlots >= target)
        return 0;
    const int64_t frames = target - m_outputSlots;
    m_outputSlots = target;
    if (!m_writes)
        return EncodeFrames(m_mosaic, frames);
    // The next step composes its pictures into the mosaic while this one is encoded.
    std::shared_ptr<std::vector<uint8_t>> picture = MosaicCopy();
    return m_writes->Add([this, picture, frames] {
        const int result = EncodeFrames(*picture, frames);
        std::lock_guard<std::mutex> lock(m_spareLock);
        m_spareMosaics.push_back(picture);
        return result;
    })
               ? 0
               : -1;
}

std::shared_ptr<std::vector<uint8_t>> CSrcData::MosaicCopy() {
    std::shared_ptr<std::vector<uint8_t>> copy;
    {
        std::lock_guard<std::mutex> lock(m_spareLock);
        if (!m_spareMosaics.empty()) {
            copy = std::move(m_spareMosaics.back());
            m_spareMosaics.pop_back();
        }
    }
    if (!copy)
        copy = std::make_shared<std::vector<uint8_t>>();
    copy->assign(m_mosaic.begin(), m_mosaic.end());
    return copy;
}

int CSrcData::EncodeFrames(const std::vector<uint8_t>& picture, int64_t frames) {
    for (int64_t i = 0; i < frames; ++i) {
        if (m_stop && m_stop->IsSet())
            return 0;
        int key = 0;
        int length = 0;
        m_encoder.Encode(picture.data(), m_mosaicWidth, m_encoded.data(),
                         static_cast<int>(m_encoded.size()), &key, &length);
        if (length < 0) {
            // Not a frame: nothing is written for it.
            ++m_encoderErrors;
            continue;
        }
        if (AviWriteFrame(m_output, m_encoded.data(), static_cast<uint32_t>(length), key) != 0)
            return -1;
        ++m_framesWritten;
    }
    return 0;
}

int CSrcData::FinishMosaic() {
    if (m_firstStep)
        return 0;
    // The last picture lasts as long as the frames before it did.
    uint64_t interval = m_lastIntervalUs;
    if (interval == 0)
        interval = 1000000 / static_cast<uint64_t>(std::max(1, m_highestFrameRate));
    const uint64_t end = m_lastStepTime + interval;
    // The audio channel's sound up to the end of the last picture, when another reader is
    // the master.
    if (m_audioIndex != m_masterIndex) {
        CSrcFile* audio = m_readers[m_audioIndex].get();
        while (!audio->IsAtEnd() && audio->GetCurrentTime() < end)
            audio->ReadVideoFrame(1);
    }
    return EncodeUntil(end) < 0 ? -1 : 0;
}

int CSrcData::GetWaveFormat(AVWaveFormat* format, int* frameBytes, int* audioType, int* subType) {
    CSrcFile* reader = GetReader(m_audioIndex);
    return reader ? reader->GetWaveFormat(format, frameBytes, audioType, subType) : 1;
}

uint64_t CSrcData::GetElapsed() const {
    if (m_readers.empty())
        return 0;
    return m_readers[0]->GetCurrentTime() - m_readers[0]->GetFileStart();
}

const char* CSrcData::GetPluginName() {
    return m_readers.empty() ? nullptr : m_readers[0]->GetPluginName();
}

int64_t CSrcData::GetMasterStartSeconds() {
    if (m_masterIndex < 0)
        return 0;
    PlayInfo info{};
    m_readers[m_masterIndex]->GetFileInfo(&info);
    return IsValidSystemTime(info.start) ? SystemTimeToUnixUtc(info.start) : 0;
}

uint64_t CSrcData::GetSteppedSpan() const {
    return m_lastStepTime > m_firstStepTime ? m_lastStepTime - m_firstStepTime : 0;
}
