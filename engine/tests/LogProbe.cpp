// A module that logs through its own copy of the log writer, for the test that two modules
// never share one. Built twice, with LOG_PROBE_MODULE naming each.

#include <cstdio>

#include "LogWriter.h"

#define LOG_PROBE_EXPORT extern "C" __attribute__((visibility("default")))

// Names the writer, writes `text` and reports the writer's file; returns the writer.
LOG_PROBE_EXPORT void* LogProbe_Write(const char* text, char* fileName, int size) {
    CLogWriter* writer = CLogWriter::GetInstance();
    writer->SetModuleName(LOG_PROBE_MODULE);
    writer->Write(2, "%s", text);
    std::snprintf(fileName, static_cast<size_t>(size), "%s", writer->CurrentFileName().c_str());
    return writer;
}

LOG_PROBE_EXPORT void LogProbe_Release() {
    CLogWriter::ReleaseInstance();
}
