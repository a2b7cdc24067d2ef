#include "UiLog.h"

#include "LogWriter.h"

namespace {

// The writer's line holds 10240 bytes, of which the time prefix takes 24.
constexpr int kMaxTextBytes = CLogWriter::kBufferSize - 40;

}  // namespace

QByteArray ToLogText(const QString& text) {
    // Qt writes '?' for a surrogate without its partner; the log shows U+FFFD instead.
    QString checked = text;
    for (qsizetype i = 0; i < checked.size(); ++i) {
        const QChar c = checked[i];
        if (c.isHighSurrogate() && i + 1 < checked.size() && checked[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            checked[i] = QChar::ReplacementCharacter;
    }
    QByteArray bytes = checked.toUtf8();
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
