// The settings-file reader and writer: load any file, read every key, change one, write it
// back and load the result. A value written must read back as written.
#include <cstdlib>

#include "FuzzScratch.h"
#include "FuzzTarget.h"
#include "IniFile.h"

KORVANE_FUZZ_TARGET(ini_file) {
    std::string path = FuzzScratch::Instance().Write("fuzz.ini", data, size);
    if (path.empty())
        return 0;
    IniFile ini;
    ini.Load(path);
    for (const std::string& section : ini.Sections()) {
        for (const std::string& key : ini.Keys(section)) {
            ini.GetString(section, key, "");
            ini.GetInt(section, key, -1);
            ini.HasKey(section, key);
        }
    }
    const std::vector<std::string> sections = ini.Sections();
    if (!sections.empty()) {
        const std::vector<std::string> keys = ini.Keys(sections.front());
        if (!keys.empty())
            ini.SetInt(sections.front(), keys.front(), 42);
        ini.DeleteSection(sections.back());
    }
    ini.SetString("FUZZ", "Written", "a value; kept as it is");
    std::string out = FuzzScratch::Instance().Path("out.ini");
    if (ini.SaveAs(out)) {
        IniFile again(out);
        if (again.GetString("FUZZ", "Written", "") != "a value; kept as it is") {
            std::fprintf(stderr, "a value written to a settings file did not read back\n");
            std::abort();
        }
    }
    FuzzScratch::Instance().Remove("out.ini");
    return 0;
}
