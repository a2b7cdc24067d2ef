// The exported ASF_* functions: a table of writers by id.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "AsfWriter.h"
#include "Halvor.h"

namespace {

// One writer and its own lock. Shared ownership lets ASF_DestroyWriter take an entry out of the
// table while a call that already found it still runs.
struct Entry {
    std::mutex lock;
    CAsfWriter writer;
};

// The single lock guards started, clock, nextId and the table. It is held only for lookups and
// updates, never during file work, so a slow writer does not hold up calls on other writers.
struct Library {
    std::mutex lock;
    bool started = false;
    HalvorClock clock = nullptr;
    uint32_t nextId = 1;
    std::map<uint32_t, std::shared_ptr<Entry>> writers;
};

// Why the calling thread's last failed call failed.
thread_local std::string t_lastError;

// HALVOR_OK and unknown codes give an empty text.
const char* ResultText(int result) {
    switch (result) {
        case HALVOR_E_ARGUMENT:
            return "bad argument";
        case HALVOR_E_HANDLE:
            return "no such writer";
        case HALVOR_E_STATE:
            return "call out of order";
        case HALVOR_E_EXISTS:
            return "the file exists";
        case HALVOR_E_IO:
            return "the file cannot be written";
        case HALVOR_E_STREAM:
            return "no such stream";
        case HALVOR_E_TIME:
            return "time stamp out of order";
        case HALVOR_E_INIT:
            return "the library is not started";
        default:
            return "";
    }
}

// Keeps the reason of a failed call for ASF_GetLastErrorText and passes the result on.
int Noted(int result, const std::string& reason = std::string()) {
    // Successful calls leave the text alone, so it always describes the thread's most recent
    // failure.
    if (result != HALVOR_OK)
        t_lastError = reason.empty() ? ResultText(result) : reason;
    return result;
}

Library& Lib() {
    static Library lib;
    return lib;
}

// The shared_ptr is copied while the library lock is held, so the entry outlives the lock even if
// it is destroyed right afterwards.
std::shared_ptr<Entry> Find(uint32_t id) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> guard(lib.lock);
    auto it = lib.writers.find(id);
    return it == lib.writers.end() ? nullptr : it->second;
}

// Takes the writer's own lock only after the library lock is released. Only HALVOR_E_IO and
// HALVOR_E_EXISTS carry the writer's Error text (path and system message); every other code is
// noted with its generic text.
template <typename F>
int WithWriter(uint32_t id, F f) {
    std::shared_ptr<Entry> e = Find(id);
    if (!e)
        return Noted(HALVOR_E_HANDLE);
    std::lock_guard<std::mutex> guard(e->lock);
    const int r = f(e->writer);
    return r == HALVOR_E_IO || r == HALVOR_E_EXISTS ? Noted(r, e->writer.Error()) : Noted(r);
}

}  // namespace

HALVOR_API int ASF_LibInit(int version) {
    // Returns without Noted, so a bad version leaves the last error text as it was; calling it
    // again with 1 does no harm.
    if (version != 1)
        return HALVOR_E_ARGUMENT;
    Library& lib = Lib();
    std::lock_guard<std::mutex> guard(lib.lock);
    lib.started = true;
    return HALVOR_OK;
}

HALVOR_API int InitCallbackFunc(HalvorClock clock) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> guard(lib.lock);
    lib.clock = clock;
    return HALVOR_OK;
}

