#include "WorkbookDriver.h"

#include <dlfcn.h>

#include <type_traits>

#include "LogWriter.h"
#include "PathUtil.h"
#include "Trackout.h"

namespace {
const char kLibraryName[] = "libxlsxodbc.so";
}  // namespace

CWorkbookDriver& CWorkbookDriver::Instance() {
    static CWorkbookDriver driver;
    return driver;
}

CWorkbookDriver::CWorkbookDriver() {
    // Beside the executable, beside the program's own libraries (the export library's
    // folder), else wherever the loader looks.
    void* module = nullptr;
    for (const std::string& folder :
         {GetExeFolder(), GetModuleFolder(reinterpret_cast<const void*>(&GpsDataExport_Initialize)),
          std::string()}) {
        module = dlopen((folder + kLibraryName).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module)
            break;
    }
    if (!module) {
        const char* error = dlerror();
        KLOG(2, "%s Load Fail lError:%s", kLibraryName, error ? error : "");
    }
    Bind(module);
}

void CWorkbookDriver::Load(const std::string& path) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* error = dlerror();
        KLOG(2, "%s Load Fail lError:%s", path.c_str(), error ? error : "");
    }
    // The earlier library stays loaded: a connection made with it may still be open.
    Bind(module);
}

void CWorkbookDriver::Bind(void* module) {
    m_module = module;
    const auto bind = [module](auto* slot, const char* name) {
        *slot = module
                    ? reinterpret_cast<std::remove_pointer_t<decltype(slot)>>(dlsym(module, name))
                    : nullptr;
    };
    bind(&m_installedDrivers, "SQLGetInstalledDriversW");
    bind(&m_connect, "XLSXODBC_Connect");
    bind(&m_execute, "XLSXODBC_Execute");
    bind(&m_disconnect, "XLSXODBC_Disconnect");
    bind(&m_errorText, "XLSXODBC_GetErrorText");
    if (!m_execute || !m_disconnect || !m_errorText)
        m_connect = nullptr;  // a connection that could not be used or closed is not made
}
