// Compiled into every test program. Under AddressSanitizer it keeps libgcrypt loaded for the
// whole process: FFmpeg's libavformat (which the MP4 plug-in links) brings in libssh, whose
// start-up has libgcrypt set aside a few blocks for the life of the process. When the
// plug-ins are unloaded those blocks would be reported as a leak under a trace that names no
// library; kept loaded, they stay libgcrypt's and lsan.supp beside this file passes over them.
#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

namespace {
const bool g_gcryptResident = dlopen("libgcrypt.so.20", RTLD_NOW | RTLD_NODELETE) != nullptr;
}  // namespace
#endif
