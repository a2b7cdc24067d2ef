#pragma once

// A recording's information blocks as its own plug-in reads them back: what a GPS export of
// the recording must hold. The blocks of its channel files are merged in time order, the same
// block stored in several files kept once, and each is placed as the export places it: its
// offset from the recording's first picture and the recorder's clock at that moment.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "FrameInfoParts.h"

namespace readback {

struct RecordedBlock {
    uint64_t offsetUs = 0;  // from the recording's start: the earliest first picture of its files
    QDateTime wallClock;    // the recorder's clock at the block (UTC-tagged, no zone)
    FrameInfoParts parts;
};

// The blocks of the channel files `paths` (channel numbers `channels`), read with the plug-in
// of `format` ("cedar"); empty, with `error` set, when a file cannot be read.
std::vector<RecordedBlock> ReadBlocks(const std::string& format, const std::vector<QString>& paths,
                                      const std::vector<int>& channels, QString* error);

// The recorder's texts a channel file carries (its terminal information); zero when the file
// cannot be read.
TerminalInfo ReadTerminal(const std::string& format, const QString& path, int channel);

// The blocks whose offsets lie in [fromMs, toMs] milliseconds.
std::vector<RecordedBlock> Within(const std::vector<RecordedBlock>& blocks, int64_t fromMs,
                                  int64_t toMs);

// The blocks that carry a GPS fix.
std::vector<RecordedBlock> WithGps(const std::vector<RecordedBlock>& blocks);

}  // namespace readback
