#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Recorder disk images for the disk reader's and the disk browsing tool's tests, written in
// the layout the reader documents (outside/platterio/LAYOUT.md), from a plan of units and
// recordings whose frames are real encoded clips.
namespace mkdisk {

struct PlannedFrame {
    uint64_t timeUs = 0;
    uint32_t type = 0;  // 0..2 video (1 key), 3 audio, 5 information
    uint32_t channel = 0;
    std::vector<uint8_t> data;
};

struct PlannedRecording {
    uint32_t channel = 0;
    uint32_t start = 0;  // seconds since 1970
    uint32_t end = 0;
    uint32_t flagBits = 1;  // bit 0 sound, bit 1 event (the channel goes into bits 9..15)
    uint32_t events = 0;
    uint8_t frameRate = 25;
    uint8_t sizeCode = 2;
    uint8_t audioCoding = 0;  // 0 G.726 at 16 kbit/s
    uint32_t videoBitRate = 256000;
    std::string device = "KV-0042";
    std::string name = "Bus 12";  // written as bytes; may lack its end when `nameWithoutEnd`
    bool nameWithoutEnd = false;
    std::vector<PlannedFrame> frames;

    uint32_t Flags() const { return (channel & 0x7F) << 9 | (flagBits & 0x1FF); }
};

struct PlannedUnit {
    uint32_t block = 0;
    uint32_t start = 0;
    std::vector<PlannedRecording> recordings;
};

struct DiskPlan {
    std::vector<PlannedUnit> units;
    std::string model = "KV-MDVR8";
    uint32_t serial = 0x5A17C0DE;
    bool mediaPart = true;       // false: the disk has a system part only
    bool systemPart = true;      // a system part before the media part
    uint32_t spareSectors = 16;  // free sectors at the part's end
};

// A place in the image: a structure's start or a field, for damage tables.
struct Site {
    std::string name;
    uint64_t offset = 0;
};

struct DiskImageFile {
    std::vector<uint8_t> bytes;
    std::vector<Site> sites;
    uint64_t OffsetOf(const std::string& name) const;  // offset of a named site (or ~0)
};

DiskImageFile WriteDisk(const DiskPlan& plan);

// Seconds since 1970 of a calendar date and time, no time zone.
uint32_t Seconds(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// A recording of real frames: a clip of the size code's size, G.726 sound, and the three
// information sub-types, starting with one sound frame before the first key frame.
PlannedRecording MakeRecording(uint32_t channel, uint32_t start, int durationMs,
                               uint8_t sizeCode = 2, std::string* error = nullptr);

// Three days (one in 2040), units from block 10000, channels 0 to 3 and 12.
DiskPlan NormalPlan(std::string* error = nullptr);
// NormalPlan made once per process (tests share it); `error` gets what went wrong.
const DiskPlan& SharedNormalPlan(std::string* error = nullptr);
// A media part without units.
DiskPlan EmptyPlan();
// A disk with no media part.
DiskPlan PartlessPlan();

struct HostileImage {
    std::string name;
    std::vector<uint8_t> bytes;
};
// Damaged and hostile variants of a small image: counts and lengths past the end, a unit
// chain that loops, names without their end, foreign channels, short information frames,
// cut images.
std::vector<HostileImage> HostileImages(std::string* error = nullptr);

// Paths that are no usable disk image, each a different way, and the place in the message
// that tells it: an empty file, a random one, images cut short or declaring more than they
// hold, a folder and a path that names nothing.
struct UnusableImage {
    enum class Kind { kFile, kFolder, kMissing };
    std::string name;
    Kind kind = Kind::kFile;
    std::vector<uint8_t> bytes;  // kFile: its contents
    int result = 0;              // what DR_GetMediaPartInfo gives (a PLATTERIO_E_* value)
    std::string reason;          // part of the library's reason (after the path)
};
std::vector<UnusableImage> UnusableImages(std::string* error = nullptr);
// Test output names the image, never prints its bytes.
inline void PrintTo(const UnusableImage& image, std::ostream* out) {
    *out << image.name;
}
// Puts the image at `path` (a file, a folder, or nothing).
bool PlaceImage(const UnusableImage& image, const std::string& path);

// NormalPlan's image with one record entry (block 10000's second recording) whose data
// length reads 0xFFFFFFFF: the other five recordings are readable.
std::vector<uint8_t> DamagedRecordImage(std::string* error = nullptr);

// Small images for the fuzz target's corpus.
std::vector<HostileImage> SeedImages(std::string* error = nullptr);

}  // namespace mkdisk
