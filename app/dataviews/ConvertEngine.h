#pragma once

// The engine's conversion calls as the conversion wrapper makes them: the program uses the
// linked engine; tests hand a scripted stand-in.

#include <cstdint>

#include "AVPlay.h"

class IConvertEngine {
public:
    virtual ~IConvertEngine() = default;
    virtual int32_t OpenConvert(const char* key, const char (*paths)[AVPLAY_PATH_SIZE],
                                const int32_t* channels, int32_t count, int32_t reencode,
                                int32_t audioChannel, const PasswordEntry* passwords,
                                int32_t passwordCount, int32_t* widths, int32_t* heights,
                                AVPLAY_HANDLE* handle) = 0;
    virtual int32_t SetConvertCallBack(AVPLAY_HANDLE handle, void* user,
                                       AVPLAY_ConvertCallBack callback) = 0;
    virtual int32_t StartConvert(AVPLAY_HANDLE handle, int32_t startMs, int32_t endMs,
                                 const char* outputPath, int32_t value) = 0;
    virtual int32_t StopConvert(AVPLAY_HANDLE handle) = 0;
    virtual int32_t CloseConvert(AVPLAY_HANDLE handle) = 0;
    // Why the output failed, as the system said (errno); a stand-in that knows no reason
    // gives none (0).
    virtual int32_t GetConvertError(AVPLAY_HANDLE, int32_t* systemError) {
        *systemError = 0;
        return 1;
    }
};

// The linked engine.
IConvertEngine& LinkedConvertEngine();
