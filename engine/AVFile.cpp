/*
 * Forwards each call on one open recording to the plug-in that opened it, passing the stored
 * handle first; most methods first check that both handle and plug-in are present and return 1
 * otherwise, and Close clears the handle so later calls take that path. The three frame calls
 * share Deliver, which picks the plug-in member through a pointer to member. The start-time,
 * duration and watermark helpers read from zero-initialised records, so a plug-in call that fills
 * nothing yields 0.
 */
#include "AVFile.h"

#include <strings.h>
#include <cstring>

#include "AVFileEntity.h"

int CAVFile::Close() {
    if (!m_handle || !m_plugin)
        return 1;
    // The handle is cleared whatever the plug-in returned, so this object never passes it again;
    // the plug-in's own code is handed back.
    int result = m_plugin->CloseFile(m_handle);
    m_handle = nullptr;
    return result;
}

int CAVFile::GetWaveFormat(AVWaveFormat* format, int* frameBytes, int* audioType, int* subType) {
    if (!m_handle || !m_plugin)
        return 1;
    return m_plugin->GetWaveFormat(m_handle, format, frameBytes, audioType, subType);
}

int CAVFile::GetFileInfo(PlayInfo* info) {
    if (!m_handle || !m_plugin)
        return 1;
    return m_plugin->GetFileInfo(m_handle, info);
}

int CAVFile::GetIOName(AVIOName* ioName) {
    if (!m_handle || !m_plugin)
        return 1;
    return m_plugin->GetIOName(m_handle, ioName);
}

int CAVFile::GetTerminalInfo(TerminalInfo* terminal) {
    if (!m_handle || !m_plugin)
        return 1;
    return m_plugin->GetTerminalInfo(m_handle, terminal);
}

int CAVFile::SeekBegin() {
    if (!m_handle || !m_plugin)
        return 1;
    return m_plugin->SeekBegin(m_handle);
}

int CAVFile::SeekIFrame(uint32_t timeLow, uint32_t timeHigh) {
    if (!m_handle || !m_plugin)
        return 1;
    return m_plugin->SeekIFrame(m_handle, timeLow, timeHigh);
}

int CAVFile::Deliver(FrameCall call, AVFrameRecord* frame, AVFrameRecord* request) {
    if (!m_handle || !m_plugin || !frame || !request)
        return 1;
    // With both lengths zeroed first, a plug-in that delivers nothing, or fails without touching
    // the records, leaves them reading as empty.
    frame->length = 0;
    request->length = 0;
    // Calls the chosen CAVFileEntity member on m_plugin, e.g. &CAVFileEntity::ReadFrame when
    // reached from ReadFrame.
    return (m_plugin->*call)(m_handle, frame, request);
}

int CAVFile::ReadFrame(AVFrameRecord* frame, AVFrameRecord* request) {
    return Deliver(&CAVFileEntity::ReadFrame, frame, request);
}

int CAVFile::BackwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) {
    return Deliver(&CAVFileEntity::BackwardIFrame, frame, request);
}

int CAVFile::ForwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) {
    return Deliver(&CAVFileEntity::ForwardIFrame, frame, request);
}

int CAVFile::GetVideoDecode() {
    // Starts at H.264 so a closed file gives 0; the plug-in's return code is ignored and only the
    // value it writes counts.
    int coding = AVVIDEO_H264;
    if (m_handle && m_plugin)
        m_plugin->GetVideoDecode(m_handle, &coding);
    return coding;
}

uint64_t CAVFile::GetStartTime() {
    // Zero-initialised, so a failed GetFileInfo call makes both time helpers return 0.
    PlayInfo info{};
    GetFileInfo(&info);
    return info.firstFrameTime;
}

int CAVFile::GetDuration() {
    PlayInfo info{};
    GetFileInfo(&info);
    return info.durationMs;
}

int CAVFile::HasWaterMark() {
    TerminalInfo terminal{};
    GetTerminalInfo(&terminal);  // the flag counts whatever the call returned
    return terminal.waterMark;
}

int CAVFile::CheckWaterMark(const uint8_t* data, uint32_t length) {
    if (!m_plugin)
        return 0;
    // The plug-in answers 0 for a watermarked frame, which becomes 1; any other answer, including
    // the 1 from a missing entry point, becomes 0.
    return m_plugin->CheckWaterMark(data, length) == 0 ? 1 : 0;
}

const char* CAVFile::GetPluginName() {
    if (!m_plugin)
        return nullptr;
    const char* path = m_plugin->GetLibraryPath();
    // Takes the text after the last backslash, or failing that the last slash, e.g.
    // "/a/plugin/avfile_x/libsorvat_x.so" gives "libsorvat_x.so".
    const char* slash = std::strrchr(path, '\\');
    if (!slash)
        slash = std::strrchr(path, '/');
    return slash ? slash + 1 : nullptr;
}

int CAVFile::IsMp4Path(const char* path) {
    if (!path)
        return 0;
    const size_t length = std::strlen(path);
    // Length 5 or more keeps at least one character before the suffix: "a.MP4" gives 1, ".mp4"
    // gives 0.
    return (length >= 5 && strcasecmp(path + length - 4, ".mp4") == 0) ? 1 : 0;
}
