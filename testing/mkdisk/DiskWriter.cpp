/*
 * Builds disk images in one sector-based layout, plus damaged variants of them for tests.
 * WriteDisk lays out a disk header naming a system part and a media part, filler sectors up to
 * sector 16, and then the media part. The media part holds its header and a chain of units, each
 * with a table of recording entries followed by each recording's information block and frames.
 * Every field a test may cut or overwrite is recorded as a named offset, and the variant makers
 * patch those offsets or cut the bytes of images made from the plans built here.
 */
#include "DiskWriter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "AudioEncoder.h"
#include "ByteBuilder.h"
#include "ClipEncoder.h"

namespace mkdisk {

namespace {

constexpr uint32_t kSector = 512;
// The information block written ahead of a recording's frames: twelve bytes of unit, index and
// flags, four single bytes, four 32-bit values, the 8-byte frame-byte count, 16 bytes of device
// and 116 of name.
constexpr uint32_t kInfoSize = 172;

void PadToSector(ByteBuilder* b) {
    // The outer modulo keeps an aligned size as it is: 700 bytes get 324 zeros to reach 1024,
    // while 1024 gets none.
    b->zeros((kSector - b->size() % kSector) % kSector);
}

// Writes little-endian into an existing vector; the four bytes at `at` must already exist.
void Put32(std::vector<uint8_t>* v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        (*v)[at + i] = static_cast<uint8_t>(x >> (8 * i));
}
void Put16(std::vector<uint8_t>* v, size_t at, uint16_t x) {
    (*v)[at] = static_cast<uint8_t>(x);
    (*v)[at + 1] = static_cast<uint8_t>(x >> 8);
}

// An information frame of one of three subtypes, 32, 18 or 41 bytes long, with the subtype in its
// first four bytes. Some fields grow with n, so successive frames differ.
std::vector<uint8_t> InfoFrame(uint32_t subType, uint32_t n) {
    std::vector<uint8_t> d(subType == 0 ? 32 : subType == 1 ? 18 : 41, 0);
    Put32(&d, 0, subType);
    if (subType == 0) {
        d[8] = 1;
        d[9] = 7;
        Put16(&d, 10, 55);
        d[12] = 'N';
        d[13] = 'E';
        d[14] = 1;
        Put32(&d, 16, 121500000 + n * 37);
        Put32(&d, 20, 31200000 + n * 11);
        Put16(&d, 24, static_cast<uint16_t>(523 + n));
        Put16(&d, 28, 900);
        d[30] = 1;
    } else if (subType == 1) {
        Put16(&d, 10, static_cast<uint16_t>(32768 + 12 + n));
        Put16(&d, 12, 32768 - 40);
        Put16(&d, 14, 32768 + 100);
        Put16(&d, 16, 1000 + 250);
    } else {
        d[8] = 0x05;
        d[20] = 0x02;
        Put16(&d, 36, static_cast<uint16_t>(1800 + n));
        d[40] = 0x03;
    }
    return d;
}

// Any code other than 0, 1, 2 and 5 gives 1280×720.
void SizeOf(uint8_t code, int* w, int* h) {
    switch (code) {
        case 0:
            *w = 704, *h = 576;
            break;
        case 1:
            *w = 704, *h = 288;
            break;
        case 2:
            *w = 352, *h = 288;
            break;
        case 5:
            *w = 1920, *h = 1080;
            break;
        default:
            *w = 1280, *h = 720;
            break;
    }
}

}  // namespace

// The offset of the first site with that name, or all ones when no site has it.
uint64_t DiskImageFile::OffsetOf(const std::string& name) const {
    for (const auto& s : sites)
        if (s.name == name)
            return s.offset;
    return ~uint64_t{0};
}

// Seconds since 1970 of a date and time. For 1970-01-01 00:00:00: y = 1969, era = 4, yoe = 369,
// doy = 306, doe = 135080, and days = 4 × 146097 + 135080 - 719468 = 0. The result is cut to 32
// bits, which holds times until 2106.
uint32_t Seconds(int year, int month, int day, int hour, int minute, int second) {
    // Days from 1970-01-01 of a proleptic Gregorian date.
    int y = year - (month <= 2);
    int era = (y >= 0 ? y : y - 399) / 400;
    int yoe = y - era * 400;
    // Counts days from March 1, so February's leap day falls at the year's end: March gives 0,
    // January 306.
    int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    int64_t days = int64_t{era} * 146097 + doe - 719468;
    return static_cast<uint32_t>(days * 86400 + hour * 3600 + minute * 60 + second);
}

// Builds one recording's frame list from an encoded clip and G.726 audio of durationMs. Frame
// types are 1 for key video, 0 for other video, 3 for audio and 5 for information. If either
// encoder gives nothing, the recording is returned without frames.
PlannedRecording MakeRecording(uint32_t channel, uint32_t start, int durationMs, uint8_t sizeCode,
                               std::string* error) {
    PlannedRecording rec;
    rec.channel = channel;
    rec.start = start;
    // The end rounds up to whole seconds: 2000 ms ends 2 s after the start, and 400 ms ends 1 s
    // after it.
    rec.end = start + static_cast<uint32_t>((durationMs + 999) / 1000);
    rec.sizeCode = sizeCode;
    ClipSpec spec;
    SizeOf(sizeCode, &spec.width, &spec.height);
    spec.tag = static_cast<int>(channel % 16);
    spec.Duration(durationMs);
    auto clip = ClipEncoder::Get(spec, error);
    AudioSpec as;
    as.codec = AudioCodec::G726;
    as.g726Kbps = 16;
    as.durationMs = durationMs;
    auto audio = AudioEncoder::Get(as, error);
    if (!clip || !audio)
        return rec;
    uint64_t base = uint64_t{start} * 1000000;
    size_t a = 0;
    // One sound frame before the first key frame: the export drops it.
    if (!audio->frames.empty()) {
        rec.frames.push_back({base, 3, channel, audio->frames[0].data});
        a = 1;
    }
    uint32_t info = 0;
    for (size_t i = 0; i < clip->units.size(); ++i) {
        const AccessUnit& u = clip->units[i];
        uint64_t t = base + static_cast<uint64_t>(u.ptsUs);
        rec.frames.push_back({t, u.key ? 1u : 0u, channel, u.data});
        // Audio timed before the end of this video frame's period follows it, which keeps the
        // frames in time order.
        int64_t until = u.ptsUs + clip->FramePeriodUs();
        while (a < audio->frames.size() && audio->frames[a].ptsUs < until) {
            rec.frames.push_back({base + static_cast<uint64_t>(audio->frames[a].ptsUs), 3, channel,
                                  audio->frames[a].data});
            ++a;
        }
        // Video frames 0, 5, 10 and so on each get an information frame stamped with their time,
        // and the subtype cycles through 0, 1 and 2.
        if (i % 5 == 0) {
            rec.frames.push_back({t, 5, channel, InfoFrame(info % 3, info)});
            ++info;
        }
    }
    return rec;
}

// The media part is built first in its own buffer because the disk header needs its sector count.
// Its sites are kept relative to the part and shifted by the part's start at the end.
DiskImageFile WriteDisk(const DiskPlan& plan) {
    DiskImageFile out;
    // The media part: header, then per unit its header and its recordings' data.
    ByteBuilder part;
    part.append("KVMEDIA1", 8);
    part.u32(plan.serial);
    size_t unitCountAt = part.size();
    part.u32(static_cast<uint32_t>(plan.units.size()));
    size_t firstUnitAt = part.size();
    part.u32(0);
    part.u32(0);  // format count
    part.text(plan.model, 32);
    PadToSector(&part);
    std::vector<std::pair<std::string, uint64_t>> partSites = {{"unit count", unitCountAt},
                                                               {"first unit", firstUnitAt}};
    // Each unit's sector, counted from the part's start, is patched into the previous link: first
    // the header's first-unit field, then each unit's next field, so the last unit's next field
    // stays 0. Units start on sector boundaries because padding comes before each one.
    size_t previousNext = firstUnitAt;
    for (size_t u = 0; u < plan.units.size(); ++u) {
        const PlannedUnit& unit = plan.units[u];
        std::string un = "unit[" + std::to_string(u) + "]";
        uint32_t unitSector = static_cast<uint32_t>(part.size() / kSector);
        part.patch32(previousNext, unitSector);
        size_t head = part.size();
        partSites.push_back({un, head});
        part.append("UNIT", 4);
        part.u32(unit.block);
        part.u32(unit.start);
        partSites.push_back({un + ".records", part.size()});
        part.u32(static_cast<uint32_t>(unit.recordings.size()));
        previousNext = part.size();
        partSites.push_back({un + ".next", previousNext});
        part.u32(0);
        part.u32(0);
        // Each table entry takes 32 bytes; the data sector and length are patched once the data is
        // written.
        std::vector<size_t> entryAt;
        for (const PlannedRecording& r : unit.recordings) {
            entryAt.push_back(part.size());
            part.u32(r.Flags());
            part.u32(r.start);
            part.u32(r.end);
            part.u32(0);  // data sector, patched
            part.u32(0);  // data length, patched
            part.u32(r.events);
            part.u32(static_cast<uint32_t>(r.frames.size()));
            part.u32(0);
        }
        PadToSector(&part);
        for (size_t i = 0; i < unit.recordings.size(); ++i) {
            const PlannedRecording& r = unit.recordings[i];
            std::string rn = un + ".rec[" + std::to_string(i) + "]";
            size_t data = part.size();
            partSites.push_back({rn + ".sector", entryAt[i] + 12});
            partSites.push_back({rn + ".length", entryAt[i] + 16});
            partSites.push_back({rn + ".info", data});
            part.u32(unit.block);
            part.u32(static_cast<uint32_t>(i));
            part.u32(r.Flags());
            part.u8(0);
            part.u8(r.frameRate);
            part.u8(r.sizeCode);
            part.u8(r.audioCoding);
            part.u32(r.videoBitRate);
            part.u32(r.start);
            part.u32(r.end);
            part.u32(static_cast<uint32_t>(r.frames.size()));
            size_t bytesAt = part.size();
            part.zeros(8);
            part.text(r.device, 16);
            // Fills all 116 bytes with repeats of the name, so no terminator follows it; an empty
            // name repeats "X".
            if (r.nameWithoutEnd) {
                std::string full = r.name;
                while (full.size() < 116)
                    full += r.name.empty() ? std::string("X") : r.name;
                part.append(full.data(), 116);
            } else {
                part.text(r.name, 116);
            }
            uint64_t frameBytes = 0;
            for (size_t f = 0; f < r.frames.size(); ++f) {
                const PlannedFrame& fr = r.frames[f];
                // Only the first eight frames and the last get sites, which covers the frames the
                // variants patch and keeps the list short.
                if (f < 8 || f + 1 == r.frames.size())
                    partSites.push_back({rn + ".frame[" + std::to_string(f) + "]", part.size()});
                // A 20-byte frame header holds the time's low and high words, the type, the
                // channel and the length, and the data follows it.
                part.u32(static_cast<uint32_t>(fr.timeUs));
                part.u32(static_cast<uint32_t>(fr.timeUs >> 32));
                part.u32(fr.type);
                part.u32(fr.channel);
                part.u32(static_cast<uint32_t>(fr.data.size()));
                part.append(fr.data);
                frameBytes += 20 + fr.data.size();
            }
            part.patch32(bytesAt, static_cast<uint32_t>(frameBytes));
            part.patch32(bytesAt + 4, static_cast<uint32_t>(frameBytes >> 32));
            part.patch32(entryAt[i] + 12, static_cast<uint32_t>(data / kSector));
            // The data length runs from the information block to the last frame, before padding:
            // 172 bytes plus the frame bytes.
            part.patch32(entryAt[i] + 16, static_cast<uint32_t>(part.size() - data));
            PadToSector(&part);
        }
    }
    part.zeros(size_t{plan.spareSectors} * kSector);

    // The disk: header, a system part, the media part.
    const uint32_t systemFirst = 1, systemSectors = 15, mediaFirst = 16;
    uint32_t mediaSectors = static_cast<uint32_t>(part.size() / kSector);
    std::vector<uint32_t> kinds;
    ByteBuilder disk;
    disk.append("KVDISK01", 8);
    disk.u32(1);
    disk.u32(kSector);
    size_t sectorsAt = disk.size();
    disk.u32(0);
    disk.u32(0);
    uint32_t parts = (plan.systemPart ? 1 : 0) + (plan.mediaPart ? 1 : 0);
    out.sites.push_back({"part count", disk.size()});
    disk.u32(parts);
    disk.u32(0);
    if (plan.systemPart) {
        disk.u32(2);
        disk.u32(systemFirst);
        disk.u32(systemSectors);
        disk.u32(0x5157E000);
    }
    if (plan.mediaPart) {
        out.sites.push_back({"media part", disk.size()});
        disk.u32(1);
        disk.u32(mediaFirst);
        disk.u32(mediaSectors);
        disk.u32(plan.serial);
    }
    PadToSector(&disk);
    // Filler sectors bring the disk to sector 16 whatever parts are listed.
    while (disk.size() < size_t{mediaFirst} * kSector) {
        disk.append("SYSTEM--", 8);  // the system part's own content, never read
        disk.zeros(kSector - 8);
    }
    uint64_t partStart = disk.size();
    if (plan.mediaPart)
        disk.append(part.bytes());
    // The sector count covers the whole image, so a partless image has 16.
    uint64_t sectors = disk.size() / kSector;
    disk.patch32(sectorsAt, static_cast<uint32_t>(sectors));
    disk.patch32(sectorsAt + 4, static_cast<uint32_t>(sectors >> 32));
    out.sites.push_back({"sector count", sectorsAt});
    // Without a media part, its sites are left out, and OffsetOf finds none of them.
    if (plan.mediaPart)
        for (auto& [name, offset] : partSites)
            out.sites.push_back({name, partStart + offset});
    out.bytes = disk.bytes();
    return out;
}

// Three units. The first has three 2-second recordings at one moment on channels 3, 0 and 12: the
// second of them at 704×576, the third with flag bits and events set. The second unit has two
// recordings, and the third unit, in 2040, has one. Each MakeRecording may write the shared error.
DiskPlan NormalPlan(std::string* error) {
    DiskPlan plan;
    auto add = [&](PlannedUnit& unit, uint32_t channel, uint32_t start, uint8_t size = 2) {
        unit.recordings.push_back(MakeRecording(channel, start, 2000, size, error));
    };
    PlannedUnit a{10000, Seconds(2024, 5, 2, 8, 0, 0), {}};
    add(a, 3, Seconds(2024, 5, 2, 8, 15, 42));
    add(a, 0, Seconds(2024, 5, 2, 8, 15, 42), 0);
    add(a, 12, Seconds(2024, 5, 2, 8, 15, 42));
    a.recordings.back().flagBits = 3;
    a.recordings.back().events = 0x00010004;
    PlannedUnit b{10001, Seconds(2024, 5, 3, 10, 0, 0), {}};
    add(b, 1, Seconds(2024, 5, 3, 10, 0, 5));
    add(b, 2, Seconds(2024, 5, 3, 10, 30, 0));
    PlannedUnit c{10002, Seconds(2040, 1, 15, 12, 0, 0), {}};
    add(c, 0, Seconds(2040, 1, 15, 12, 0, 0));
    plan.units = {a, b, c};
    return plan;
}

// Built once on first use; the error text from that build is handed to every caller.
const DiskPlan& SharedNormalPlan(std::string* error) {
    static std::string made;
    static const DiskPlan plan = NormalPlan(&made);
    if (error)
        *error = made;
    return plan;
}

DiskPlan EmptyPlan() {
    return DiskPlan{};
}

DiskPlan PartlessPlan() {
    DiskPlan plan;
    plan.mediaPart = false;
    return plan;
}

namespace {

// Two units holding three 400 ms recordings, which keeps the variants derived from it small.
DiskPlan SmallPlan(std::string* error) {
    DiskPlan plan;
    PlannedUnit a{10000, Seconds(2024, 5, 2, 8, 0, 0), {}};
    a.recordings.push_back(MakeRecording(3, Seconds(2024, 5, 2, 8, 15, 42), 400, 2, error));
    a.recordings.push_back(MakeRecording(1, Seconds(2024, 5, 2, 9, 0, 0), 400, 2, error));
    PlannedUnit b{10001, Seconds(2024, 5, 3, 10, 0, 0), {}};
    b.recordings.push_back(MakeRecording(2, Seconds(2024, 5, 3, 10, 0, 5), 400, 2, error));
    plan.units = {a, b};
    return plan;
}

void Patch(std::vector<uint8_t>* b, uint64_t at, uint32_t v) {
    if (at + 4 <= b->size())
        Put32(b, static_cast<size_t>(at), v);
}

}  // namespace

// Each variant copies the small image and overwrites one site, is rebuilt from a changed plan, or
// cuts the bytes. The names carry the values in decimal.
std::vector<HostileImage> HostileImages(std::string* error) {
    std::vector<HostileImage> out;
    DiskImageFile base = WriteDisk(SmallPlan(error));
    auto patched = [&](const std::string& name, const std::string& site, uint32_t value,
                       uint64_t extra = 0) {
        HostileImage h{name, base.bytes};
        Patch(&h.bytes, base.OffsetOf(site) + extra, value);
        out.push_back(std::move(h));
    };
    for (uint32_t v : {0x7FFFFFFFu, 0xFFFFFFFFu}) {
        std::string hex = std::to_string(v);
        patched("unit count " + hex, "unit count", v);
        patched("first unit " + hex, "first unit", v);
        patched("record count " + hex, "unit[0].records", v);
        patched("data sector " + hex, "unit[0].rec[0].sector", v);
        patched("data length " + hex, "unit[0].rec[0].length", v);
        // Offsets within a 20-byte frame header: 16 is the length, 12 the channel and 8 the type.
        patched("frame length " + hex, "unit[0].rec[0].frame[1]", v, 16);
        patched("part count " + hex, "part count", v);
        // 8 bytes past the start of the media part's entry is its sector count.
        patched("part sectors " + hex, "media part", v, 8);
        patched("sector count " + hex, "sector count", v);
    }
    // The chain's second unit points back at the first.
    {
        HostileImage h{"unit chain loops", base.bytes};
        // The unit count sits 12 bytes into the part, after the 8-byte signature and the serial,
        // so this is the part's start. Unit 0's sector relative to it goes into unit 1's next
        // field, and a count of 5 asks a reader to follow the loop.
        uint64_t partStart = base.OffsetOf("unit count") - 12;
        Patch(&h.bytes, base.OffsetOf("unit[1].next"),
              static_cast<uint32_t>((base.OffsetOf("unit[0]") - partStart) / 512));
        Patch(&h.bytes, base.OffsetOf("unit count"), 5);
        out.push_back(std::move(h));
    }
    // SmallPlan has two units, so counts of 3 and 1 disagree with the chain.
    patched("unit count above the chain", "unit count", 3);
    patched("unit count below the chain", "unit count", 1);
    patched("unit without its signature", "unit[1]", 0x21212121);
    patched("data sector 0", "unit[0].rec[0].sector", 0);
    // 100 bytes is less than the 172-byte information block.
    patched("data shorter than its information", "unit[0].rec[0].length", 100);
    patched("frame channel 200", "unit[0].rec[0].frame[3]", 200, 12);
    patched("frame type 9", "unit[0].rec[0].frame[2]", 9, 8);
    {
        DiskPlan plan = SmallPlan(error);
        plan.units[0].recordings[0].nameWithoutEnd = true;
        out.push_back({"name without its end", WriteDisk(plan).bytes});
        plan = SmallPlan(error);
        plan.units[0].recordings[0].name = "../../escape/..";
        out.push_back({"name climbing out", WriteDisk(plan).bytes});
        plan = SmallPlan(error);
        for (PlannedFrame& f : plan.units[0].recordings[0].frames)
            if (f.type == 5)
                f.data.resize(3);
        out.push_back({"information frames of 3 bytes", WriteDisk(plan).bytes});
        plan = SmallPlan(error);
        plan.units[0].recordings[0].channel = 100;
        for (PlannedFrame& f : plan.units[0].recordings[0].frames)
            f.channel = 100;
        out.push_back({"recording on channel 100", WriteDisk(plan).bytes});
    }
    // Cuts inside the disk header, at the end of the first sector, 10 bytes into the first unit,
    // 60 bytes into the first information block, halfway, and one byte short of the end.
    for (uint64_t cut : {uint64_t{100}, uint64_t{512}, base.OffsetOf("unit[0]") + 10,
                         base.OffsetOf("unit[0].rec[0].info") + 60, base.bytes.size() / 2,
                         base.bytes.size() - 1}) {
        HostileImage h{"cut at " + std::to_string(cut), base.bytes};
        h.bytes.resize(std::min<uint64_t>(cut, h.bytes.size()));
        out.push_back(std::move(h));
    }
    {
        HostileImage h{"no signature", base.bytes};
        h.bytes[0] = 'X';
        out.push_back(std::move(h));
    }
    return out;
}

std::vector<UnusableImage> UnusableImages(std::string* error) {
    using Kind = UnusableImage::Kind;
    // Each entry pairs bytes or a path kind with the expected result code and a piece of the
    // expected message.
    const DiskImageFile normal = WriteDisk(SharedNormalPlan(error));
    std::vector<uint8_t> random(4096);
    uint32_t seed = 0x2545F491;
    // A linear congruential generator with a fixed seed, so the random bytes are the same on every
    // run; each byte is the state's top eight bits.
    for (uint8_t& b : random) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    std::vector<uint8_t> huge = normal.bytes;
    // The normal image's high word is 0, so this declares 4294967295 sectors, which is
    // 2199023255040 bytes at 512 each.
    Patch(&huge, normal.OffsetOf("sector count"), 0xFFFFFFFFu);
    // 2^62 sectors: more bytes than 64 bits count.
    std::vector<uint8_t> vast = normal.bytes;
    Patch(&vast, normal.OffsetOf("sector count"), 0);
    // With the low word 0, the count is exactly 2^62; times 512, that is 2^71 =
    // 2361183241434822606848 bytes.
    Patch(&vast, normal.OffsetOf("sector count") + 4, 0x40000000u);
    const auto cut = [&](size_t n) {
        return std::vector<uint8_t>(normal.bytes.begin(),
                                    normal.bytes.begin() + static_cast<long>(n));
    };
    const int kOpen = -2, kNotImage = -3, kTruncated = -12;
    return {
        {"zero length", Kind::kFile, {}, kNotImage, "is empty (0 bytes), not a disk image"},
        {"random bytes", Kind::kFile, random, kNotImage, "does not begin with the disk signature"},
        {"cut inside its header", Kind::kFile, cut(100), kTruncated,
         "is cut short at byte 100: its disk header alone takes 512"},
        {"cut after its header", Kind::kFile, cut(3072), kTruncated,
         "is cut short at byte 3072: its disk header declares"},
        {"a huge declared size", Kind::kFile, huge, kTruncated,
         "its disk header declares 4294967295 sectors, 2199023255040 bytes"},
        {"a declared size past 64 bits of bytes", Kind::kFile, vast, kTruncated,
         "its disk header declares 4611686018427387904 sectors, 2361183241434822606848 bytes"},
        {"a folder", Kind::kFolder, {}, kNotImage, "is a folder, not a disk image"},
        {"a missing path", Kind::kMissing, {}, kOpen, ": No such file or directory"},
    };
}

// Puts an image at the path according to its kind. A folder is created, a missing path is left
// absent and reports success, and any other kind is written as a file, an empty one as a
// zero-length file. The fclose result counts, so a failed flush is reported.
bool PlaceImage(const UnusableImage& image, const std::string& path) {
    switch (image.kind) {
        case UnusableImage::Kind::kFolder:
            return ::mkdir(path.c_str(), 0777) == 0;
        case UnusableImage::Kind::kMissing:
            return true;
        default:
            break;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = image.bytes.empty() ||
              std::fwrite(image.bytes.data(), 1, image.bytes.size(), f) == image.bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Only the length of unit 0's second recording is damaged; the other recordings keep their valid
// entries.
std::vector<uint8_t> DamagedRecordImage(std::string* error) {
    DiskImageFile image = WriteDisk(SharedNormalPlan(error));
    Patch(&image.bytes, image.OffsetOf("unit[0].rec[1].length"), 0xFFFFFFFFu);
    return image.bytes;
}

// Gathers the small, empty and partless images plus three named variants, then turns spaces in the
// names into dashes, as in "unit-chain-loops".
std::vector<HostileImage> SeedImages(std::string* error) {
    std::vector<HostileImage> out;
    out.push_back({"small", WriteDisk(SmallPlan(error)).bytes});
    out.push_back({"empty", WriteDisk(EmptyPlan()).bytes});
    out.push_back({"partless", WriteDisk(PartlessPlan()).bytes});
    for (HostileImage& h : HostileImages(error))
        if (h.name == "unit chain loops" || h.name == "information frames of 3 bytes" ||
            h.name == "frame channel 200")
            out.push_back(std::move(h));
    for (HostileImage& h : out)
        for (char& c : h.name)
            if (c == ' ')
                c = '-';
    return out;
}

}  // namespace mkdisk
