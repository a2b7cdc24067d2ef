#include "UiLog.h"

#include "LogWriter.h"

namespace {

// The writer's line holds 10240 bytes, of which the time prefix takes 24.
constexpr int kMaxTextBytes = CLogWriter::kBufferSize - 40;

}  // namespace

QByteArray ToLogText(const QString& text) {
    // QString::toUtf8 turns an unpaired surrogate into U+FFFD.
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > kMaxTextBytes) {
        int end = kMaxTextBytes;
        while (end > 0 && (static_cast<uint8_t>(bytes[end]) & 0xC0) == 0x80)
            --end;  // never end inside a character
        bytes.truncate(end);
    }
    return bytes;
}

void LogText(int level, const QString& text) {
    CLogWriter::GetInstance()->WriteText(level, ToLogText(text).constData());
}
