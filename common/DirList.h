#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One entry of a folder listing.
struct DirEntry {
    std::string name;
    bool isFolder = false;
    bool isLink = false;
    int64_t size = 0;
    int64_t mtime = 0;  // seconds since 1970
};

// Wildcard match ignoring case ('*' and '?'); "*.*" and "*" match every name.
bool WildcardMatch(const std::string& pattern, const std::string& name);

// Lists `folder` (trailing separator optional) for names matching `pattern`, without "."
// and "..", sorted by name. False when the folder cannot be listed.
bool ListDirectory(const std::string& folder, const std::string& pattern,
                   std::vector<DirEntry>* entries);