HALVOR_API int ASF_CreateWriter(uint32_t* writer, const char* path) {
    if (!writer || !path || !*path)
        return Noted(HALVOR_E_ARGUMENT);
    *writer = 0;
    Library& lib = Lib();
    HalvorClock clock;
    {
        std::lock_guard<std::mutex> guard(lib.lock);
        if (!lib.started)
            return Noted(HALVOR_E_INIT);
        // The clock is copied under the lock and called outside it, so a slow clock does not block
        // the table.
        clock = lib.clock;
    }
    auto entry = std::make_shared<Entry>();
    int64_t now = clock ? clock() : static_cast<int64_t>(std::time(nullptr));
    // The file is started before an id exists; on failure the entry is simply dropped and nothing
    // reaches the table.
    int r = entry->writer.Create(path, now);
    if (r != HALVOR_OK)
        return Noted(r, entry->writer.Error());
    std::lock_guard<std::mutex> guard(lib.lock);
    // Skips 0 and ids in use. After 0xFFFFFFFF, nextId wraps to 0, which the loop skips, so the
    // search goes on from 1.
    uint32_t id = lib.nextId;
    while (id == 0 || lib.writers.count(id))
        ++id;
    lib.nextId = id + 1;
    lib.writers.emplace(id, std::move(entry));
    *writer = id;
    return HALVOR_OK;
}

HALVOR_API int ASF_SetVideoStreamParams(uint32_t writer, uint32_t* streamId,
                                        const AsfVideoParams* params) {
    // Null pointers are rejected before the handle is looked up and without Noted: a null argument
    // with a bad id gives HALVOR_E_ARGUMENT, and the error text is not updated.
    if (!streamId || !params)
        return HALVOR_E_ARGUMENT;
    return WithWriter(writer, [&](CAsfWriter& w) { return w.AddVideo(*params, streamId); });
}

HALVOR_API int ASF_SetAudioStreamParams(uint32_t writer, uint32_t* streamId,
                                        const AsfAudioParams* params) {
    if (!streamId || !params)
        return HALVOR_E_ARGUMENT;
    return WithWriter(writer, [&](CAsfWriter& w) { return w.AddAudio(*params, streamId); });
}

HALVOR_API int ASF_SetBinaryStreamParams(uint32_t writer, uint32_t* streamId, const void* block,
                                         uint32_t size) {
    // block is not checked here; AddBinary decides, and a null block with a non-zero size comes
    // back as HALVOR_E_ARGUMENT.
    if (!streamId)
        return HALVOR_E_ARGUMENT;
    return WithWriter(writer, [&](CAsfWriter& w) { return w.AddBinary(block, size, streamId); });
}

HALVOR_API int ASF_BeginWriting(uint32_t writer) {
    return WithWriter(writer, [](CAsfWriter& w) { return w.Begin(); });
}

HALVOR_API int ASF_WriteFrame(uint32_t writer, uint32_t streamId, uint64_t timeMs, const void* data,
                              uint32_t length, int key) {
    return WithWriter(writer, [&](CAsfWriter& w) {
        return w.WriteFrame(streamId, timeMs, data, length, key != 0);
    });
}

HALVOR_API int ASF_EndWriting(uint32_t writer) {
    return WithWriter(writer, [](CAsfWriter& w) { return w.End(); });
}

HALVOR_API int ASF_DestroyWriter(uint32_t writer) {
    // e is declared before guard, so the guard unlocks first and e then releases the entry; when
    // no other call holds a copy, the writer itself is destroyed here.
    std::shared_ptr<Entry> e;
    {
        Library& lib = Lib();
        std::lock_guard<std::mutex> guard(lib.lock);
        auto it = lib.writers.find(writer);
        if (it == lib.writers.end())
            return HALVOR_E_HANDLE;
        e = std::move(it->second);
        lib.writers.erase(it);
    }
    // A call still running on the writer finishes before it goes.
    std::lock_guard<std::mutex> guard(e->lock);
    return HALVOR_OK;
}

HALVOR_API int ASF_GetLastErrorText(char* buffer, uint32_t size) {
    if (!buffer || size == 0)
        return HALVOR_E_ARGUMENT;
    // Copies at most size - 1 bytes and always ends with NUL: with size 5 and "bad argument", the
    // buffer holds "bad " and a NUL.
    const size_t n = std::min<size_t>(t_lastError.size(), size - 1);
    std::memcpy(buffer, t_lastError.data(), n);
    buffer[n] = 0;
    return HALVOR_OK;
}
