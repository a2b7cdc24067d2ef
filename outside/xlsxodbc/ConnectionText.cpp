/*
 * Parses an ODBC-style connection text into a ConnectionRequest. ReadPairs splits "key=value;..."
 * into a map keyed by upper-cased key, handling brace-quoted values in which "}}" stands for one
 * '}'. ParseConnectionText then requires exactly the six known keys, checks each value's form, and
 * takes the driver and the workbook path. Every failure sets error and returns false; request is
 * written only on success.
 */
#include "ConnectionText.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "TextUtil.h"

namespace {

struct Value {
    std::string text;
    // Whether the value came in braces: some keys must be braced and others must not be.
    bool braced = false;
};

// Reads "key=value" pairs separated by ';'.
bool ReadPairs(const std::string& text, std::map<std::string, Value>* pairs, std::string* error) {
    size_t at = 0;
    // Keys are upper-cased but not trimmed, so " DSN" is a different key from "DSN"; an empty text
    // yields no pairs and succeeds.
    while (at < text.size()) {
        const size_t equals = text.find('=', at);
        if (equals == std::string::npos) {
            *error = "a part of the connection text has no '='";
            return false;
        }
        std::string key = text.substr(at, equals - at);
        ToUpperInPlace(&key);
        Value value;
        at = equals + 1;
        if (at < text.size() && text[at] == '{') {
            value.braced = true;
            // Collects characters up to a lone '}', turning "}}" into one '}': "{a}}b}" gives the
            // text "a}b".
            for (++at;; ++at) {
                if (at >= text.size()) {
                    *error = "the value of " + key + " has no closing '}'";
                    return false;
                }
                if (text[at] == '}') {
                    if (at + 1 < text.size() && text[at + 1] == '}') {
                        value.text.push_back('}');
                        ++at;
                        continue;
                    }
                    ++at;
                    break;
                }
                value.text.push_back(text[at]);
            }
            // After the closing brace, only a ';' or the end of the text may follow.
            if (at < text.size() && text[at] != ';') {
                *error = "text follows the braced value of " + key;
                return false;
            }
        } else {
            const size_t end = text.find(';', at);
            // An unbraced value runs to the next ';' or the end and may be empty.
            value.text = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? text.size() : end;
        }
        // Steps over the separator, so a trailing ';' ends the loop instead of starting an empty
        // pair.
        if (at < text.size())
            ++at;  // the ';'
        // Keys are compared after upper-casing, so "dsn" and "DSN" together count as given twice.
        if (!pairs->emplace(key, value).second) {
            *error = key + " is given twice";
            return false;
        }
    }
    return true;
}

}  // namespace

bool ParseConnectionText(const std::string& text, ConnectionRequest* request, std::string* error) {
    std::map<std::string, Value> pairs;
    if (!ReadPairs(text, &pairs, error))
        return false;
    const char* const kKeys[] = {"DRIVER",   "DSN",       "FIRSTROWHASNAMES",
                                 "READONLY", "CREATE_DB", "DBQ"};
    for (const char* key : kKeys) {
        if (!pairs.count(key)) {
            *error = std::string("the connection text has no ") + key;
            return false;
        }
    }
    // All six keys are known to be present, so any extra entry must be an unknown key; the scan
    // runs only then.
    if (pairs.size() != std::size(kKeys)) {
        for (const auto& pair : pairs) {
            if (std::find(std::begin(kKeys), std::end(kKeys), pair.first) == std::end(kKeys)) {
                *error = pair.first + " is not known";
                return false;
            }
        }
    }
    // operator[] only finds existing entries here, since every key was checked above.
    const Value& driver = pairs["DRIVER"];
    const Value& create = pairs["CREATE_DB"];
    const Value& dbq = pairs["DBQ"];
    if (!driver.braced) {
        *error = "DRIVER must be braced";
        return false;
    }
    // DSN must be the two-character text of two single quotes, not braced.
    if (pairs["DSN"].braced || pairs["DSN"].text != "''") {
        *error = "DSN must be ''";
        return false;
    }
    if (pairs["FIRSTROWHASNAMES"].braced || pairs["FIRSTROWHASNAMES"].text != "1") {
        *error = "FIRSTROWHASNAMES must be 1";
        return false;
    }
    // READONLY alone is compared ignoring case.
    if (pairs["READONLY"].braced || !EqualsNoCase(pairs["READONLY"].text, "FALSE")) {
        *error = "READONLY must be FALSE: the driver only creates workbooks";
        return false;
    }
    if (!create.braced || !dbq.braced) {
        *error = "CREATE_DB and DBQ must be braced";
        return false;
    }
    // Both must be the same non-empty text, which becomes the path.
    if (create.text != dbq.text || create.text.empty()) {
        *error = "CREATE_DB and DBQ must name the same file";
        return false;
    }
    request->driver = driver.text;
    request->path = create.text;
    return true;
}
