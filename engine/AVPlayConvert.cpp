// The conversion exports: converters named by handles of the engine's table.

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AVConvert.h"
#include "AVPlay.h"
#include "EngineHandles.h"
#include "ExportHooks.h"
#include "ExportSupport.h"

// The engine's header gives the source-ended value of the conversion callback a number of its own,
// so this check stops the build if that number and the converter's value ever differ: a caller
// comparing a state 2 value with AVPLAY_CONVERT_SOURCE_ENDED would otherwise miss it.
static_assert(AVPLAY_CONVERT_SOURCE_ENDED == CONVERT_SOURCE_ENDED);

namespace {

using Kind = CEngineHandles::Kind;

// Room for the plug-in name in the key text of AVPLAY_OpenConvertEx, NUL included.
constexpr size_t kKeyTextRoom = 32;

// A converter and the lock that keeps the calls on one handle from running into each other
// (a stop waits for the conversion thread while it holds it).
struct Converter {
    // Held for the whole of every call made through WithConverter and during close, so two calls
    // on one handle run one after the other.
    std::mutex lock;
    CAVConvert convert;
};

// The first `count` pieces as password entries; a password longer than an entry holds is
// refused.
bool ExportPasswords(const char* text, int32_t count, std::vector<PasswordEntry>* entries) {
    // Pieces beyond the first `count` are ignored, and a text with fewer pieces than `count` is
    // refused. For example, "a;b;c" with a count of 2 gives two entries and drops "c".
    std::vector<std::string> pieces;
    if (!SplitExportText(text, &pieces) || pieces.size() < static_cast<size_t>(count))
        return false;
    // Every entry starts zeroed, so a copied password is NUL-terminated by the bytes left over
    // after it.
    entries->assign(static_cast<size_t>(count), PasswordEntry{});
    for (int32_t i = 0; i < count; ++i) {
        // At most one byte less than the field is copied, which keeps that trailing zero: a field
        // of N bytes takes passwords of up to N - 1 characters.
        if (pieces[i].size() >= sizeof(PasswordEntry::password))
            return false;
        std::memcpy((*entries)[i].password, pieces[i].data(), pieces[i].size());
    }
    return true;
}

template <class F>
int32_t WithConverter(AVPLAY_HANDLE handle, F&& body) {
    return ExportGuard([&]() -> int32_t {
        // The lookup checks the kind, so the handle of a player or a separation gives null here,
        // just as 0 or a closed handle does.
        auto converter = CEngineHandles::Instance().Get<Converter>(handle, Kind::kConverter);
        if (!converter)
            return AVPLAY_FAIL;
        // The shared pointer keeps the converter alive even if another thread closes the handle
        // now; that close waits on this lock before it calls Close.
        std::lock_guard<std::mutex> lock(converter->lock);
        return body(converter->convert);
    });
}

}  // namespace

void CloseOpenConverters() {
    // Every converter leaves the table in one step, so no new call can find one. Each one is then
    // closed under its own lock, which first waits for any call still running on it.
    for (auto& converter : CEngineHandles::Instance().RemoveAll<Converter>(Kind::kConverter)) {
        std::lock_guard<std::mutex> lock(converter->lock);
        converter->convert.Close();
    }
}

