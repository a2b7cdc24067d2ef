/*
 * Parses the driver's two statement forms with a cursor-based Reader whose methods each skip white
 * space, try to match one token at the cursor and advance only when it matches. List reads a
 * parenthesised, comma-separated list and hands each element to a callback. ParseSqlStatement
 * clears the output and chooses the form by its first keyword. It then fills the table, columns
 * and values in reading order and accepts the text only if nothing but white space follows.
 */
#include "SqlStatement.h"

#include <cctype>

#include "TextUtil.h"

namespace {

// Reads the statement's parts from left to right; every reader skips white space first.
class Reader {
public:
    // Only a reference is kept, so the text must outlive the Reader; in ParseSqlStatement it is
    // the caller's argument, which lives through the whole parse.
    explicit Reader(const std::string& text) : m_text(text) {}

    bool AtEnd() {
        SkipSpace();
        return m_at >= m_text.size();
    }
    // The keyword (letters), compared without case.
    bool Keyword(const char* word) {
        SkipSpace();
        // The whole run of letters is taken before comparing, so "CREATETABLE" is one word and
        // does not match "CREATE".
        size_t end = m_at;
        while (end < m_text.size() && std::isalpha(static_cast<unsigned char>(m_text[end])))
            ++end;
        // On a mismatch the cursor stays before the word, so the caller can try another keyword at
        // the same place, as the CREATE/INSERT choice does.
        if (!EqualsNoCase(m_text.substr(m_at, end - m_at), word))
            return false;
        m_at = end;
        return true;
    }
    bool Symbol(char c) {
        SkipSpace();
        if (m_at >= m_text.size() || m_text[m_at] != c)
            return false;
        ++m_at;
        return true;
    }
    // "[any text but ]]" or letters, digits and '_'.
    bool Name(std::string* name) {
        SkipSpace();
        if (m_at < m_text.size() && m_text[m_at] == '[') {
            // A bracketed name ends at the first ']', so it can hold spaces or any other character
            // except ']'; "[]" is refused because of close == m_at + 1.
            const size_t close = m_text.find(']', m_at + 1);
            if (close == std::string::npos || close == m_at + 1)
                return false;
            *name = m_text.substr(m_at + 1, close - m_at - 1);
            m_at = close + 1;
            return true;
        }
        size_t end = m_at;
        while (end < m_text.size() &&
               (std::isalnum(static_cast<unsigned char>(m_text[end])) || m_text[end] == '_'))
            ++end;
        // A bare name needs at least one letter, digit or '_'; at "(" or "'" nothing is read and
        // the call fails.
        if (end == m_at)
            return false;
        *name = m_text.substr(m_at, end - m_at);
        m_at = end;
        return true;
    }
    // '...' with '' for a quote.
    bool Quoted(std::string* value) {
        SkipSpace();
        if (m_at >= m_text.size() || m_text[m_at] != '\'')
            return false;
        value->clear();
        // A doubled quote adds one quote and the scan continues; a single quote ends the value.
        // Example: 'it''s' gives it's. A text that ends before a closing quote fails without
        // moving the cursor, and *value may then hold a partial text.
        for (size_t i = m_at + 1; i < m_text.size(); ++i) {
            if (m_text[i] != '\'') {
                value->push_back(m_text[i]);
                continue;
            }
            if (i + 1 < m_text.size() && m_text[i + 1] == '\'') {
                value->push_back('\'');
                ++i;
                continue;
            }
            m_at = i + 1;
            return true;
        }
        return false;
    }

private:
    void SkipSpace() {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
    }

    const std::string& m_text;
    size_t m_at = 0;
};

// "( item [, item ...] )" with `item` reading one element.
template <class F>
bool List(Reader* r, F item) {
    // At least one item is required, so "()" fails, and a trailing comma as in "(A,)" fails
    // because the item after the comma fails.
    if (!r->Symbol('('))
        return false;
    do {
        if (!item())
            return false;
    } while (r->Symbol(','));
    return r->Symbol(')');
}

// Returns false so that callers can write return Fail(...) in one step.
bool Fail(std::string* error, const char* text) {
    *error = text;
    return false;
}

}  // namespace

bool ParseSqlStatement(const std::string& text, SqlStatement* s, std::string* error) {
    Reader r(text);
    *s = SqlStatement{};
    if (r.Keyword("CREATE")) {
        s->kind = SqlStatement::Kind::kCreateTable;
        if (!r.Keyword("TABLE") || !r.Name(&s->table))
            return Fail(error, "CREATE TABLE needs a table name");
        // The lambda reads through the same Reader r, so List and the items share one cursor; each
        // column is appended as soon as it is read.
        const bool listed = List(&r, [&] {
            std::string column;
            if (!r.Name(&column) || !r.Keyword("TEXT"))
                return false;
            s->columns.push_back(column);
            return true;
        });
        if (!listed)
            return Fail(error, "CREATE TABLE needs a list of TEXT columns");
    } else if (r.Keyword("INSERT")) {
        s->kind = SqlStatement::Kind::kInsert;
        if (!r.Keyword("INTO") || !r.Name(&s->table))
            return Fail(error, "INSERT needs INTO and a table name");
        const bool named = List(&r, [&] {
            std::string column;
            if (!r.Name(&column))
                return false;
            s->columns.push_back(column);
            return true;
        });
        if (!named)
            return Fail(error, "INSERT needs a list of columns");
        if (!r.Keyword("VALUES"))
            return Fail(error, "INSERT needs VALUES");
        // Values must be quoted texts; an unquoted 5 fails at the first item.
        const bool valued = List(&r, [&] {
            std::string value;
            if (!r.Quoted(&value))
                return false;
            s->values.push_back(value);
            return true;
        });
        if (!valued)
            return Fail(error, "INSERT takes quoted texts as values");
        // Example: (A, B) VALUES('5') gives 2 columns and 1 value and is refused.
        if (s->values.size() != s->columns.size())
            return Fail(error, "INSERT names as many columns as it gives values");
    } else {
        return Fail(error, "only CREATE TABLE and INSERT are run");
    }
    // AtEnd skips trailing white space, so trailing spaces pass, while "; DROP TABLE T" after a
    // statement is refused here.
    if (!r.AtEnd())
        return Fail(error, "text follows the statement");
    return true;
}
