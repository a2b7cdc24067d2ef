#pragma once

#include <QString>
#include <vector>

// Checks of the texts and numbers the MAP_* calls receive. Texts are NUL-terminated UTF-16;
// a text without its terminator within the allowed length is refused rather than read on.
namespace maparguments {

constexpr size_t kNameChars = 260;
constexpr size_t kLabelChars = 1024;
constexpr size_t kPopupChars = 65536;
constexpr size_t kTypeListChars = 1024;
constexpr size_t kCoordinateChars = 64;
constexpr int kMaxTypes = 64;

// The text up to its terminator; false for null or for a text longer than `maxChars`.
bool ReadText(const char16_t* text, size_t maxChars, QString* out);

// A decimal number in the C form ("-12.5", "1e-3", surrounding blanks allowed), the same
// in every locale; false for an empty text, anything else after the number, a value that is
// not finite or one outside [minimum, maximum].
bool ParseNumber(const QString& text, double minimum, double maximum, double* value);
bool ParseLongitude(const char16_t* text, double* longitude);
bool ParseLatitude(const char16_t* text, double* latitude);
// Checked numeric coordinates: finite, longitude within ±180, latitude within ±90.
bool ValidCoordinates(double longitude, double latitude);

// A list of map-type values, "0,1,3": decimal integers separated by commas, blanks
// allowed around each; an empty text gives an empty list. False for anything else or more
// than kMaxTypes values.
bool ParseTypeList(const char16_t* text, std::vector<int>* types);

}  // namespace maparguments
