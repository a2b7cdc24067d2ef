// mkdisk: writes a recorder disk image for trying the disk browsing tool by hand.
//   mkdisk [--empty | --partless] IMAGE
#include <cstdio>
#include <cstring>
#include <string>

#include "ClipEncoder.h"
#include "DiskWriter.h"
#include "FileUtil.h"

// Takes one path, which must not start with '-'. A second path, or an unknown argument starting
// with '-', clears the path and ends the loop, which leads to the usage message and exit 2.
// Between --empty and --partless, the later one wins.
int main(int argc, char** argv) {
    std::string kind = "normal";
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--empty") == 0)
            kind = "empty";
        else if (std::strcmp(argv[i], "--partless") == 0)
            kind = "partless";
        else if (argv[i][0] != '-' && path.empty())
            path = argv[i];
        else
            path.clear(), i = argc;
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: mkdisk [--empty | --partless] IMAGE\n");
        return 2;
    }
    // An existing path is refused, never overwritten.
    if (FileExists(path)) {
        std::fprintf(stderr, "mkdisk: %s exists already\n", path.c_str());
        return 1;
    }
    ClipEncoder::QuietCodecLogs();
    std::string error;
    // Only NormalPlan is given `error`, so only the normal kind can stop at the check below.
    mkdisk::DiskPlan plan = kind == "empty"      ? mkdisk::EmptyPlan()
                            : kind == "partless" ? mkdisk::PartlessPlan()
                                                 : mkdisk::NormalPlan(&error);
    if (!error.empty()) {
        std::fprintf(stderr, "mkdisk: %s\n", error.c_str());
        return 1;
    }
    mkdisk::DiskImageFile image = mkdisk::WriteDisk(plan);
    // On success, the printed size is the image's full byte count.
    if (!WriteWholeFile(path, image.bytes.data(), image.bytes.size())) {
        std::fprintf(stderr, "mkdisk: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("%s: %zu bytes\n", path.c_str(), image.bytes.size());
    return 0;
}
