#include "TestSupport.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

#include "SoundStarted.h"

namespace testsupport {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/korvane-test-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = std::string(buf.data()) + "/";
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

namespace {

std::mutex g_exitLock;

std::vector<std::string>& FoldersRemovedAtExit() {
    static std::vector<std::string> folders;
    return folders;
}

void RemoveFoldersAtExit() {
    std::lock_guard<std::mutex> lock(g_exitLock);
    for (const std::string& path : FoldersRemovedAtExit()) {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
}

}  // namespace

void TempDir::RemoveAtExit() const {
    std::lock_guard<std::mutex> lock(g_exitLock);
    // The list is made before the handler is registered, so it is still there when the
    // handler runs.
    std::vector<std::string>& folders = FoldersRemovedAtExit();
    static const bool registered = std::atexit(RemoveFoldersAtExit) == 0;
    (void)registered;
    folders.push_back(m_path);
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

bool WriteFileText(const std::string& path, const std::string& text) {
    return WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string ReadFileText(const std::string& path) {
    auto bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

uint64_t FileDigest(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 0;
    uint64_t h = 1469598103934665603ull;
    char buf[65536];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            h ^= static_cast<uint8_t>(buf[i]);
            h *= 1099511628211ull;
        }
        if (!in)
            break;
    }
    return h;
}

static std::string EnvFolder(const char* name) {
    const char* v = std::getenv(name);
    std::string s = v ? v : "";
    if (!s.empty() && s.back() != '/')
        s += '/';
    return s;
}

std::string BinDir() {
    return EnvFolder("KORVANE_BIN_DIR");
}
std::string SourceDir() {
    return EnvFolder("KORVANE_SOURCE_DIR");
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string CaseName(const std::string& text) {
    std::string name = text;
    for (char& ch : name) {
        const bool alnum =
            (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (!alnum)
            ch = '_';
    }
    return name;
}

bool SoundStartedInProcess() {
    // Looked up in the process, so test programs need not link the sound library themselves.
    using WasInit = uint32_t (*)(uint32_t);
    const auto wasInit = reinterpret_cast<WasInit>(dlsym(RTLD_DEFAULT, "SDL_WasInit"));
    constexpr uint32_t kAudio = 0x10;  // SDL_INIT_AUDIO
    return wasInit && wasInit(kAudio) != 0;
}

}  // namespace testsupport
