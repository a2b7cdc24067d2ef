#include "DamagedFiles.h"

#include <cstdio>

namespace testsupport {

std::vector<DamagedFile> MakeDamagedFiles(const std::vector<uint8_t>& original,
                                          const std::vector<FileSite>& cuts,
                                          const std::vector<FileSite>& fields) {
    std::vector<DamagedFile> out;
    for (const FileSite& cut : cuts) {
        if (cut.offset >= original.size())
            continue;
        out.push_back(
            {"cut at " + cut.name,
             std::vector<uint8_t>(original.begin(),
                                  original.begin() + static_cast<std::ptrdiff_t>(cut.offset))});
    }
    for (const FileSite& field : fields) {
        if (field.offset + 4 > original.size())
            continue;
        for (uint32_t value : {0u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
            DamagedFile d{field.name, original};
            for (int i = 0; i < 4; ++i)
                d.bytes[field.offset + i] = static_cast<uint8_t>(value >> (8 * i));
            char text[24];
            std::snprintf(text, sizeof text, " = 0x%X", value);
            d.name += text;
            out.push_back(std::move(d));
        }
    }
    return out;
}

}  // namespace testsupport
