/*
 * Runs a CSrcFile reader on a CThreadBase thread. Open replaces any earlier reader. Start copies
 * the caller's callbacks into the m_run fields and registers OnReaderFrame with the reader before
 * it starts the thread. ThreadMain then calls ReadVideoFrame until the stop event is set, the
 * reader reaches its end or a read fails. Frames that the reader delivers reach the caller through
 * OnReaderFrame on that thread, and the end message is sent only when the loop ended without a
 * stop.
 */
#include "GPSDataSeparation.h"

#include <cstdint>

#include "SrcFile.h"

CGPSDataSeparation::CGPSDataSeparation() = default;

CGPSDataSeparation::~CGPSDataSeparation() {
    Close();
}

int CGPSDataSeparation::Open(const char* key, const char* path, int channel,
                             const PasswordEntry* password) {
    // Closing first stops any running thread before its reader is replaced; a failed open then
    // leaves the separation with no reader.
    Close();
    auto reader = std::make_unique<CSrcFile>();
    const int result = reader->Open(key, path, channel, 0, password, password ? 1 : 0);
    if (result != 0)
        return result;
    // The reader is kept only after a successful open.
    m_reader = std::move(reader);
    return 0;
}

void CGPSDataSeparation::SetMsgCallBack(void* user, GpsDataMsgCallBack callBack) {
    m_msgUser = user;
    m_msgCallBack = callBack;
}

void CGPSDataSeparation::SetFrameCallBack(void* user, GpsDataFrameCallBack callBack) {
    m_frameUser = user;
    m_frameCallBack = callBack;
}

bool CGPSDataSeparation::IsRunning() const {
    return m_thread.IsStarted() && !m_thread.HasEnded();
}

int CGPSDataSeparation::Start() {
    // A separation that ended by itself is stopped before it starts again.
    if (!m_reader || m_thread.IsStarted())
        return 1;
    // In place before the thread's first read.
    m_runMsgCallBack = m_msgCallBack;
    m_runMsgUser = m_msgUser;
    m_runFrameCallBack = m_frameCallBack;
    m_runFrameUser = m_frameUser;
    m_reader->SetFrameCallBack(&CGPSDataSeparation::OnReaderFrame, this);
    return m_thread.Start(&CGPSDataSeparation::ThreadProc, this) ? 0 : 1;
}

void CGPSDataSeparation::Stop() {
    // Stop waits for the thread without a time limit, so no callback is still running once Stop
    // returns.
    if (m_thread.IsStarted())
        m_thread.Stop(kInfinite);
}

void CGPSDataSeparation::Close() {
    Stop();
    m_reader.reset();
}

uint32_t CGPSDataSeparation::ThreadProc(void* user) {
    return static_cast<CGPSDataSeparation*>(user)->ThreadMain();
}

uint32_t CGPSDataSeparation::ThreadMain() {
    // stopped stays true only when the stop event ended the loop; an end of file or a failed read
    // clears it, and then the end message is sent.
    bool stopped = true;
    while (!m_thread.m_hStopEvent.IsSet()) {
        if (m_reader->IsAtEnd() || !m_reader->ReadVideoFrame(0)) {
            stopped = false;
            break;
        }
    }
    if (!stopped && m_runMsgCallBack)
        m_runMsgCallBack(kMessageEnded, 0, m_runMsgUser);
    return 0;
}

void CGPSDataSeparation::OnReaderFrame(int type, const uint8_t* data, uint32_t length,
                                       uint32_t timeLow, uint32_t timeHigh, void* user) {
    auto* self = static_cast<CGPSDataSeparation*>(user);
    // A length above INT32_MAX is not passed on, because the caller's callback takes a signed
    // 32-bit length.
    if (self->m_runFrameCallBack && length <= INT32_MAX)
        self->m_runFrameCallBack(type, data, static_cast<int32_t>(length), timeLow, timeHigh,
                                 self->m_runFrameUser);
}
