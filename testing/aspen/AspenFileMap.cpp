#include "AspenFileMap.h"

#include <algorithm>

int AspenFileMap::Count(AspenChunkKind kind) const {
    return static_cast<int>(std::count_if(chunks.begin(), chunks.end(),
                                          [kind](const AspenChunk& c) { return c.kind == kind; }));
}

const AspenFileMap::Field* AspenFileMap::FindField(const std::string& name) const {
    for (const Field& f : fields) {
        if (f.name == name)
            return &f;
    }
    return nullptr;
}