AVPLAY_API int32_t AVPLAY_OpenConvert(const char* key, const char (*paths)[AVPLAY_PATH_SIZE],
                                      const int32_t* channels, int32_t count, int32_t reencode,
                                      int32_t audioChannel, const PasswordEntry* passwords,
                                      int32_t passwordCount, int32_t* widths, int32_t* heights,
                                      AVPLAY_HANDLE* handle) {
    // The count must be from 1 to AVPLAY_MAX_CHANNELS; this is checked before anything is made.
    if (!paths || !handle || count <= 0 || count > AVPLAY_MAX_CHANNELS)
        return AVPLAY_FAIL;
    // A null array or a negative count becomes no passwords, so Open never reads an array that is
    // not there.
    if (!passwords || passwordCount < 0)
        passwordCount = 0;
    return ExportGuard([&]() -> int32_t {
        // Shared, so the handle table and any call in progress can each hold the converter.
        auto converter = std::make_shared<Converter>();
        const int code =
            converter->convert.Open(key, paths, channels, count, reencode, audioChannel, passwords,
                                    passwordCount, widths, heights);
        // Open's code goes back unchanged and no handle is stored; the converter is dropped when
        // this pointer goes out of scope.
        if (code != 0)
            return code;
        *handle = CEngineHandles::Instance().Add(Kind::kConverter, std::move(converter));
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_OpenConvertEx(const char* key, const char* paths, const char* channels,
                                        int32_t count, int32_t reencode, int32_t audioChannel,
                                        const char* passwords, int32_t passwordCount,
                                        int32_t* widths, int32_t* heights, AVPLAY_HANDLE* handle) {
    // Unlike AVPLAY_OpenConvert, a null passwords text is refused even when passwordCount is 0.
    if (!key || !paths || !channels || !passwords || !handle || count <= 0 ||
        count > AVPLAY_MAX_CHANNELS || passwordCount < 0)
        return AVPLAY_FAIL;
    return ExportGuard([&]() -> int32_t {
        // The key is the first piece of its text; what follows it is not used.
        std::vector<std::string> keyPieces;
        // For example, the key text "name;x" gives "name". The first piece must hold 1 to 31
        // bytes, so that it fits kKeyTextRoom with its NUL.
        if (!SplitExportText(key, &keyPieces) || keyPieces.empty() || keyPieces[0].empty() ||
            keyPieces[0].size() >= kKeyTextRoom)
            return AVPLAY_FAIL;
        // The fixed-size arrays lie back to back, so data() can be read as the array of path slots
        // that AVPLAY_OpenConvert takes.
        std::vector<std::array<char, AVPLAY_PATH_SIZE>> slots;
        std::vector<int32_t> numbers;
        if (!ExportPathSlots(paths, count, &slots) || !ExportNumbers(channels, count, &numbers))
            return AVPLAY_FAIL;
        std::vector<PasswordEntry> entries;
        // A count of 0 skips the parsing; the entries stay empty and null is passed on.
        if (passwordCount > 0 && !ExportPasswords(passwords, passwordCount, &entries))
            return AVPLAY_FAIL;
        // The plain export checks its own arguments again and makes the converter.
        return AVPLAY_OpenConvert(keyPieces[0].c_str(),
                                  reinterpret_cast<const char(*)[AVPLAY_PATH_SIZE]>(slots.data()),
                                  numbers.data(), count, reencode, audioChannel,
                                  entries.empty() ? nullptr : entries.data(),
                                  static_cast<int32_t>(entries.size()), widths, heights, handle);
    });
}

AVPLAY_API int32_t AVPLAY_SetConvertCallBack(AVPLAY_HANDLE handle, void* user,
                                             AVPLAY_ConvertCallBack callback) {
    // Waits for the converter's lock, so during a stop it returns only after the stop does.
    return WithConverter(handle, [&](CAVConvert& c) {
        c.SetCallBack(user, callback);
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_StartConvert(AVPLAY_HANDLE handle, int32_t startMs, int32_t endMs,
                                       const char* outputPath, int32_t value) {
    return WithConverter(handle, [&](CAVConvert& c) {
        // The value is set again before each start, so every start uses the value passed to it.
        c.SetFrameMode(value);
        // Start's result is returned as it is.
        return c.Start(startMs, endMs, outputPath);
    });
}

AVPLAY_API int32_t AVPLAY_StopConvert(AVPLAY_HANDLE handle) {
    return WithConverter(handle, [](CAVConvert& c) { return c.Stop(); });
}

AVPLAY_API int32_t AVPLAY_GetConvertError(AVPLAY_HANDLE handle, int32_t* systemError) {
    // A null out pointer fails before the lookup, even for a valid handle.
    if (!systemError)
        return AVPLAY_FAIL;
    return WithConverter(handle, [&](CAVConvert& c) {
        *systemError = c.GetOutputSystemError();
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_CloseConvert(AVPLAY_HANDLE handle) {
    return ExportGuard([&]() -> int32_t {
        // Taken out of the table first, so any later call with this handle fails; the lock then
        // waits for a running call on it to finish before Close.
        auto converter = CEngineHandles::Instance().Remove<Converter>(handle, Kind::kConverter);
        if (!converter)
            return AVPLAY_FAIL;
        std::lock_guard<std::mutex> lock(converter->lock);
        // The converter itself is freed when the last shared pointer to it is released.
        converter->convert.Close();
        return AVPLAY_OK;
    });
}
