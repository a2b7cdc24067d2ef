#include "GPSDataSeparation.h"

#include "SrcFile.h"

CGPSDataSeparation::CGPSDataSeparation() = default;

CGPSDataSeparation::~CGPSDataSeparation() {
    Close();
}

int CGPSDataSeparation::Open(const char* key, const char* path, int channel,
                             const PasswordEntry* password) {
    Close();
    auto reader = std::make_unique<CSrcFile>();
    const int result = reader->Open(key, path, channel, 0, password, password ? 1 : 0);
    if (result != 0)
        return result;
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
    if (!m_reader || IsRunning())
        return 1;
    if (m_thread.IsStarted())
        m_thread.Stop(kInfinite);  // a thread that ended by itself is collected first
    // In place before the thread's first read.
    m_reader->SetFrameCallBack(m_frameCallBack, m_frameUser);
    return m_thread.Start(&CGPSDataSeparation::ThreadProc, this) ? 0 : 1;
}

void CGPSDataSeparation::Stop() {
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
    bool stopped = true;
    while (!m_thread.m_hStopEvent.IsSet()) {
        if (m_reader->IsAtEnd() || !m_reader->ReadVideoFrame(0)) {
            stopped = false;
            break;
        }
    }
    if (!stopped && m_msgCallBack)
        m_msgCallBack(kMessageEnded, 0, m_msgUser);
    return 0;
}
