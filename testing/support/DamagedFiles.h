#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A place in a file: a structure's start (to cut at) or a 32-bit size or offset field (to
// overwrite).
struct FileSite {
    std::string name;
    uint64_t offset = 0;
};

struct DamagedFile {
    std::string name;  // "cut at chunk[3]", "idx1.size = 0x7FFFFFFF"
    std::vector<uint8_t> bytes;
};

// The damaged-file table of a reader's tests: the file cut at each of `cuts`, and each of
// `fields` set to 0, 0x7FFFFFFF and 0xFFFFFFFF (little-endian). Sites past the end are left
// out.
std::vector<DamagedFile> MakeDamagedFiles(const std::vector<uint8_t>& original,
                                          const std::vector<FileSite>& cuts,
                                          const std::vector<FileSite>& fields);

// Where the index at the end of a closed recording begins: the "idx1" chunk among the
// top-level chunks of a RIFF file, or the index offset in a ".grec" header. -1 when the file
// is neither or has no index; a cut there or behind it leaves every frame in the data.
int64_t TrailingIndexStart(const std::vector<uint8_t>& bytes);

// Any list of records with a name and an offset (a writer's map) as sites.
template <typename Site>
std::vector<FileSite> SitesOf(const std::vector<Site>& sites) {
    std::vector<FileSite> out;
    for (const Site& s : sites)
        out.push_back(FileSite{s.name, s.offset});
    return out;
}

}  // namespace testsupport
