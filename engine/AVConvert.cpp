#include "AVConvert.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ADEC.h"
#include "ADECFactory.h"
#include "AVFile.h"
#include "AviWriter.h"
#include "DebugTrace.h"
#include "LogWriter.h"
#include "SrcData.h"

namespace {

// Room for one decode: the AAC decoder is told it as a 16-bit byte count; the G.711 decoder
// writes two bytes per input byte, so its records are decoded in pieces of half of it.
constexpr uint32_t kDecodeRoom = 65534;
constexpr uint32_t kG711Piece = kDecodeRoom / 2;
// The plug-in whose recordings carry a frame rate that the measured one must not replace.
constexpr const char* kFixedRatePlugin = "libsorvat_alder.so";
// Measured and declared rates further apart than this make the measured one the file's.
constexpr double kFrameRateTolerance = 3.0;

bool SameFile(const char* a, const char* b) {
    struct stat sa {
    }, sb{};
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

CAVConvert::CAVConvert() : m_pcm(kDecodeRoom) {}

CAVConvert::~CAVConvert() {
    Close();
}

int CAVConvert::Open(const char* key, const char (*paths)[AV_PATH_SIZE], const int* channels,
                     int count, int reencode, int audioIndex, const PasswordEntry* passwords,
                     int passwordCount, int* widths, int* heights) {
    Close();
    if (!paths || count < 1 || count > CSrcData::kMaxReaders)
        return 1;
    auto source = std::make_unique<CSrcData>();
    const int result =
        source->Open(key, paths, channels, count, reencode, audioIndex, &CAVConvert::OnSourceFrame,
                     passwords, passwordCount, this, widths, heights);
    if (result != 0)
        return result;
    m_source = std::move(source);
    m_sourcePaths.clear();
    for (int i = 0; i < count; ++i)
        m_sourcePaths.emplace_back(paths[i], strnlen(paths[i], AV_PATH_SIZE));
    m_mp4 = CAVFile::IsMp4Path(m_sourcePaths[0].c_str());
    std::memset(m_codec, 0, sizeof m_codec);
    std::strcpy(m_codec, reencode ? "xvid" : (m_source->IsMasterHevc() ? "HEVC" : "h264"));
    return 0;
}

void CAVConvert::SetCallBack(void* user, ConvertProgressCallBack callBack) {
    m_callBackUser = user;
    m_callBack = callBack;
}

bool CAVConvert::IsSourcePath(const char* path) const {
    for (const std::string& source : m_sourcePaths) {
        if (SameFile(source.c_str(), path))
            return true;
    }
    return false;
}

int CAVConvert::Start(int startMs, int endMs, const char* outputPath) {
    if (m_output || !m_source || !outputPath || !*outputPath)
        return 1;
    // Opening the output truncates it: a recording is never its own output.
    if (IsSourcePath(outputPath)) {
        CLogWriter::GetInstance()->Write(2, "convert: output %s is a source file", outputPath);
        return 1;
    }
    int error = 0;
    int systemError = 0;
    m_output = AviOpenOutputFile(outputPath, &error, &systemError);
    m_systemError = systemError;
    if (!m_output) {
        CLogWriter::GetInstance()->Write(2, "convert: %s for %s: %s", AviErrorText(error),
                                         outputPath, std::strerror(systemError));
        return 1;
    }
    m_writeError = 0;
    m_sourceEndedEarly = false;

    const int64_t start = m_source->GetMasterStartSeconds();
    m_output->rangeStart = static_cast<int>(start + startMs / 1000);
    m_output->rangeEnd = static_cast<int>(start + endMs / 1000);

    const double rate =
        m_source->IsReencode() ? CSrcData::kReencodeFrameRate : m_source->GetHighestFrameRate();
    int headers = AviSetVideo(m_output.get(), m_source->GetMosaicWidth(),
                              m_source->GetMosaicHeight(), rate, m_codec);

    // The audio track is declared as the chosen channel gives it; decoded audio is 16-bit.
    AVWaveFormat format{};
    int frameBytes = 0;
    int subType = 0;
    m_audioType = AVAUDIO_NONE;
    m_source->GetWaveFormat(&format, &frameBytes, &m_audioType, &subType);
    int audioChannels = format.channels;
    int samplesPerSec = static_cast<int>(format.samplesPerSec);
    int bits = 16;
    if (m_audioType == AVAUDIO_PCM && format.bitsPerSample)
        bits = format.bitsPerSample;
    if (audioChannels <= 0 || samplesPerSec <= 0) {
        audioChannels = 1;
        samplesPerSec = 8000;
    }
    headers |= AviSetAudio(m_output.get(), audioChannels, samplesPerSec, bits, AVWAVE_FORMAT_PCM,
                           audioChannels * bits * samplesPerSec);
    if (headers != 0) {
        m_systemError = AviGetSystemError(m_output.get());
        CLogWriter::GetInstance()->Write(2, "convert: %s for %s",
                                         AviErrorText(AviGetError(m_output.get())), outputPath);
        AviClose(m_output.get());
        m_output.reset();
        return 1;
    }
    m_output->audioBuffer = frameBytes;
    m_audioDecoder.reset();
    m_audioDecoderMade = false;
    m_audioFormatTaken = false;
    m_rawPcm = 0;

    // The thread reports to the callback set when it starts.
    m_runCallBack = m_callBack;
    m_runCallBackUser = m_callBackUser;
    m_source->SetOutput(m_output.get());
    m_writes.Start(m_source->IsReencode() != 0);
    m_source->SetWriteQueue(&m_writes);
    m_source->SetStopEvent(&m_thread.m_hStopEvent);
    m_source->SetRange(startMs, endMs);
    if (!m_source->IsReencode()) {
        // The copy is written at the source's finest frame interval, as an exact fraction.
        m_source->GetCopyRate(&m_output->rateNum, &m_output->rateDen);
        if (m_output->rateDen)
            m_output->frameRate = static_cast<double>(m_output->rateNum) / m_output->rateDen;
    }
    if (!m_thread.Start(&CAVConvert::ThreadProc, this)) {
        m_writes.Finish();
        AviClose(m_output.get());
        m_output.reset();
        return 1;
    }
    return 0;
}

bool CAVConvert::IsRunning() const {
    return m_thread.IsStarted() && !m_thread.HasEnded();
}

int CAVConvert::Stop() {
    if (!m_output)
        return 0;
    m_thread.Stop(kInfinite);
    m_writes.Finish();
    // A copy holds a few frames back to learn their decode times: they belong to the file.
    if (m_source && !m_source->IsReencode() && m_source->FlushCopies() < 0)
        NoteWrite(-1);
    m_audioDecoder.reset();
    m_audioDecoderMade = false;
    m_rawPcm = 0;
    FixFrameRate();
    const int result = AviClose(m_output.get());
    if (result != 0) {
        if (!m_systemError)
            m_systemError = AviGetSystemError(m_output.get());
        CLogWriter::GetInstance()->Write(2, "convert: %s",
                                         AviErrorText(AviGetError(m_output.get())));
    }
    m_output.reset();
    // A file cut by a failure is finished, and still not what was asked.
    return result == 0 && !m_writeError && !m_sourceEndedEarly ? 0 : 1;
}

void CAVConvert::Close() {
    Stop();
    m_source.reset();
    m_sourcePaths.clear();
}

uint32_t CAVConvert::ThreadProc(void* user) {
    return static_cast<CAVConvert*>(user)->ConvertProcess();
}

uint32_t CAVConvert::ConvertProcess() {
    DebugTrace("ConvertProcess Begin \n");
    int64_t elapsed = 0;
    bool ended = false;
    for (int step = 0; !m_thread.m_hStopEvent.IsSet(); ++step) {
        if (m_writeError)
            break;
        const int result = m_source->Step(&elapsed);
        if (result == 0) {
            ended = true;
            break;
        }
        if (result == CSrcData::kSourceEndedEarly) {
            m_sourceEndedEarly = true;
            break;
        }
        if (result < 0) {
            NoteWrite(-1);
            break;
        }
        if (step % kProgressEverySteps == 0 && m_runCallBack)
            m_runCallBack(CONVERT_PROGRESS, static_cast<int>(elapsed), m_runCallBackUser);
        if (step % kYieldEverySteps == 0)
            usleep(5000);
    }
    m_source->FinishSteps();
    // What is still queued is written before the end is told.
    if (!m_writes.Finish())
        NoteWrite(-1);
    if (m_writeError) {
        CLogWriter::GetInstance()->Write(2, "convert: %s", AviErrorText(m_writeError));
        if (m_runCallBack)
            m_runCallBack(CONVERT_FAILED, m_writeError, m_runCallBackUser);
    } else if (m_sourceEndedEarly) {
        // The file holds the recording up to where its reading ended: said first, so the
        // failure that follows is known with how much was converted.
        CLogWriter::GetInstance()->Write(2, "convert: the recording ended early, at %lld ms",
                                         static_cast<long long>(elapsed));
        if (m_runCallBack) {
            m_runCallBack(CONVERT_PROGRESS, static_cast<int>(elapsed), m_runCallBackUser);
            m_runCallBack(CONVERT_FAILED, CONVERT_SOURCE_ENDED, m_runCallBackUser);
        }
    } else if (ended && m_runCallBack) {
        m_runCallBack(CONVERT_ENDED, static_cast<int>(elapsed), m_runCallBackUser);
    }
    DebugTrace("ConvertProcess End \n");
    return 0;
}

void CAVConvert::NoteWrite(int result) {
    if (result == 0 || m_writeError)
        return;
    m_writeError = AviGetError(m_output.get());
    if (m_writeError == AVI_ERR_NONE)
        m_writeError = AVI_ERR_UNKNOWN;
    m_systemError = AviGetSystemError(m_output.get());
}

void CAVConvert::OnSourceFrame(int type, const uint8_t* data, uint32_t length, uint32_t, uint32_t,
                               void* user) {
    auto* self = static_cast<CAVConvert*>(user);
    if (!self->m_output || self->m_writeError || !data || length == 0 ||
        (type != AVFRAME_INFO && type != AVFRAME_AUDIO))
        return;
    // The data lasts only for this call: the queued write keeps a copy.
    self->m_writes.Add([self, type, copy = std::vector<uint8_t>(data, data + length)] {
        self->WriteSourceFrame(type, copy.data(), static_cast<uint32_t>(copy.size()));
        return self->m_writeError.load();
    });
}

void CAVConvert::WriteSourceFrame(int type, const uint8_t* data, uint32_t length) {
    if (type == AVFRAME_INFO)
        NoteWrite(AviWriteText(m_output.get(), data, length));
    else
        WriteAudioFrame(data, length);
}

void CAVConvert::MakeAudioDecoder() {
    m_audioDecoderMade = true;
    if (m_audioType == AVAUDIO_PCM) {
        m_rawPcm = 1;
        return;
    }
    AVWaveFormat format{};
    int frameBytes = 0, audioType = AVAUDIO_NONE, subType = 0;
    m_source->GetWaveFormat(&format, &frameBytes, &audioType, &subType);
    m_audioDecoder = CADECFactoryByType(audioType, subType, m_mp4);
}

void CAVConvert::WritePcm(const uint8_t* pcm, uint32_t bytes) {
    NoteWrite(AviWriteAudio(m_output.get(), pcm, bytes));
}

void CAVConvert::TakeDecodedFormat() {
    // AAC and the voice codings give their own rate and channel count, which need not be
    // what the recording announced.
    if (m_audioFormatTaken || m_audioType == AVAUDIO_G711A || m_audioType == AVAUDIO_G711U)
        return;
    int rate = 0, channels = 0;
    if (!m_audioDecoder->GetOutputFormat(&rate, &channels) || rate <= 0 || channels <= 0)
        return;
    m_audioFormatTaken = true;
    const AviAudioTrack& track = m_output->tracks[m_output->currentTrack];
    if (track.channels != channels || track.samplesPerSec != rate || track.bitsPerSample != 16)
        AviUpdateAudio(m_output.get(), channels, rate, 16);
}

void CAVConvert::WriteAudioFrame(const uint8_t* data, uint32_t length) {
    if (!m_audioDecoderMade)
        MakeAudioDecoder();
    if (m_rawPcm) {
        WritePcm(data, length);
        return;
    }
    if (!m_audioDecoder)
        return;
    uint8_t* pcm = m_pcm.data();
    uint16_t samples = 0;

    if (m_audioType == AVAUDIO_G711A || m_audioType == AVAUDIO_G711U) {
        // A G.711 record is one run of samples, however long.
        for (uint32_t at = 0; at < length && !m_writeError; at += kG711Piece) {
            const uint32_t piece = std::min(kG711Piece, length - at);
            samples = static_cast<uint16_t>(kDecodeRoom);
            if (m_audioDecoder->Decode(data + at, piece, pcm, &samples) && samples)
                WritePcm(pcm, static_cast<uint32_t>(samples) * 2);
        }
        return;
    }
    if (m_audioType == AVAUDIO_AAC) {
        samples = static_cast<uint16_t>(kDecodeRoom);
        m_audioDecoder->Decode(data, length, pcm, &samples);
        if (samples) {
            TakeDecodedFormat();
            WritePcm(pcm, static_cast<uint32_t>(samples) * 2);
        }
        return;
    }
    // Voice codings: a record holds one or more voice frames, each with its own length.
    uint32_t at = 0;
    while (!m_writeError && length - at >= 4 && data[at] == 0x00 && data[at + 1] == 0x01) {
        const uint32_t frame = VoiceFrameLength(data + at, length - at);
        if (frame == 0 || frame > length - at)
            break;
        samples = static_cast<uint16_t>(kDecodeRoom);
        if (m_audioDecoder->Decode(data + at, frame, pcm, &samples) && samples) {
            TakeDecodedFormat();
            WritePcm(pcm, static_cast<uint32_t>(samples) * 2);
        }
        at += frame;
    }
}

void CAVConvert::FixFrameRate() {
    if (!m_source || !m_output)
        return;
    if (m_source->IsReencode()) {
        m_output->frameRate = CSrcData::kReencodeFrameRate;
        return;
    }
    const char* plugin = m_source->GetPluginName();
    if (plugin && std::strcmp(plugin, kFixedRatePlugin) == 0)
        return;
    // A copy written at the source's own finest interval keeps that rate: gaps were filled.
    if (m_output->rateDen)
        return;
    // The rate the written frames were recorded at: the intervals between the first and the
    // last frame written.
    const int frames = m_output->videoFrames;
    const uint64_t span = m_source->GetSteppedSpan();
    if (frames < 2 || span == 0)
        return;
    const double measured = (frames - 1) * 1000000.0 / static_cast<double>(span);
    if (std::fabs(measured - m_output->frameRate) > kFrameRateTolerance)
        m_output->frameRate = measured;
}
