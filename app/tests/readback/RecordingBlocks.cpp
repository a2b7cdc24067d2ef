/*
 * Reads the information blocks of recorded files through the format's plug-in and turns them into
 * dated, decoded RecordedBlocks. ReadFile opens one channel of a file and walks every frame,
 * asking for info records alongside. ReadBlocks merges the blocks of all files by recording time,
 * dropping byte-identical repeats. It measures offsets from the earliest file's first frame and
 * dates them from that file's start calendar. Within and WithGps filter the result, and
 * ReadTerminal opens a file only for its terminal information.
 */
#include "RecordingBlocks.h"

#include <QTime>
#include <algorithm>
#include <cstring>
#include <map>

#include "LoadedPlugin.h"

namespace readback {

namespace {

struct FileBlock {
    uint64_t time = 0;  // the recording's own clock
    std::vector<uint8_t> bytes;
};

// The recorded calendar time is taken as UTC.
QDateTime WallClock(const SYSTEMTIME& t) {
    return QDateTime(QDate(t.wYear, t.wMonth, t.wDay),
                     QTime(t.wHour, t.wMinute, t.wSecond, t.wMilliseconds), Qt::UTC);
}

// Every information block of one file, in the order the file gives them, beside its start.
bool ReadFile(testsupport::LoadedPlugin& plugin, const QString& path, int channel, PlayInfo* info,
              std::vector<FileBlock>* blocks, QString* error) {
    AVFILE_HANDLE handle = nullptr;
    const QByteArray name = path.toUtf8();
    if (plugin.AVFILE_FEOpenFile(name.constData(), channel, nullptr, 0, 1, &handle) != 0 ||
        !handle) {
        *error = QStringLiteral("%1 cannot be opened").arg(path);
        return false;
    }
    *info = PlayInfo{};
    plugin.AVFILE_FEGetFileInfo(handle, info);
    // Only info records with data are kept. Both the request record and the returned frame are
    // passed to `take`, so an info record is taken from either one.
    const auto take = [&](const AVFrameRecord& record) {
        if (record.type == AVFRAME_INFO && record.length != 0 && record.data)
            blocks->push_back({record.time, {record.data, record.data + record.length}});
    };
    // The loop ends at the first nonzero ReadFrame result, or at most after ten million reads. A
    // file with no info blocks still gives true.
    for (int guard = 0; guard < 10000000; ++guard) {
        AVFrameRecord frame{};
        AVFrameRecord request{};
        request.type = AVFRAME_REQ_INFO;
        if (plugin.AVFILE_FEReadFrame(handle, &frame, &request) != 0)
            break;
        take(request);
        take(frame);
    }
    plugin.AVFILE_FECloseFile(handle);
    return true;
}

}  // namespace

std::vector<RecordedBlock> ReadBlocks(const std::string& format, const std::vector<QString>& paths,
                                      const std::vector<int>& channels, QString* error) {
    // The module the engine loaded is this process's already: it is bound, not initialised again.
    testsupport::LoadedPlugin plugin;
    if (!plugin.Open(testsupport::LoadedPlugin::ModulePath(format)) || !plugin.AVFILE_FEOpenFile ||
        !plugin.AVFILE_FEReadFrame) {
        *error =
            QString::fromStdString("the " + format + " plug-in cannot be bound: " + plugin.error());
        return {};
    }
    uint64_t base = UINT64_MAX;
    SYSTEMTIME calendar{};
    std::multimap<uint64_t, std::vector<uint8_t>> merged;
    for (size_t i = 0; i < paths.size(); ++i) {
        PlayInfo info{};
        std::vector<FileBlock> blocks;
        // When `channels` is shorter than `paths`, file i is opened on channel i. Any file that
        // fails empties the whole result, with `error` set.
        if (!ReadFile(plugin, paths[i], i < channels.size() ? channels[i] : int(i), &info, &blocks,
                      error))
            return {};
        // The file with the earliest first frame sets the base and the calendar; the strict < lets
        // the earlier file win a tie.
        if (info.firstFrameTime < base) {
            base = info.firstFrameTime;
            calendar = info.start;
        }
        for (FileBlock& block : blocks) {
            // A block with the same time and identical bytes as a known one is dropped. Same time
            // with other bytes is kept, and the multimap keeps equal keys in insertion order.
            const auto same = merged.equal_range(block.time);
            const bool known = std::any_of(same.first, same.second, [&](const auto& entry) {
                return entry.second == block.bytes;
            });
            if (!known)
                merged.emplace(block.time, std::move(block.bytes));
        }
    }
    std::vector<RecordedBlock> out;
    const QDateTime start = WallClock(calendar);
    for (const auto& [time, bytes] : merged) {
        RecordedBlock block;
        // Times before the base are clamped to offset 0. The wall clock adds whole milliseconds:
        // an offset of 1500999 µs adds 1500 ms.
        block.offsetUs = time > base ? time - base : 0;
        block.wallClock = start.addMSecs(static_cast<qint64>(block.offsetUs / 1000));
        block.parts = DecodeFrameInfoParts(bytes.data(), static_cast<uint32_t>(bytes.size()));
        out.push_back(block);
    }
    return out;
}

// A zeroed TerminalInfo comes back when the plug-in or the file cannot be opened.
TerminalInfo ReadTerminal(const std::string& format, const QString& path, int channel) {
    TerminalInfo terminal{};
    testsupport::LoadedPlugin plugin;
    if (!plugin.Open(testsupport::LoadedPlugin::ModulePath(format)) || !plugin.AVFILE_FEOpenFile ||
        !plugin.AVFILE_FEGetTerminalInfo)
        return terminal;
    AVFILE_HANDLE handle = nullptr;
    const QByteArray name = path.toUtf8();
    if (plugin.AVFILE_FEOpenFile(name.constData(), channel, nullptr, 0, 1, &handle) != 0 || !handle)
        return terminal;
    plugin.AVFILE_FEGetTerminalInfo(handle, &terminal);
    plugin.AVFILE_FECloseFile(handle);
    return terminal;
}

// Both ends are inclusive and given in milliseconds: 1000 to 2000 keeps offsets from 1000000 µs
// through 2000000 µs.
std::vector<RecordedBlock> Within(const std::vector<RecordedBlock>& blocks, int64_t fromMs,
                                  int64_t toMs) {
    std::vector<RecordedBlock> out;
    for (const RecordedBlock& block : blocks) {
        const auto us = static_cast<int64_t>(block.offsetUs);
        if (us >= fromMs * 1000 && us <= toMs * 1000)
            out.push_back(block);
    }
    return out;
}

std::vector<RecordedBlock> WithGps(const std::vector<RecordedBlock>& blocks) {
    std::vector<RecordedBlock> out;
    for (const RecordedBlock& block : blocks) {
        if (block.parts.hasGps)
            out.push_back(block);
    }
    return out;
}

}  // namespace readback
