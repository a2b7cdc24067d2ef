#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Where targets put their input as a file for the readers that open paths. Each process has
// a folder of its own under $TMPDIR (scripts/fuzz.sh points that at memory); at exit the
// files named through it and the folder are removed, nothing else.
class FuzzScratch {
public:
    struct Piece {
        int64_t offset;
        const uint8_t* data;
        size_t size;
    };

    static FuzzScratch& Instance();
    ~FuzzScratch();

    // The path of `name` inside the folder (empty when the folder cannot be made).
    std::string Path(const std::string& name);
    // Writes the bytes as the whole file `name`; its path, or empty on a failure.
    std::string Write(const std::string& name, const uint8_t* data, size_t size);
    // Writes each piece at its offset; what lies between reads as zeros without being stored.
    std::string WritePieces(const std::string& name, const std::vector<Piece>& pieces);
    // Removes the file `name` if it was named through this folder.
    void Remove(const std::string& name);

private:
    FuzzScratch() = default;
    bool EnsureFolder();

    std::string m_folder;
    std::set<std::string> m_names;
};
