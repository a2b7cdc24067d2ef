/*
 * Builds in-memory byte images of three recorder log formats and saves them. Each format is a
 * zeroed header followed by fixed-size entries. Entries fills each entry through a per-format
 * lambda and lists the offsets of the header and every entry. EventLog also records its count
 * field, and Write only stores the bytes.
 */
#include "DevLogWriter.h"

#include <cstdio>

#include "ByteReader.h"
#include "FileUtil.h"

namespace devlogrec {

namespace {

constexpr size_t kEventHeader = 32;
constexpr size_t kEventEntry = 48;
constexpr size_t kBinHeader = 768;
constexpr size_t kAlarmEntry = 100;
constexpr size_t kOperateEntry = 32;

// Recorders keep the year in one byte, counted from 2000.
void PutTime(uint8_t* at, const SYSTEMTIME& t) {
    // Each value keeps only its low 8 bits, so a year of 2024 is stored as 24.
    at[0] = static_cast<uint8_t>(t.wYear - 2000);
    at[1] = static_cast<uint8_t>(t.wMonth);
    at[2] = static_cast<uint8_t>(t.wDay);
    at[3] = static_cast<uint8_t>(t.wHour);
    at[4] = static_cast<uint8_t>(t.wMinute);
    at[5] = static_cast<uint8_t>(t.wSecond);
}

std::string Indexed(const char* what, size_t i) {
    char name[48];
    // Gives names such as "entry[3]"; snprintf cuts any name longer than the 48-byte buffer.
    std::snprintf(name, sizeof name, "%s[%zu]", what, i);
    return name;
}

// A file of a header and fixed-size entries, each entry filled by `put`.
template <typename Entry, typename Put>
DevLogFile Entries(size_t headerSize, size_t entrySize, const std::vector<Entry>& entries,
                   Put put) {
    DevLogFile file;
    // Zero-filling leaves the header and all spare bytes as zero.
    file.bytes.assign(headerSize + entries.size() * entrySize, 0);
    file.structures.push_back({"header", 0});
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t at = headerSize + i * entrySize;
        file.structures.push_back({Indexed("entry", i), at});
        put(file.bytes.data() + at, entries[i], i);
    }
    return file;
}

}  // namespace

DevLogFile DevLogWriter::EventLog(const std::vector<EventLogEntry>& entries,
                                  int64_t declaredCount) {
    DevLogFile file = Entries(kEventHeader, kEventEntry, entries,
                              [](uint8_t* at, const EventLogEntry& e, size_t) {
                                  PutTime(at, e.time);
                                  StoreLE32(at + 8, e.kind);
                                  StoreLE32(at + 12, e.value);
                              });
    // A non-negative declaredCount lets the header claim a count other than the number of entries
    // written, such as 10 for 3 entries.
    uint32_t count = declaredCount < 0 ? static_cast<uint32_t>(entries.size())
                                       : static_cast<uint32_t>(declaredCount);
    StoreLE32(file.bytes.data() + 4, count);
    file.fields.push_back({"header.count", 4});
    return file;
}

DevLogFile DevLogWriter::AlarmLog(const std::vector<AlarmLogEntry>& entries) {
    return Entries(kBinHeader, kAlarmEntry, entries,
                   [](uint8_t* at, const AlarmLogEntry& e, size_t i) {
                       // Sequence numbers start at 1 for entry 0.
                       StoreLE32(at, static_cast<uint32_t>(i + 1));
                       StoreLE32(at + 4, e.type);
                       PutTime(at + 8, e.time);
                       StoreLE32(at + 68, e.a);
                       StoreLE32(at + 72, e.b);
                       StoreLE32(at + 76, e.c);
                   });
}

DevLogFile DevLogWriter::OperateLog(const std::vector<OperateLogEntry>& entries) {
    return Entries(kBinHeader, kOperateEntry, entries,
                   [](uint8_t* at, const OperateLogEntry& e, size_t i) {
                       StoreLE32(at, static_cast<uint32_t>(i + 1));
                       PutTime(at + 4, e.time);
                       StoreLE32(at + 12, e.type);
                   });
}

bool DevLogWriter::Write(const std::string& path, const DevLogFile& file) {
    // Returns the result of WriteWholeFile unchanged.
    return WriteWholeFile(path, file.bytes.data(), file.bytes.size());
}

}  // namespace devlogrec
