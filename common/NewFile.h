#pragma once

#include <cstddef>
#include <string>

// A new output file that appears under its final name only when it is whole. It is written
// under a temporary name in the final folder (so that putting it in place is one rename on
// one file system) and renamed at Commit, never over an existing file. Until then, and after
// any failure, nothing is under the final name; an object that goes away without a
// successful Commit removes what it wrote. While a file is written its final name counts as
// taken for the other new files of the same library. The temporary file has the ordinary
// permissions of a new file (0666 less the umask).
class CNewFile {
public:
    CNewFile() = default;
    ~CNewFile();
    CNewFile(const CNewFile&) = delete;
    CNewFile& operator=(const CNewFile&) = delete;

    // Makes the temporary file for `finalPath`. False (Error() says why) when the final name
    // is taken already or the folder takes no new file (missing, read-only, full).
    bool Create(const std::string& finalPath);
    // The temporary file's descriptor (-1 when none is open), for writers that seek.
    int Descriptor() const { return m_fd; }
    // Appends all bytes; false (and every later write and the commit refused) when the file
    // takes fewer.
    bool Write(const void* data, size_t size);
    // Records a failure found by a writer working on the descriptor itself; Commit then
    // refuses and the file goes.
    void Fail(const std::string& error);
    // Flushes the file to the disk, closes it and renames it to its final name. False (Error()
    // says why, and the temporary file is gone) when anything failed or the final name was
    // taken in the meantime.
    bool Commit();
    // Commits a file that holds less than was asked (a stopped export kept as evidence) under
    // the first free name of PartialPath(final name), "_1", "_2", ... before its extension;
    // FinalPath() then names it. False as Commit.
    bool CommitPartial();
    // Removes the temporary file; nothing is left.
    void Discard();

    bool IsOpen() const { return m_fd >= 0; }
    bool Failed() const { return !m_error.empty(); }
    const std::string& FinalPath() const { return m_final; }
    const std::string& TemporaryPath() const { return m_temporary; }
    // "<path>: No space left on device"; empty while nothing failed.
    const std::string& Error() const { return m_error; }
    // The errno of the first failure (EEXIST: the final name is taken); 0 for none.
    int ErrorCode() const { return m_code; }

    // Renames `from` to `to` unless `to` exists; false with errno set (EEXIST when taken).
    static bool RenameNoReplace(const std::string& from, const std::string& to);
    // The first of `stem` + `extension`, `stem` + "_1" + `extension`, "_2", ... that names
    // nothing, shorter than `maxBytes`; empty when none does.
    // The name of a file that holds less than was asked: "-partial" before the extension of
    // the file name ("a/name-partial.avi"; a leading dot is not an extension's).
    static std::string PartialPath(const std::string& path);
    static std::string FreeName(const std::string& stem, const std::string& extension,
                                size_t maxBytes, int maxSuffix = 100000);

private:
    void SetError(const std::string& path, int error);
    // Gives the final name free for other new files.
    void Release();

    int m_fd = -1;
    std::string m_final;
    std::string m_temporary;
    std::string m_error;
    int m_code = 0;
    bool m_pending = false;  // the final name is held for this file
};
