/*
 * Sends developer traces to standard error only when the environment switch is on, and console
 * traces to standard output on every call. Messages are formatted into 512-byte buffers, so
 * vsnprintf cuts them at 511 characters, and hex dumps go through HexToText into 2048 bytes. Stamp
 * adds the local-time prefix to both console traces and to the debug hex dump.
 */
#include "DebugTrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SystemTime.h"
#include "TextUtil.h"

bool IsDebugTraceEnabled() {
    // Read once, on first call, and cached, so later changes to the variable have no effect. Any
    // non-empty value but "0" enables tracing, "false" included.
    static const bool enabled = [] {
        const char* v = std::getenv("KORVANE_DEBUG_TRACE");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return enabled;
}

namespace {
void Stamp(char* out, size_t size) {  // size >= 64
    SYSTEMTIME st;
    GetLocalTimeNow(&st);
    std::snprintf(out, size, "[%04d-%02d-%02d %02d:%02d:%02d.%03d] ", st.wYear, st.wMonth, st.wDay,
                  st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
}
}  // namespace

void DebugTrace(const char* format, ...) {
    if (!IsDebugTraceEnabled() || !format)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", text);
}

void DebugTraceHex(const void* data, size_t size) {
    if (!IsDebugTraceEnabled())
        return;
    char stamp[64], hex[2048];
    Stamp(stamp, sizeof stamp);
    // Capping the count at 1 << 20 keeps it within int before the cast.
    HexToText(hex, sizeof hex, data, static_cast<int>(size > 1 << 20 ? 1 << 20 : size));
    std::fprintf(stderr, "%s%s\n", stamp, hex);
}

void ConsoleTrace(const char* format, ...) {
    if (!format)
        return;
    char stamp[64], text[512];
    Stamp(stamp, sizeof stamp);
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stdout, "%s%s\r\n", stamp, text);
}

void ConsoleTraceHex(const void* data, size_t size) {
    char stamp[64], hex[2048];
    Stamp(stamp, sizeof stamp);
    HexToText(hex, sizeof hex, data, static_cast<int>(size > 1 << 20 ? 1 << 20 : size));
    std::fprintf(stdout, "%s%s\r\n", stamp, hex);
}
