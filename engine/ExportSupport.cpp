/*
 * Turns the ";"-separated texts of the exported ...Ex functions into the arrays that the plain
 * functions take. Each converter splits the text once. It refuses a text with fewer than `count`
 * pieces or more than AVPLAY_MAX_PIECES, and reads only the first `count` pieces, so any extra
 * pieces are ignored. Both numeric forms share one decimal parser and differ only in the range
 * they allow.
 */
#include "ExportSupport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "TextUtil.h"

namespace {

// The first `count` pieces as integers within [low, high].
bool ExportIntegers(const char* text, int32_t count, long long low, long long high,
                    std::vector<long long>* values) {
    std::vector<std::string> pieces;
    if (count < 0 || !SplitExportText(text, &pieces) || pieces.size() < static_cast<size_t>(count))
        return false;
    values->clear();
    for (int32_t i = 0; i < count; ++i) {
        // strtoll sets errno only when it fails, so errno is cleared first; otherwise a value left
        // from earlier would refuse a good number.
        errno = 0;
        char* end = nullptr;
        const long long value = std::strtoll(pieces[i].c_str(), &end, 10);
        // This refuses a piece with no digits or a value out of range; text after the digits is
        // not checked, so "12x" reads as 12.
        if (errno != 0 || end == pieces[i].c_str() || value < low || value > high)
            return false;
        values->push_back(value);
    }
    return true;
}

}  // namespace

bool SplitExportText(const char* text, std::vector<std::string>* pieces) {
    pieces->clear();
    if (!text)
        return false;
    SplitString(text, ';', pieces);
    return pieces->size() <= AVPLAY_MAX_PIECES;
}

bool ExportPathSlots(const char* text, int32_t count,
                     std::vector<std::array<char, AVPLAY_PATH_SIZE>>* slots) {
    std::vector<std::string> pieces;
    if (count < 0 || !SplitExportText(text, &pieces) || pieces.size() < static_cast<size_t>(count))
        return false;
    // The slots are zero-filled, so a copied path keeps its terminator: a path of AVPLAY_PATH_SIZE
    // - 1 characters still fits, and one of AVPLAY_PATH_SIZE is refused.
    slots->assign(static_cast<size_t>(count), {});
    for (int32_t i = 0; i < count; ++i) {
        if (pieces[i].size() >= AVPLAY_PATH_SIZE)
            return false;
        std::memcpy((*slots)[i].data(), pieces[i].data(), pieces[i].size());
    }
    return true;
}

bool ExportNumbers(const char* text, int32_t count, std::vector<int32_t>* numbers) {
    std::vector<long long> values;
    if (!ExportIntegers(text, count, INT32_MIN, INT32_MAX, &values))
        return false;
    numbers->assign(values.begin(), values.end());
    return true;
}

bool ExportWindowIds(const char* text, int32_t count, std::vector<uint32_t>* ids) {
    std::vector<long long> values;
    // With 0 as the lower bound, "-1" is refused rather than wrapped to 4294967295.
    if (!ExportIntegers(text, count, 0, UINT32_MAX, &values))
        return false;
    ids->assign(values.begin(), values.end());
    return true;
}
