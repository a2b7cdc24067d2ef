/*
 * Builds what the conformance tests share: the seven writer formats, each paired with the plug-in
 * that reads it and taken both closed and cut short, each subject's recording written once into
 * one shared temp folder, and each plug-in module loaded once. Both caches are function statics
 * behind the single mutex g_lock, so the references they return stay valid for the whole program.
 * A test gets a recording with RecordingOf and a module with Plugin, opens a Handle, and reads
 * frames with ReadOne or ReadAll. PlayAndCheckTimes joins the file information to a full read.
 */
#include "Conformance.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "FormatRegistry.h"
#include "TestSupport.h"

namespace conformance {

namespace {

// Each writer format and the plug-in that reads it.
const struct {
    const char* writer;
    const char* plugin;
} kFormats[] = {
    {"aspen", "aspen"},     {"larch_birch", "larch_birch"},
    {"mp4", "mp4"},         {"cedar", "cedar"},
    {"larch", "larch"},     {"maple", "maple"},
    {"maple-cam", "maple"},
};

// Serialises both caches, so RecordingOf and Plugin never run their first-time work at once.
std::mutex g_lock;

// A function static, created on first use and kept for the program, so every cached recording path
// stays valid.
testsupport::TempDir& Folder() {
    static testsupport::TempDir dir;
    return dir;
}

}  // namespace

std::string Subject::Name() const {
    return testsupport::CaseName(writer + (closed ? "_closed" : "_cut_short"));
}

void PrintTo(const Subject& s, std::ostream* os) {
    *os << s.Name();
}

std::vector<Subject> AllSubjects() {
    std::vector<Subject> all;
    // Closed subjects come first, then cut-short ones, each in kFormats order: 7 formats give 14
    // subjects.
    for (bool closed : {true, false}) {
        for (const auto& f : kFormats)
            all.push_back(Subject{f.writer, f.plugin, closed});
    }
    return all;
}

std::vector<Subject> ClosedSubjects() {
    std::vector<Subject> closed;
    for (const Subject& s : AllSubjects()) {
        if (s.closed)
            closed.push_back(s);
    }
    return closed;
}

std::string Recording::FileOf(int channel) const {
    if (files.empty())
        return std::string();
    // A single file holds every channel, so any channel maps to it; otherwise `channel` indexes
    // `files` directly and must be below its size.
    return files.size() == 1 ? files[0] : files[static_cast<size_t>(channel)];
}

const Recording& RecordingOf(const Subject& subject) {
    std::lock_guard<std::mutex> lock(g_lock);
    static std::map<std::string, Recording> written;
    auto found = written.find(subject.Name());
    if (found != written.end())
        return found->second;
    // The entry is made before writing, so a failed write is cached too and later calls return the
    // empty recording without writing again.
    Recording& rec = written[subject.Name()];
    FormatRegistry registry;
    RegisterAllRecorderFormats(registry);
    const RecorderFormat* format = registry.Find(subject.writer);
    if (!format) {
        ADD_FAILURE() << "no writer for " << subject.writer;
        return rec;
    }
    RecordingPlan plan;
    plan.channels = kChannels;
    plan.durationMs = kSeconds * 1000;
    plan.fps = kFps;
    plan.width = 176;
    plan.height = 144;
    plan.closed = subject.closed;
    rec.audio = format->DefaultAudio();
    std::string error;
    // The writer fills rec.files directly; clearing them on failure gives tests the empty list
    // that signals a failed writer.
    if (!format->Write(Folder().file(subject.Name()), plan, &rec.files, &error)) {
        ADD_FAILURE() << subject.Name() << ": " << error;
        rec.files.clear();
    }
    return rec;
}

testsupport::LoadedPlugin& Plugin(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_lock);
    static std::map<std::string, std::unique_ptr<testsupport::LoadedPlugin>> loaded;
    // `operator[]` adds a null entry on first use; a module that fails to load is kept, so its
    // failure is reported only once.
    std::unique_ptr<testsupport::LoadedPlugin>& p = loaded[name];
    if (!p) {
        p = std::make_unique<testsupport::LoadedPlugin>();
        if (!p->Load(name))
            ADD_FAILURE() << "libsorvat_" << name << ": " << p->error();
    }
    return *p;
}

Handle::Handle(testsupport::LoadedPlugin& plugin, const std::string& path, int channel)
    : m_plugin(plugin) {
    // With no open export, `m_result` stays -1 and no handle is held.
    if (!plugin.AVFILE_FEOpenFile)
        return;
    AVFILE_HANDLE handle = nullptr;
    m_result = plugin.AVFILE_FEOpenFile(path.c_str(), channel, nullptr, 0, 1, &handle);
    // The handle is kept only on success, so the destructor closes only files that actually
    // opened.
    if (m_result == 0)
        m_handle = handle;
}

Handle::~Handle() {
    if (m_handle)
        m_plugin.AVFILE_FECloseFile(m_handle);
}

Frame FrameOf(const AVFrameRecord& record) {
    Frame f;
    f.type = record.type;
    f.time = record.time;
    // A zero length or null pointer leaves `data` empty.
    if (record.length && record.data)
        f.data.assign(record.data, record.data + record.length);
    return f;
}

int ReadOne(Handle& h, int32_t marker, Frame* frame, Frame* beside) {
    AVFrameRecord out{}, request{};
    request.type = marker;
    const int result = h.plugin().AVFILE_FEReadFrame(h.get(), &out, &request);
    *frame = result == 0 ? FrameOf(out) : Frame{};
    if (beside) {
        // The request record doubles as output: only a successful read that turned it into a
        // non-empty AVFRAME_INFO record fills `beside`.
        const bool info = result == 0 && request.type == AVFRAME_INFO && request.length;
        *beside = info ? FrameOf(request) : Frame{};
    }
    return result;
}

std::vector<Frame> ReadAll(Handle& h, int32_t marker) {
    std::vector<Frame> frames;
    Frame f;
    // A bound far above what the recordings hold, against a reader that never ends.
    for (int i = 0; i < 100000 && ReadOne(h, marker, &f) == 0; ++i)
        frames.push_back(f);
    return frames;
}

std::vector<Frame> VideoOf(const std::vector<Frame>& frames) {
    std::vector<Frame> video;
    for (const Frame& f : frames) {
        if (f.IsVideo())
            video.push_back(f);
    }
    return video;
}

Played PlayAndCheckTimes(Handle& h) {
    Played p;
    EXPECT_EQ(h.plugin().AVFILE_FEGetFileInfo(h.get(), &p.info), 0);
    // Reads from wherever the handle stands, not from the start.
    p.video = VideoOf(ReadAll(h, 0));
    // The record is packed: its fields are copied before they are compared.
    p.first = p.info.firstFrameTime;
    p.last = p.info.lastFrameTime;
    p.durationMs = p.info.durationMs;
    if (p.video.empty()) {
        ADD_FAILURE() << "no video frame delivered";
        return p;
    }
    EXPECT_LE(p.first, p.video.front().time);
    EXPECT_GE(p.last, p.video.back().time) << "the last frame lies inside";
    // Times are in microseconds and the division truncates: first 0 and last 2,960,000 give 2960
    // ms.
    EXPECT_EQ(p.durationMs, static_cast<int64_t>((p.last - p.first) / 1000));
    return p;
}

}  // namespace conformance
