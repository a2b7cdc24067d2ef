#pragma once

// What the source-reader, conversion and separation tests share: AVI-family recordings
// written by the test writer, the build's plug-ins in the engine's manager, and outside
// checks of converted files with ffprobe and ffmpeg.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AVFileMgr.h"
#include "AspenRecording.h"
#include "ClipEncoder.h"
#include "GpsRoute.h"
#include "TestSupport.h"

namespace convtest {

constexpr const char* kAspenKey = "libsorvat_aspen.so";

// Loads the build's plug-ins into the engine's manager (once); false when the AVI-family
// plug-in is not among them. (Tests of the engine's exports leave the manager to the engine.)
inline bool LoadPlugins() {
    static const bool loaded = [] {
        CAVFileMgr::GetInstance()->LoadPlugins(testsupport::BinDir());
        // The plug-ins are unloaded before their own statics go: an unload at the very end
        // of the process would find their log writers already destroyed.
        std::atexit([] { CAVFileMgr::ReleaseInstance(); });
        return CAVFileMgr::GetInstance()->Find(kAspenKey) != nullptr;
    }();
    return loaded;
}

// A recording of `seconds` of QCIF H.264 at `fps` with a key frame every second, tagged
// `tag` in every picture, PCM audio and text chunks along a route.
struct Recording {
    AspenRecording rec;
    std::shared_ptr<GpsRoute> route;
};
Recording MakeRecording(int seconds, int tag = 0, int fps = 25);
// Writes it; empty on failure (the error is reported through gtest).
std::string WriteRecording(const testsupport::TempDir& dir, const std::string& name,
                           const Recording& recording);

// ffprobe's view of one stream ("codec_name", "width", "nb_read_frames", ...).
using ProbeValues = std::map<std::string, std::string>;
// The streams of a file in order; empty when ffprobe failed.
std::vector<ProbeValues> ProbeStreams(const std::string& path);
// The per-packet MD5 sums of a file's first video stream, as ffmpeg's framemd5 gives them.
std::vector<std::string> VideoPacketHashes(const std::string& path);
// The times (seconds) of the first video stream's packets that carry data, as ffprobe reads
// them (their decode times: AVI has no others) (empty packets, a player's dropped frames, are
// counted in the times but not listed).
std::vector<double> VideoPacketTimes(const std::string& path);
// An MD5 sum as framemd5 writes it.
std::string Md5Hex(const uint8_t* data, size_t size);
// The MD5 sums of `count` access units of a clip from `first` on, as framemd5 writes them.
std::vector<std::string> UnitHashes(const VideoClip& clip, size_t first, size_t count);
// True when ffmpeg decodes every stream without an error (-xerror); `errors` gets its output.
bool DecodesCleanly(const std::string& path, std::string* errors);
// The video decoded to planar 4:2:0 pictures of width x height.
std::vector<std::vector<uint8_t>> DecodeVideo(const testsupport::TempDir& dir,
                                              const std::string& path, int width, int height);
// Seconds of sound in a file's first audio stream, decoded by ffmpeg (its container does not
// say for PCM); -1 when there is none.
double AudioSeconds(const testsupport::TempDir& dir, const std::string& path);
// Peak signal-to-noise ratio of two equally sized luma areas (100 for identical ones).
double LumaPsnr(const uint8_t* a, int aPitch, const uint8_t* b, int bPitch, int width, int height);
// True when ffprobe and ffmpeg are installed.
bool HaveFfmpeg();

}  // namespace convtest
