#include "TrackoutLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

#include "TestSupport.h"

namespace trackouttest {

namespace fs = std::filesystem;

namespace {

// The folder of LayoutFolder(), removed when the process ends.
class Layout {
public:
    Layout() {
        char pattern[] = "/tmp/trackout-lib-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        const std::string folder = std::string(pattern) + "/";
        std::error_code e;
        fs::copy_file(BuiltLibraryPath(), folder + "libTrackout.so", e);
        if (!e)
            fs::create_directories(folder + "plugin/avfile_kvscript", e);
        if (!e)
            fs::copy_file(ScriptPluginPath(),
                          folder + "plugin/avfile_kvscript/libsorvat_kvscript.so", e);
        for (const auto& entry : fs::directory_iterator(testsupport::BinDir() + "plugin", e)) {
            if (!e)
                fs::create_directory_symlink(
                    entry.path(), folder + "plugin/" + entry.path().filename().string(), e);
        }
        m_root = std::string(pattern);
        if (!e)
            m_folder = folder;
#if defined(__SANITIZE_ADDRESS__)
        // The plug-ins, and the libraries they bring (FFmpeg's with the MP4 plug-in), stay
        // loaded to the end: unloaded, what those libraries keep for the life of the process
        // would be reported as leaks under traces that name no library.
        for (const auto& entry :
             fs::recursive_directory_iterator(testsupport::BinDir() + "plugin", e)) {
            if (entry.path().extension() == ".so")
                dlopen(entry.path().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        }
#endif
    }
    ~Layout() {
        std::error_code ignored;
        if (!m_root.empty())
            fs::remove_all(m_root, ignored);
    }
    const std::string& folder() const {
        return m_folder;
    }

private:
    std::string m_root;
    std::string m_folder;
};

}  // namespace

std::string BuiltLibraryPath() {
    return testsupport::BinDir() + "libTrackout.so";
}

std::string ScriptPluginPath() {
    return TRACKOUT_SCRIPT_PLUGIN;
}

const std::string& LayoutFolder() {
    static Layout layout;
    return layout.folder();
}

TrackoutLibrary& TrackoutLibrary::Get() {
    // Made inside the first call, so it goes before the statics of the modules it loaded.
    static TrackoutLibrary library;
    return library;
}

TrackoutLibrary::TrackoutLibrary() {
    m_folder = LayoutFolder();
    if (m_folder.empty()) {
        m_error = "cannot lay out a folder for the library";
        return;
    }
    void* module = dlopen((m_folder + "libTrackout.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* text = dlerror();
        m_error = text ? text : "dlopen failed";
        return;
    }
#define TRACKOUT_BIND(member, name) \
    m_calls.member = reinterpret_cast<decltype(m_calls.member)>(dlsym(module, #name));
    TRACKOUT_BIND(Initialize, GpsDataExport_Initialize)
    TRACKOUT_BIND(UnInitialize, GpsDataExport_UnInitialize)
    TRACKOUT_BIND(OpenFile, GpsDataExport_OpenFile)
    TRACKOUT_BIND(ExportFile, GpsDataExport_ExportFile)
    TRACKOUT_BIND(GetFilePath, GpsDataExport_GetFilePath)
    TRACKOUT_BIND(GetErrorText, GpsDataExport_GetErrorText)
    TRACKOUT_BIND(SetBFrameCallBack, GpsDataExport_SetBFrameCallBack)
    TRACKOUT_BIND(SetEndCallBack, GpsDataExport_SetEndCallBack)
    TRACKOUT_BIND(Start, GpsDataExport_Start)
    TRACKOUT_BIND(Stop, GpsDataExport_Stop)
    TRACKOUT_BIND(CloseFile, GpsDataExport_CloseFile)
#undef TRACKOUT_BIND
    const GpsDataExportCalls& c = m_calls;
    if (!c.Initialize || !c.UnInitialize || !c.OpenFile || !c.ExportFile || !c.GetFilePath ||
        !c.GetErrorText || !c.SetBFrameCallBack || !c.SetEndCallBack || !c.Start || !c.Stop ||
        !c.CloseFile) {
        m_error = "an export is missing";
        return;
    }
    m_module = module;
    m_calls.Initialize();
}

TrackoutLibrary::~TrackoutLibrary() {
    // The library stays mapped: a thread a test left running may still be inside it.
    if (m_module)
        m_calls.UnInitialize();
}

}  // namespace trackouttest
