/*
 * Keeps a settings file as a vector of parsed lines, each holding its original text, so saving
 * reproduces untouched lines exactly. Load detects the encoding from a byte-order mark, converts
 * UTF-16LE to UTF-8 for editing, takes the line-end style from the first line end, and tags every
 * line as header, key or other along with the section it falls in. Lookups scan the vector
 * linearly and without regard to case. Setters rewrite one line's text or insert a line, and
 * SaveAs joins the lines with the remembered line end and converts back to the encoding the file
 * came in.
 */
#include "IniFile.h"

#include <cstdlib>

#include "FileUtil.h"
#include "LogWriter.h"
#include "TextUtil.h"

namespace {

// Only spaces and tabs are trimmed; any other whitespace, '\r' included, stays.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Chooses one to four bytes by the code point's range. Example: U+00E9 gives 0xC0 | 3 = 0xC3, then
// 0x80 | 0x29 = 0xA9.
void AppendUtf8(std::string* out, uint32_t cp) {
    if (cp < 0x80) {
        *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out += static_cast<char>(0xC0 | (cp >> 6));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out += static_cast<char>(0xE0 | (cp >> 12));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (cp >> 18));
        *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Utf16LeToUtf8(const uint8_t* p, size_t n) {
    std::string out;
    out.reserve(n / 2);
    // A trailing odd byte is dropped. A high surrogate followed by a low one combines: 0xD83D then
    // 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone or unpaired surrogate becomes
    // U+FFFD, and after an unpaired high surrogate only its own two bytes are skipped.
    for (size_t i = 0; i + 1 < n; i += 2) {
        uint32_t u = p[i] | (p[i + 1] << 8);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < n) {
            uint32_t lo = p[i + 2] | (p[i + 3] << 8);
            if (lo >= 0xDC00 && lo < 0xE000) {
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            } else {
                u = 0xFFFD;
            }
        } else if (u >= 0xD800 && u < 0xE000) {
            u = 0xFFFD;
        }
        AppendUtf8(&out, u);
    }
    return out;
}

std::vector<uint8_t> Utf8ToUtf16Le(const std::string& s) {
    std::vector<uint8_t> out;
    out.reserve(s.size() * 2);
    auto put = [&out](uint32_t u) {
        out.push_back(static_cast<uint8_t>(u));
        out.push_back(static_cast<uint8_t>(u >> 8));
    };
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    size_t n = s.size();
    // The sequence length comes from the lead byte alone. A lead byte without enough bytes after
    // it, or a byte that starts no sequence, becomes U+FFFD and advances one byte. Code points
    // from 0x10000 up are split into a surrogate pair, and put writes each unit low byte first.
    for (size_t i = 0; i < n;) {
        uint32_t c = p[i];
        uint32_t cp;
        size_t len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < n) {
            cp = ((c & 0x1F) << 6) | (p[i + 1] & 0x3F);
            len = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < n) {
            cp = ((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
            len = 3;
        } else if ((c & 0xF8) == 0xF0 && i + 3 < n) {
            cp = ((c & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) |
                 (p[i + 3] & 0x3F);
            len = 4;
        } else {
            cp = 0xFFFD;
            len = 1;
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

// A value as read: surrounding blanks and one pair of enclosing quotes removed.
std::string Unquoted(const std::string& raw) {
    std::string v = Trim(raw);
    // Quotes are removed only when the same character opens and closes the trimmed value; blanks
    // inside the quotes are kept.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

}  // namespace

IniFile::Line IniFile::ParseLine(const std::string& text, const std::string& section) {
    Line line;
    line.text = text;
    line.section = section;
    std::string t = Trim(text);
    // Blank and comment lines stay kind 0 with the current section; they are kept only to be
    // written back.
    if (t.empty() || t[0] == ';')
        return line;
    // A '[' line without ']' stays kind 0, so it starts no section and the keys after it stay in
    // the previous one. Any text after ']' is ignored.
    if (t[0] == '[') {
        auto close = t.find(']');
        if (close != std::string::npos) {
            line.kind = 1;
            line.section = Trim(t.substr(1, close - 1));
        }
        return line;
    }
    // The '=' is found in the untrimmed text: the key is trimmed, but the value keeps its blanks
    // and quotes until Unquoted runs on read. A line without '=' is kind 0.
    auto eq = text.find('=');
    if (eq == std::string::npos)
        return line;
    line.kind = 2;
    line.key = Trim(text.substr(0, eq));
    line.value = text.substr(eq + 1);
    return line;
}

// State is reset before reading, so after a failed Load the document is empty, m_path is the new
// path and the line end is "\r\n", ready to be filled and saved there.
bool IniFile::Load(const std::string& path) {
    m_path = path;
    m_lines.clear();
    m_utf16 = false;
    m_utf8Bom = false;
    m_eol = "\r\n";
    std::vector<uint8_t> raw;
    if (!ReadWholeFile(path, &raw))
        return false;
    std::string text;
    if (raw.size() >= 2 && raw[0] == 0xFF && raw[1] == 0xFE) {
        m_utf16 = true;
        text = Utf16LeToUtf8(raw.data() + 2, raw.size() - 2);
    } else if (raw.size() >= 3 && raw[0] == 0xEF && raw[1] == 0xBB && raw[2] == 0xBF) {
        m_utf8Bom = true;
        text.assign(raw.begin() + 3, raw.end());
    } else {
        text.assign(raw.begin(), raw.end());
    }
    // Only the first '\n' decides, and it gives "\r\n" when a '\r' precedes it; a file with no
    // '\n' keeps the "\r\n" set above.
    auto lf = text.find('\n');
    if (lf != std::string::npos)
        m_eol = (lf > 0 && text[lf - 1] == '\r') ? "\r\n" : "\n";
    std::string section;
    size_t start = 0;
    // A final line end adds no empty line, because start then equals text.size(). Example:
    // "a\nb\n" gives the lines "a" and "b".
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string lineText =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The '\r' is stripped per line, so files with mixed endings parse; on save every line
        // gets the single m_eol.
        if (!lineText.empty() && lineText.back() == '\r')
            lineText.pop_back();
        Line line = ParseLine(lineText, section);
        if (line.kind == 1)
            section = line.section;
        m_lines.push_back(std::move(line));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

bool IniFile::Save() {
    return SaveAs(m_path);
}

bool IniFile::SaveAs(const std::string& path) {
    if (path.empty())
        return false;
    std::string text;
    for (const auto& l : m_lines) {
        // Every line, the last included, is followed by m_eol, so a file that had no final line
        // end gains one.
        text += l.text;
        text += m_eol;
    }
    std::vector<uint8_t> raw;
    if (m_utf16) {
        raw = {0xFF, 0xFE};
        auto body = Utf8ToUtf16Le(text);
        raw.insert(raw.end(), body.begin(), body.end());
    } else {
        if (m_utf8Bom)
            raw = {0xEF, 0xBB, 0xBF};
        raw.insert(raw.end(), text.begin(), text.end());
    }
    if (!WriteWholeFile(path, raw.data(), raw.size()))
        return false;
    // m_path moves only after a successful write, so a failed SaveAs leaves Save aimed at the old
    // file.
    m_path = path;
    return true;
}

// The first matching header wins, so a section that appears twice is found only by its first
// header, and FindKey does not see keys under the second.
int IniFile::FindSectionHeader(const std::string& section) const {
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == 1 && EqualsNoCase(m_lines[i].section, section))
            return static_cast<int>(i);
    return -1;
}

int IniFile::FindKey(const std::string& section, const std::string& key) const {
    int header = FindSectionHeader(section);
    if (header < 0)
        return -1;
    for (size_t i = static_cast<size_t>(header) + 1; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == 1)
            break;
        if (m_lines[i].kind == 2 && EqualsNoCase(m_lines[i].key, key))
            return static_cast<int>(i);
    }
    return -1;
}

// Gives the last key line of the section, or the header itself when it has none, so a new key goes
// after the last key and ahead of any comments or blank lines before the next header.
int IniFile::LastLineOfSection(int header) const {
    int last = header;
    for (size_t i = static_cast<size_t>(header) + 1; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == 1)
            break;
        if (m_lines[i].kind == 2)
            last = static_cast<int>(i);
    }
    return last;
}

bool IniFile::HasSection(const std::string& section) const {
    return FindSectionHeader(section) >= 0;
}

bool IniFile::HasKey(const std::string& section, const std::string& key) const {
    return FindKey(section, key) >= 0;
}

std::string IniFile::GetString(const std::string& section, const std::string& key,
                               const std::string& defaultValue) const {
    int i = FindKey(section, key);
    if (i < 0)
        return defaultValue;
    return Unquoted(m_lines[static_cast<size_t>(i)].value);
}

std::string IniFile::GetStringInAnySection(const std::string& key,
                                           const std::string& defaultValue) const {
    // Lines before the first header are included, because the scan ignores sections.
    for (const auto& l : m_lines)
        if (l.kind == 2 && EqualsNoCase(l.key, key))
            return Unquoted(l.value);
    return defaultValue;
}

int IniFile::GetInt(const std::string& section, const std::string& key, int defaultValue) const {
    // Checked first so that a present but empty or non-numeric value gives 0 rather than the
    // default.
    if (FindKey(section, key) < 0)
        return defaultValue;
    std::string v = GetString(section, key, std::string());
    const char* p = v.c_str();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    long long n = 0;
    // Digits add up in 64 bits and saturate at 0xFFFFFFFF, and the result is then taken modulo
    // 2^32 as an int. Examples: "4294967295" and "99999999999" both give -1, "-1" gives -1, and
    // "3000000000" gives -1294967296.
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        if (n > 0xFFFFFFFFll)
            n = 0xFFFFFFFFll;
    }
    return static_cast<int>(static_cast<uint32_t>(negative ? -n : n));
}

bool IniFile::SetString(const std::string& section, const std::string& key,
                        const std::string& value) {
    auto hasLineBreak = [](const std::string& s) {
        return s.find_first_of("\r\n") != std::string::npos;
    };
    // The check runs before any change, so a refused call leaves the document untouched.
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) {
        KLOG(2, "settings: a line break in [%s] %s refused (%s)", section.c_str(), key.c_str(),
             m_path.c_str());
        return false;
    }
    int i = FindKey(section, key);
    if (i >= 0) {
        Line& l = m_lines[static_cast<size_t>(i)];
        l.value = value;
        // The key keeps its case as written, while blanks around '=' and the old value's quotes
        // are not kept.
        l.text = l.key + "=" + value;
        return true;
    }
    Line line;
    line.kind = 2;
    line.section = section;
    line.key = key;
    line.value = value;
    line.text = key + "=" + value;
    int header = FindSectionHeader(section);
    // A missing section is appended at the end of the document, header first, spelled as the
    // caller gave it.
    if (header < 0) {
        Line head;
        head.kind = 1;
        head.section = section;
        head.text = "[" + section + "]";
        m_lines.push_back(head);
        m_lines.push_back(line);
        return true;
    }
    int last = LastLineOfSection(header);
    // last + 1 is at most m_lines.size(), so the insert stays in range even when the section ends
    // the document.
    m_lines.insert(m_lines.begin() + last + 1, line);
    return true;
}

bool IniFile::SetInt(const std::string& section, const std::string& key, int value) {
    return SetString(section, key, std::to_string(value));
}

bool IniFile::DeleteKey(const std::string& section, const std::string& key) {
    int i = FindKey(section, key);
    if (i < 0)
        return false;
    // Only the first matching key in the section is erased; any duplicates remain.
    m_lines.erase(m_lines.begin() + i);
    return true;
}

bool IniFile::DeleteSection(const std::string& section) {
    int header = FindSectionHeader(section);
    if (header < 0)
        return false;
    size_t end = static_cast<size_t>(header) + 1;
    // The section runs up to the next header, so comments and blank lines just above that header
    // go with it.
    while (end < m_lines.size() && m_lines[end].kind != 1)
        ++end;
    m_lines.erase(m_lines.begin() + header, m_lines.begin() + static_cast<long>(end));
    return true;
}

// A duplicated header is listed each time it appears, in file order.
std::vector<std::string> IniFile::Sections() const {
    std::vector<std::string> out;
    for (const auto& l : m_lines)
        if (l.kind == 1)
            out.push_back(l.section);
    return out;
}

std::vector<std::string> IniFile::Keys(const std::string& section) const {
    std::vector<std::string> out;
    int header = FindSectionHeader(section);
    if (header < 0)
        return out;
    for (size_t i = static_cast<size_t>(header) + 1; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == 1)
            break;
        if (m_lines[i].kind == 2)
            out.push_back(m_lines[i].key);
    }
    return out;
}

std::string IniFile::ReadString(const std::string& path, const std::string& section,
                                const std::string& key, const std::string& defaultValue) {
    // The constructor ignores Load's result, so a missing file simply yields the default.
    IniFile f(path);
    return f.GetString(section, key, defaultValue);
}

int IniFile::ReadInt(const std::string& path, const std::string& section, const std::string& key,
                     int defaultValue) {
    IniFile f(path);
    return f.GetInt(section, key, defaultValue);
}

bool IniFile::WriteString(const std::string& path, const std::string& section,
                          const std::string& key, const std::string& value) {
    IniFile f;
    // A missing file gives an empty document, so WriteString then creates the file with the
    // section and key, using "\r\n" line ends.
    f.Load(path);
    return f.SetString(section, key, value) && f.SaveAs(path);
}
