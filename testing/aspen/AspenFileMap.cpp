/*
 * Answers queries on a file map that the writer filled in: counting chunks of one kind, finding a
 * field by name, and thinning the boundary and field lists to the size of a test table. Both
 * Selected methods share one filter. It recognizes chunk and index-entry names by prefix and
 * number, keeps only those near either end, and passes every other name through.
 */
#include "AspenFileMap.h"

#include <algorithm>
#include <cstdlib>
#include <string>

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

namespace {

// The number in "chunk[12]..." or "idx1[3]...", or -1 when the name has none.
int ItemNumber(const std::string& name, const char* prefix) {
    const size_t n = std::char_traits<char>::length(prefix);
    // Names without the prefix yield -1. With the prefix, atoi reads the digits and stops at the
    // closing bracket, so "chunk[12].size" gives 12.
    if (name.compare(0, n, prefix) != 0)
        return -1;
    return std::atoi(name.c_str() + n);
}

bool Keep(const std::string& name, int perEnd, int chunks, int entries) {
    int k = ItemNumber(name, "chunk[");
    // With perEnd 2 and 10 chunks, only chunks 0, 1, 8 and 9 are kept. A perEnd of half the count
    // or more keeps them all.
    if (k >= 0)
        return k < perEnd || k >= chunks - perEnd;
    k = ItemNumber(name, "idx1[");
    if (k >= 0)
        return k < perEnd || k >= entries - perEnd;
    return true;
}

}  // namespace

std::vector<AspenFileMap::Boundary> AspenFileMap::SelectedBoundaries(int perEnd) const {
    std::vector<Boundary> out;
    // Index entries are counted from idx1Entries rather than from chunks, because unindexed extra
    // chunks have no entry and unclosed files have no index.
    const int n = static_cast<int>(chunks.size()), e = static_cast<int>(idx1Entries);
    for (const Boundary& b : boundaries) {
        if (Keep(b.name, perEnd, n, e))
            out.push_back(b);
    }
    return out;
}

std::vector<AspenFileMap::Field> AspenFileMap::SelectedFields(int perEnd) const {
    std::vector<Field> out;
    const int n = static_cast<int>(chunks.size()), e = static_cast<int>(idx1Entries);
    for (const Field& f : fields) {
        if (Keep(f.name, perEnd, n, e))
            out.push_back(f);
    }
    return out;
}
