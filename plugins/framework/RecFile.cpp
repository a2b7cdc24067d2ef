/*
 * Gives CRecFile its defaults and shared accessors. A new file reports 8 kHz mono 16-bit PCM,
 * 1280-byte audio frames, 25 frames per second and H.264 until a reader changes them. The getters
 * for audio, file and recorder data copy under m_lock; GetVideoDecode reads its single field
 * without it.
 */
#include "RecFile.h"

#include <cstring>

#include "AutoLock.h"

namespace {

void SetDefaultPcm(AVWaveFormat* wf) {
    wf->formatTag = AVWAVE_FORMAT_PCM;
    wf->channels = 1;
    wf->samplesPerSec = 8000;
    // avgBytesPerSec is samplesPerSec times blockAlign: 8000 * 2 = 16000.
    wf->avgBytesPerSec = 16000;
    wf->blockAlign = 2;
    wf->bitsPerSample = 16;
    wf->extraSize = 0;
    wf->reserved = 0;
}

}  // namespace

CRecFile::CRecFile()
    : m_szPath{},
      m_waveFormat{},
      m_nAudioFrameBytes(1280),
      m_nAudioType(AVAUDIO_VOICE),
      m_nAudioSubType(1),
      m_playInfo{},
      m_bTerminalValid(0),
      m_terminalInfo{},
      m_bIONameValid(0),
      m_ioName{},
      m_reserved{},
      m_nVideoCoding(AVVIDEO_H264) {
    SetDefaultPcm(&m_waveFormat);
    m_playInfo.frameRate = 25;
}

CRecFile::~CRecFile() = default;

bool CRecFile::SetPath(const char* path) {
    if (!path)
        return false;
    size_t len = std::strlen(path);
    if (len >= sizeof(m_szPath))
        return false;
    // Copying len + 1 bytes includes the terminator; the size check left room for it.
    std::memcpy(m_szPath, path, len + 1);
    return true;
}

void CRecFile::SetWaveFormat(int audioType, int channels, int samplesPerSec, int bitsPerSample) {
    m_waveFormat.samplesPerSec = static_cast<uint32_t>(samplesPerSec);
    m_waveFormat.channels = static_cast<uint16_t>(channels);
    m_nAudioType = audioType;
    m_waveFormat.bitsPerSample = static_cast<uint16_t>(bitsPerSample);
    // blockAlign is the bytes in one sample across all channels. Two channels at 16 bits give 4,
    // and 44100 Hz then gives 176400 bytes per second.
    m_waveFormat.blockAlign = static_cast<uint16_t>(channels * bitsPerSample / 8);
    m_waveFormat.avgBytesPerSec = m_waveFormat.samplesPerSec * m_waveFormat.blockAlign;
    m_nAudioFrameBytes = audioType == AVAUDIO_AAC ? 8192 : 1280;
    // Any other sample width replaces the whole format with the default PCM. The audio type and
    // frame size set above stay.
    if (bitsPerSample != 8 && bitsPerSample != 16)
        SetDefaultPcm(&m_waveFormat);
}

int CRecFile::GetVideoDecode(int* videoCoding) {
    if (videoCoding)
        *videoCoding = m_nVideoCoding;
    return 0;
}

int CRecFile::GetWaveFormat(AVWaveFormat* format, int* frameBytes, int* audioType, int* subType) {
    CAutoLock lock(&m_lock);
    if (format)
        *format = m_waveFormat;
    if (frameBytes)
        *frameBytes = m_nAudioFrameBytes;
    if (audioType)
        *audioType = m_nAudioType;
    if (subType)
        *subType = m_nAudioSubType;
    return 0;
}

int CRecFile::GetFileInfo(PlayInfo* info) {
    CAutoLock lock(&m_lock);
    if (info)
        *info = m_playInfo;
    return 0;
}

int CRecFile::GetTerminalInfo(TerminalInfo* terminal) {
    CAutoLock lock(&m_lock);
    if (terminal)
        *terminal = m_terminalInfo;
    // The return value alone tells the caller whether the copied record holds data.
    return m_bTerminalValid ? 0 : 1;
}

int CRecFile::GetIOName(AVIOName* ioName) {
    CAutoLock lock(&m_lock);
    if (ioName)
        *ioName = m_ioName;
    return m_bIONameValid ? 0 : 1;
}
