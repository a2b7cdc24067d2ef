/*
 * Turns the C arguments of the map functions into checked values. ReadText bounds and copies
 * UTF-16 texts, and ParseNumber, with its longitude and latitude wrappers, accepts only finite,
 * in-range decimal numbers in the C form. ParseTypeList reads comma-separated integers. ReadText,
 * ParseNumber and ParseTypeList write their output only on success.
 */
#include "MapArguments.h"

#include <QStringList>
#include <charconv>
#include <cmath>
#include <string>

namespace maparguments {

bool ReadText(const char16_t* text, size_t maxChars, QString* out) {
    if (!text)
        return false;
    size_t length = 0;
    // Counting stops at maxChars + 1 units, so a long or unterminated text is walked no further.
    // With maxChars 3, "abcd" fails at its fourth unit, while "" gives an empty text.
    while (text[length] != 0) {
        if (++length > maxChars)
            return false;
    }
    *out = QString::fromUtf16(text, static_cast<qsizetype>(length));
    return true;
}

bool ParseNumber(const QString& text, double minimum, double maximum, double* value) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > static_cast<qsizetype>(kCoordinateChars))
        return false;
    std::string ascii;
    for (QChar c : trimmed) {
        // Non-ASCII fails, and the ASCII copy goes to from_chars, which ignores the locale.
        if (c.unicode() > 0x7f)
            return false;
        ascii.push_back(static_cast<char>(c.unicode()));
    }
    const char* begin = ascii.data();
    const char* end = begin + ascii.size();
    // from_chars rejects a leading '+', so one is skipped here.
    if (*begin == '+')
        ++begin;
    double parsed = 0;
    const auto [stop, error] = std::from_chars(begin, end, parsed, std::chars_format::general);
    // The whole text must be the number: "1e2" passes and "12abc" fails, while "inf" and "nan"
    // parse but fail isfinite.
    if (error != std::errc() || stop != end || !std::isfinite(parsed))
        return false;
    if (parsed < minimum || parsed > maximum)
        return false;
    *value = parsed;
    return true;
}

bool ParseLongitude(const char16_t* text, double* longitude) {
    QString value;
    return ReadText(text, kCoordinateChars, &value) && ParseNumber(value, -180.0, 180.0, longitude);
}

bool ParseLatitude(const char16_t* text, double* latitude) {
    QString value;
    return ReadText(text, kCoordinateChars, &value) && ParseNumber(value, -90.0, 90.0, latitude);
}

bool ValidCoordinates(double longitude, double latitude) {
    return std::isfinite(longitude) && std::isfinite(latitude) && longitude >= -180.0 &&
           longitude <= 180.0 && latitude >= -90.0 && latitude <= 90.0;
}

namespace {

// A decimal integer with optional blanks around it and an optional '-'.
bool ParseInteger(const QString& text, int* value) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 12)
        return false;
    // A character outside Latin-1 becomes '?', which from_chars rejects, and an int overflow comes
    // back as an error.
    const QByteArray ascii = trimmed.toLatin1();
    const char* end = ascii.constData() + ascii.size();
    const auto [stop, error] = std::from_chars(ascii.constData(), end, *value);
    return error == std::errc() && stop == end;
}

}  // namespace

bool ParseTypeList(const char16_t* text, std::vector<int>* types) {
    QString list;
    if (!ReadText(text, kTypeListChars, &list))
        return false;
    std::vector<int> values;
    // A blank list gives no types, and "0,1,3" gives 0, 1 and 3. An empty piece, as in "0,,1", or
    // more than kMaxTypes pieces fails the whole list.
    if (!list.trimmed().isEmpty()) {
        for (const QString& piece : list.split(QLatin1Char(','))) {
            int value = 0;
            if (!ParseInteger(piece, &value) || static_cast<int>(values.size()) >= kMaxTypes)
                return false;
            values.push_back(value);
        }
    }
    *types = std::move(values);
    return true;
}

}  // namespace maparguments
