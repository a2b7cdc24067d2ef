#pragma once

#include <QString>
#include <map>

#include "MutexLock.h"

// The language table: every text the program shows is looked up by number in the current
// language file, an INI file whose section "STRING" holds one key per number ("10005=...").
// Texts are read from the file on first use and kept; a number the file lacks (or whose value
// is empty) is not kept, so the next lookup reads the file again. A value is cut to 258
// UTF-16 characters (one fewer when the cut would split a surrogate pair). Lookups are safe
// from any thread.
class CLanguage {
public:
    static constexpr int kMaxTextLength = 258;

    // The single table, made on first use.
    static CLanguage* Instance();
    // Deletes the single table (at shut-down).
    static void Release();

    CLanguage() = default;
    virtual ~CLanguage() = default;
    CLanguage(const CLanguage&) = delete;
    CLanguage& operator=(const CLanguage&) = delete;

    // Makes `path` the current file and empties the cache: 1 when it differs from the current
    // path and can be opened for reading, else 0 with nothing changed.
    int SetFile(const QString& path);
    QString GetFile() const;
    // 1 and the text when the number has a non-empty text, else 0 with `text` unchanged.
    int Lookup(int number, QString& text);
    // The text of the number, empty when the file has none.
    QString GetString(int number);

private:
    mutable CMutexLock m_lock;
    QString m_path;
    std::map<int, QString> m_cache;
};
