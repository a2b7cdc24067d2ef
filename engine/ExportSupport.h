#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "AVPlay.h"

// Helpers of the exported functions: no failure crosses the library boundary other than as a
// result code, and the ";"-separated texts of the ...Ex functions become the arrays of the
// plain functions.

// Runs an export's body; a failure that would throw (memory) crosses the boundary as 1.
template <class F>
int32_t ExportGuard(F&& body) {
    try {
        return body();
    } catch (...) {
        return AVPLAY_FAIL;
    }
}

// The pieces of a ";"-separated text; false when it holds more than AVPLAY_MAX_PIECES.
bool SplitExportText(const char* text, std::vector<std::string>* pieces);
// The first `count` pieces as path slots; false when the text holds fewer or a path does not
// fit its slot (a path is refused, never cut).
bool ExportPathSlots(const char* text, int32_t count,
                     std::vector<std::array<char, AVPLAY_PATH_SIZE>>* slots);
// The first `count` pieces as decimal numbers; false for fewer pieces or one that is not a
// number of the type.
bool ExportNumbers(const char* text, int32_t count, std::vector<int32_t>* numbers);
bool ExportWindowIds(const char* text, int32_t count, std::vector<uint32_t>* ids);
