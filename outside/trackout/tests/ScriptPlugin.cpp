// The recording plug-in of the export tests: reads the "*.kvs" recordings of
// ScriptRecording.h. It keeps a recording's frames in memory and never writes.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AVFileApi.h"

// C linkage and default visibility keep the AVFILE_ names unmangled and exported even when the
// plug-in is built with hidden symbols.
#define SCRIPT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Frame {
    uint64_t time;
    int32_t type;
    uint32_t flags;
    std::vector<uint8_t> data;
};

// Everything behind one AVFILE_HANDLE. `next` is the index of the frame the next read returns, and
// `video` is the fixed payload of the video frame made up for kInRequest blocks.
struct Recording {
    std::string path;
    SYSTEMTIME start{};
    int32_t durationMs = 0;
    uint64_t firstFrameTime = 0;
    std::vector<Frame> frames;
    size_t next = 0;
    std::vector<uint8_t> video{0, 0, 0, 1, 0x41};
};

// Copies sizeof(T) bytes at *at and advances past them. Testing *at > size first keeps size - *at
// from wrapping: with 10 bytes and *at = 8, a uint32_t finds 2 < 4 and fails without reading.
template <class T>
bool Get(const std::vector<uint8_t>& in, size_t* at, T* value) {
    if (*at > in.size() || in.size() - *at < sizeof(T))
        return false;
    std::memcpy(value, in.data() + *at, sizeof(T));
    *at += sizeof(T);
    return true;
}

bool ReadAll(const char* path, std::vector<uint8_t>* bytes) {
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    uint8_t buffer[65536];
    size_t n;
    // A read error ends the loop like end of file, so a file that fails part-way yields only the
    // bytes read so far.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes->insert(bytes->end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}

bool EndsWith(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

}  // namespace

SCRIPT_EXPORT int AVFILE_Initialize() {
    return 0;
}

SCRIPT_EXPORT int AVFILE_UnInitialize() {
    return 0;
}

// Returns 0 only for a non-null name ending in ".kvs"; anything else, including null, gives 1.
SCRIPT_EXPORT int AVFILE_CheckFileName(const char* path) {
    return path && EndsWith(path, ".kvs") ? 0 : 1;
}

SCRIPT_EXPORT int AVFILE_FEOpenFile(const char* path, int, const PasswordEntry*, int, int,
                                    AVFILE_HANDLE* handle) {
    std::vector<uint8_t> in;
    if (!path || !handle || !EndsWith(path, ".kvs") || !ReadAll(path, &in))
        return 1;
    auto rec = std::make_unique<Recording>();
    rec->path = path;
    // Reading starts past the eight magic bytes checked below.
    size_t at = 8;
    uint32_t version = 0, count = 0;
    int32_t openResult = 0;
    if (in.size() < 8 || std::memcmp(in.data(), "KVSCRIPT", 8) != 0 || !Get(in, &at, &version) ||
        !Get(in, &at, &rec->start) || !Get(in, &at, &rec->durationMs) ||
        !Get(in, &at, &rec->firstFrameTime) || !Get(in, &at, &openResult) || !Get(in, &at, &count))
        return 1;
    // A non-zero open result stored in the file, such as 2 for a password, is returned as it is,
    // and no handle is made.
    if (openResult != 0)
        return openResult;
    // Stops at the first frame that does not fit, so a frame count larger than the frames present
    // still opens.
    for (uint32_t i = 0; i < count; ++i) {
        Frame f{};
        uint32_t length = 0;
        if (!Get(in, &at, &f.time) || !Get(in, &at, &f.type) || !Get(in, &at, &f.flags) ||
            !Get(in, &at, &length) || in.size() - at < length)
            break;  // a recording cut short holds what came before
        f.data.assign(in.begin() + static_cast<long>(at),
                      in.begin() + static_cast<long>(at + length));
        at += length;
        rec->frames.push_back(std::move(f));
    }
    *handle = rec.release();
    return 0;
}

SCRIPT_EXPORT int AVFILE_FECloseFile(AVFILE_HANDLE handle) {
    delete static_cast<Recording*>(handle);
    return 0;
}

SCRIPT_EXPORT int AVFILE_FEGetFileInfo(AVFILE_HANDLE handle, PlayInfo* info) {
    auto* rec = static_cast<Recording*>(handle);
    std::memset(info, 0, sizeof *info);
    info->start = rec->start;
    info->durationMs = rec->durationMs;
    info->firstFrameTime = rec->firstFrameTime;
    // With the defaults, 1000000 + 60000 * 1000 gives 61000000.
    info->lastFrameTime = rec->firstFrameTime + static_cast<uint64_t>(rec->durationMs) * 1000;
    info->frameRate = 25;
    return 0;
}

SCRIPT_EXPORT int AVFILE_FESeekBegin(AVFILE_HANDLE handle) {
    static_cast<Recording*>(handle)->next = 0;
    return 0;
}

SCRIPT_EXPORT int AVFILE_FESeekIFrame(AVFILE_HANDLE handle, uint32_t timeLow, uint32_t timeHigh) {
    auto* rec = static_cast<Recording*>(handle);
    const uint64_t time = (static_cast<uint64_t>(timeHigh) << 32) | timeLow;
    // Walks backwards, so `next` lands on the latest key frame at or before the time; if none fits
    // it returns 1 and leaves `next` as it was.
    for (size_t i = rec->frames.size(); i-- > 0;) {
        if (rec->frames[i].type == AVFRAME_VIDEO_KEY && rec->frames[i].time <= time) {
            rec->next = i;
            return 0;
        }
    }
    return 1;
}

SCRIPT_EXPORT int AVFILE_FEReadFrame(AVFILE_HANDLE handle, AVFrameRecord* frame,
                                     AVFrameRecord* request) {
    auto* rec = static_cast<Recording*>(handle);
    if (rec->next >= rec->frames.size())
        return 1;
    Frame& f = rec->frames[rec->next++];
    // `next` has already moved on, so a stalled read still delivers this frame once the release
    // file exists, polling every 10 ms until then.
    if (f.flags & 2) {
        const std::string release = rec->path + ".release";
        struct stat st {};
        while (stat(release.c_str(), &st) != 0)
            usleep(10000);
    }
    if (f.flags & 4)
        usleep(20000);
    AVFrameRecord* target = frame;
    // The frame record gets the fixed video frame at the block's time, and the block itself goes
    // into `request`.
    if (f.flags & 1) {
        frame->time = f.time;
        frame->data = rec->video.data();
        frame->length = static_cast<uint32_t>(rec->video.size());
        frame->type = AVFRAME_VIDEO;
        target = request;
    }
    target->time = f.time;
    // These pointers point into the Recording, whose frames never change after open, so they stay
    // valid until the handle is closed.
    target->data = f.data.data();
    target->length = static_cast<uint32_t>(f.data.size());
    target->type = f.type;
    return 0;
}
