#pragma once

#include <cstddef>

// Diagnostics for developers. They go to standard error when the environment variable
// KORVANE_DEBUG_TRACE is set to anything but "0", and nowhere otherwise.
void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugTraceHex(const void* data, size_t size);
// Console traces always go to standard output, with a local time stamp.
void ConsoleTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConsoleTraceHex(const void* data, size_t size);
bool IsDebugTraceEnabled();
