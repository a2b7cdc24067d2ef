#pragma once

#include <string>
#include <vector>

// A settings file in the private-profile form:
//   [section]
//   key=value
// Sections and keys compare without regard to case; a line whose first non-blank
// character is ';' is a comment; values are kept byte for byte (no escapes; a ';' inside a
// value is part of it), with surrounding blanks and one pair of enclosing quotes removed
// when read. Writing changes only the line concerned and keeps every other line, comment and
// line ending; the file is replaced atomically. UTF-8 (with or without a byte-order mark) and
// UTF-16LE with a byte-order mark are read, and written back in the encoding they came in.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const std::string& path) { Load(path); }

    // Reads the file; a missing file gives an empty document and false.
    bool Load(const std::string& path);
    // Writes the document to the path it was loaded from (or the given one).
    bool Save();
    bool SaveAs(const std::string& path);
    const std::string& Path() const { return m_path; }
    // The line end a file gets that had none to keep ("\r\n" unless set; a file read keeps
    // its own). Files that other programs' line-based readers parse take "\n".
    void SetLineEnd(const std::string& eol) { m_eol = eol; }

    bool HasSection(const std::string& section) const;
    bool HasKey(const std::string& section, const std::string& key) const;
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) const;
    // The leading decimal integer of the value (optional sign); 0 when the value does not
    // start with one; `defaultValue` when the key is missing.
    int GetInt(const std::string& section, const std::string& key, int defaultValue) const;
    // The value of the first line with `key`, whatever section it stands in (lines before the
    // first section header included); `defaultValue` when no line has the key. For settings
    // files whose writers put a key anywhere.
    std::string GetStringInAnySection(const std::string& key,
                                      const std::string& defaultValue) const;
    // A section, key or value holding a line break is refused (false, logged): written out it
    // would end the line and start further keys or sections.
    bool SetString(const std::string& section, const std::string& key, const std::string& value);
    bool SetInt(const std::string& section, const std::string& key, int value);
    bool DeleteKey(const std::string& section, const std::string& key);
    bool DeleteSection(const std::string& section);
    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(const std::string& section) const;

    // One-shot forms that read (and write) the file on each call.
    static std::string ReadString(const std::string& path, const std::string& section,
                                  const std::string& key, const std::string& defaultValue);
    static int ReadInt(const std::string& path, const std::string& section, const std::string& key,
                       int defaultValue);
    static bool WriteString(const std::string& path, const std::string& section,
                            const std::string& key, const std::string& value);

private:
    struct Line {
        std::string text;     // as in the file, without its line end
        std::string section;  // the section it belongs to ("" before the first)
        int kind = 0;         // 0 other, 1 section header, 2 key
        std::string key;      // for key lines, as written
        std::string value;    // for key lines, raw text after '='
    };
    int FindSectionHeader(const std::string& section) const;
    int FindKey(const std::string& section, const std::string& key) const;
    int LastLineOfSection(int header) const;
    static Line ParseLine(const std::string& text, const std::string& section);

    std::string m_path;
    std::vector<Line> m_lines;
    bool m_utf16 = false;
    bool m_utf8Bom = false;
    std::string m_eol = "\r\n";
};
