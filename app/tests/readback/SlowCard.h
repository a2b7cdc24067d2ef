#pragma once

// A memory card that is slow to hand over data. While a SlowCard lives, every read of 64 KiB
// or more from a file under its folder waits `delayMs` first, whichever thread of the program
// reads; the recordings' readers load their data in such blocks, while their small reads of
// headers and indexes go at once. It acts on the reads of this process (the table's program):
// a table that uses it exports pread from its executable (see app/tests/CMakeLists.txt).

#include <QString>

namespace readback {

class SlowCard {
public:
    SlowCard(const QString& folder, int delayMs);
    ~SlowCard();
    SlowCard(const SlowCard&) = delete;
    SlowCard& operator=(const SlowCard&) = delete;

    // The reads that waited so far.
    int SlowReads() const;
};

}  // namespace readback
