/*
 * Lists the entries of a folder that match a case-insensitive wildcard, each with its type, size
 * and modification time, sorts them by name and appends them to the caller's vector. Each name is
 * stat'ed relative to the open directory descriptor.
 */
#include "DirList.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

bool WildcardMatch(const std::string& pattern, const std::string& name) {
    // "*.*" is taken as match-all so that names without a dot, such as "Makefile", still match,
    // which fnmatch alone would reject.
    if (pattern == "*.*" || pattern == "*")
        return true;
    return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

bool ListDirectory(const std::string& folder, const std::string& pattern,
                   std::vector<DirEntry>* entries) {
    std::string dir = folder.empty() ? std::string(".") : folder;
    std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
    if (!d)
        return false;
    int dfd = dirfd(d.get());
    std::vector<DirEntry> found;
    while (dirent* e = readdir(d.get())) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        if (!WildcardMatch(pattern, name))
            continue;
        DirEntry entry;
        entry.name = name;
        struct stat st {};
        if (fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.isLink = S_ISLNK(st.st_mode);
            // A link reports its target's type, size and time; a dangling link keeps its own lstat
            // data and so counts as a non-folder.
            if (entry.isLink) {
                struct stat target {};
                if (fstatat(dfd, name.c_str(), &target, 0) == 0)
                    st = target;
            }
            entry.isFolder = S_ISDIR(st.st_mode);
            entry.size = entry.isFolder ? 0 : static_cast<int64_t>(st.st_size);
            entry.mtime = static_cast<int64_t>(st.st_mtime);
        }
        found.push_back(std::move(entry));
    }
    // Only the new block is sorted before it is appended, so entries already in *entries keep
    // their place. The order is byte-wise, so "B" comes before "a".
    std::sort(found.begin(), found.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    entries->insert(entries->end(), std::make_move_iterator(found.begin()),
                    std::make_move_iterator(found.end()));
    return true;
}
