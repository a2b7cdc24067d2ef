/*
 * LinkedEngine forwards each conversion call unchanged to the engine's AVPLAY_ C functions and
 * returns their results. LinkedConvertEngine hands out a single function-local instance, created
 * on first use and kept until the program exits, so callers may hold the reference for as long as
 * they live.
 */
#include "ConvertEngine.h"

namespace {

class LinkedEngine : public IConvertEngine {
public:
    int32_t OpenConvert(const char* key, const char (*paths)[AVPLAY_PATH_SIZE],
                        const int32_t* channels, int32_t count, int32_t reencode,
                        int32_t audioChannel, const PasswordEntry* passwords, int32_t passwordCount,
                        int32_t* widths, int32_t* heights, AVPLAY_HANDLE* handle) override {
        return AVPLAY_OpenConvert(key, paths, channels, count, reencode, audioChannel, passwords,
                                  passwordCount, widths, heights, handle);
    }
    int32_t SetConvertCallBack(AVPLAY_HANDLE handle, void* user,
                               AVPLAY_ConvertCallBack callback) override {
        return AVPLAY_SetConvertCallBack(handle, user, callback);
    }
    int32_t StartConvert(AVPLAY_HANDLE handle, int32_t startMs, int32_t endMs,
                         const char* outputPath, int32_t value) override {
        return AVPLAY_StartConvert(handle, startMs, endMs, outputPath, value);
    }
    int32_t StopConvert(AVPLAY_HANDLE handle) override { return AVPLAY_StopConvert(handle); }
    int32_t CloseConvert(AVPLAY_HANDLE handle) override { return AVPLAY_CloseConvert(handle); }
    // Overrides the interface's default, which reports no reason.
    int32_t GetConvertError(AVPLAY_HANDLE handle, int32_t* systemError) override {
        return AVPLAY_GetConvertError(handle, systemError);
    }
};

}  // namespace

IConvertEngine& LinkedConvertEngine() {
    // A function-local static is initialised once, and that is thread-safe since C++11.
    static LinkedEngine engine;
    return engine;
}
