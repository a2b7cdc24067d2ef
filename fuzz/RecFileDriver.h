#pragma once

#include <string>

class CRecFile;

// Drives a recording reader the way the engine does, on a file that may be anything: open,
// the file information and formats, every frame to the end with the engine's request
// markers, seeks to the start, the middle, the end and beyond, key-frame steps in both
// directions until each reports the end, a read after close. Every byte a reader hands out
// is touched, so a length that runs past its buffer shows. Loops stop after a fixed number
// of calls; a call that never returns is the fuzzer's time-out.
void DriveRecFile(CRecFile* file, const std::string& path, int channel);

// Reads all `size` bytes at `data` (a null pointer with a length is reported and aborts).
void TouchBytes(const void* data, size_t size, const char* what);
