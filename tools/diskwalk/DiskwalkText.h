#pragma once

#include <cstdint>
#include <string>

#include "Platterio.h"

// The tool's 8-bit texts: lines, item texts, file and folder names.

std::string StrPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "2024-05-02" of a day's start.
std::string DayText(uint32_t dayStart);
// "block10000 (2024-05-02 08:00:00)".
std::string UnitText(const UnitItem_t& unit);
// "T081542000300.asf    08:15:42~08:15:44    (00000601 51 1714637742 1714637744 00000000)":
// the file name, the times, then w2, w7, w4, w5 and w6.
std::string RecordText(const RecordItem_t& record);
// "T081542000300": start time and channel (two digits up to 99).
std::string AsfFileStem(const RecordItem_t& record);
// Reads "YYYY-MM-DD" (exactly, digits checked) at the start of a text.
bool ParseDayText(const std::string& text, int* year, int* month, int* day);
// A recorded name as one folder name inside the working folder: '/', '\', control bytes
// and DEL become '_', the name is cut to 64 bytes (never inside a UTF-8 sequence), and an
// empty name, "." or ".." becomes "Unnamed".
std::string SafeFolderName(const char* name, size_t size);
// What a result of the disk library means, in a few words ("a length points outside the
// part").
std::string PlatterioResultText(int result);
// The box text for a disk image whose media parts cannot be listed: a heading by the disk
// library's result ("Not a recorder disk image") and, on the next line, its reason.
std::string MediaPartMessage(int result, const std::string& reason);
