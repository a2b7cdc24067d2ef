#pragma once

// Recordings written for the tests, and what a reader gives back from them.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AVFileRecords.h"
#include "FileMdv.h"
#include "MdvRecording.h"
#include "TestSupport.h"

namespace mdvtest {

// A recording in a folder of its own, named as the recorders name it.
struct WrittenRecording {
    testsupport::TempDir dir;
    std::string path;
    mdvrec::MdvRecording rec;
};

inline std::unique_ptr<WrittenRecording> Write(const mdvrec::MdvRecordingPlan& plan,
                                               bool event = false) {
    auto w = std::make_unique<WrittenRecording>();
    w->path = w->dir.file(mdvrec::PlanFileName(plan, event));
    std::string error;
    EXPECT_TRUE(mdvrec::WriteMdvRecording(w->path, plan, &w->rec, &error)) << error;
    return w;
}

// A frame as delivered, with its bytes copied.
struct Delivered {
    int type = -1;
    uint64_t time = 0;
    std::vector<uint8_t> bytes;
};

// Reading stops at this many frames: no test recording holds as many.
constexpr int kReadLimit = 20000;

inline std::vector<Delivered> ReadAll(CRecFile* file, int limit = kReadLimit) {
    std::vector<Delivered> out;
    AVFrameRecord frame{}, request{};
    while (static_cast<int>(out.size()) < limit && file->ReadFrame(&frame, &request) == 0) {
        Delivered d;
        d.type = frame.type;
        d.time = frame.time;
        d.bytes.assign(frame.data, frame.data + frame.length);
        out.push_back(std::move(d));
    }
    return out;
}

inline std::vector<Delivered> OfType(const std::vector<Delivered>& frames,
                                     std::initializer_list<int> types) {
    std::vector<Delivered> out;
    for (const Delivered& d : frames)
        for (int t : types)
            if (d.type == t)
                out.push_back(d);
    return out;
}

}  // namespace mdvtest
