// The GPS-data separation exports: separations named by handles of the engine's table.

#include <memory>
#include <mutex>

#include "AVPlay.h"
#include "EngineHandles.h"
#include "ExportHooks.h"
#include "ExportSupport.h"
#include "GPSDataSeparation.h"

namespace {

using Kind = CEngineHandles::Kind;

// A separation and the lock that keeps the calls on one handle from running into each other
// (a stop waits for the separation thread while it holds it).
struct Separation {
    std::mutex lock;
    CGPSDataSeparation separation;
};

template <class F>
int32_t WithSeparation(AVPLAY_HANDLE handle, F&& body) {
    return ExportGuard([&]() -> int32_t {
        auto s = CEngineHandles::Instance().Get<Separation>(handle, Kind::kSeparation);
        if (!s)
            return AVPLAY_FAIL;
        std::lock_guard<std::mutex> lock(s->lock);
        return body(s->separation);
    });
}

}  // namespace

void CloseOpenSeparations() {
    for (auto& s : CEngineHandles::Instance().RemoveAll<Separation>(Kind::kSeparation)) {
        std::lock_guard<std::mutex> lock(s->lock);
        s->separation.Close();
    }
}

AVPLAY_API int32_t AVPLAY_OpenGPSDataSeparation(const char* key, const char* path, int32_t channel,
                                                const PasswordEntry* password,
                                                AVPLAY_HANDLE* handle) {
    if (!path || !handle)
        return AVPLAY_FAIL;
    return ExportGuard([&]() -> int32_t {
        auto s = std::make_shared<Separation>();
        const int code = s->separation.Open(key, path, channel, password);
        if (code != 0)
            return code;
        *handle = CEngineHandles::Instance().Add(Kind::kSeparation, std::move(s));
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_SetGPSDataMsgCallBack(AVPLAY_HANDLE handle, void* user,
                                                AVPLAY_GPSDataMsgCallBack callback) {
    return WithSeparation(handle, [&](CGPSDataSeparation& s) {
        s.SetMsgCallBack(user, callback);
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_SetGPSDataFrameCallBack(AVPLAY_HANDLE handle, void* user,
                                                  AVPLAY_GPSDataFrameCallBack callback) {
    return WithSeparation(handle, [&](CGPSDataSeparation& s) {
        s.SetFrameCallBack(user, callback);
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_StartSeparation(AVPLAY_HANDLE handle) {
    return WithSeparation(handle, [](CGPSDataSeparation& s) { return s.Start(); });
}

AVPLAY_API int32_t AVPLAY_StopSeparation(AVPLAY_HANDLE handle) {
    return WithSeparation(handle, [](CGPSDataSeparation& s) {
        s.Stop();
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_CloseSeparation(AVPLAY_HANDLE handle) {
    return ExportGuard([&]() -> int32_t {
        auto s = CEngineHandles::Instance().Remove<Separation>(handle, Kind::kSeparation);
        if (!s)
            return AVPLAY_FAIL;
        // A running separation is stopped before its reader goes.
        std::lock_guard<std::mutex> lock(s->lock);
        s->separation.Close();
        return AVPLAY_OK;
    });
}
