// opendir with a delay for folders under $KORVANE_SLOW_DIR (see CMakeLists.txt).

#include <dirent.h>
#include <dlfcn.h>
#include <time.h>

#include <cstdlib>
#include <cstring>

namespace {

using OpendirFunction = DIR* (*)(const char*);

// A plain prefix match on the path text; an unset or empty variable slows nothing.
bool UnderSlowFolder(const char* path) {
    const char* root = std::getenv("KORVANE_SLOW_DIR");
    return root && *root && path && std::strncmp(path, root, std::strlen(root)) == 0;
}

void Delay() {
    const char* text = std::getenv("KORVANE_SLOW_DIR_MS");
    // Defaults to 20 ms; strtol reads only the leading digits.
    const long ms = text ? std::strtol(text, nullptr, 10) : 20;
    timespec wait{ms / 1000, (ms % 1000) * 1000000L};
    // nanosleep writes the time left back into wait, so an interrupted sleep resumes for the rest.
    while (nanosleep(&wait, &wait) != 0) {
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) DIR* opendir(const char* path) {
    // The next opendir in lookup order is found once, on the first call; if none is found, every
    // call returns null.
    static OpendirFunction real = reinterpret_cast<OpendirFunction>(dlsym(RTLD_NEXT, "opendir"));
    if (UnderSlowFolder(path))
        Delay();
    return real ? real(path) : nullptr;
}
