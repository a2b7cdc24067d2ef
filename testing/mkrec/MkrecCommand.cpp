/*
 * Turns mkrec's argument list into Options (Parse) and then acts on them (Run). Help and
 * --list-formats only print text. Any other run looks up the named format in a freshly filled
 * FormatRegistry and has RecorderTree::Check refuse a bad plan before any folder exists. It then
 * creates the output folders and lets RecorderTree::Write produce the files. The helpers in the
 * anonymous namespace check numbers, dates, picture sizes and code lists, and make a folder path
 * one level at a time. Exit code 2 means bad arguments, an unknown format or an output path that
 * is a file; exit code 1 means a refused plan or a failure to create folders or write files.
 */
#include "MkrecCommand.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ClipEncoder.h"
#include "FileUtil.h"
#include "FormatRegistry.h"

namespace {

bool ParseInt(const std::string& text, int low, int high, int* value) {
    // Without this check, an empty text would read as 0, because strtol would leave `end` on the
    // terminator.
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    // Base 10 only. ERANGE, any trailing character or a value outside low..high fails; for example
    // "25fps" fails, and "0" fails for a range of 1..60. strtol skips leading white space, so " 5"
    // still reads as 5. The range test comes before the cast, so the cast never narrows.
    if (errno != 0 || *end != '\0' || v < low || v > high)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// A day as YYYY-MM-DD; empty, or why not.
std::string ParseDay(const std::string& text, SYSTEMTIME* day) {
    // Parses YYYY-MM-DD. A successful parse gives an empty string and sets *day; a failed one
    // gives the reason and leaves *day unchanged.
    unsigned y = 0, m = 0, d = 0;
    char tail = 0;
    // The fixed length and the dash positions pin the shape. The trailing %c turns a short field
    // into a fourth conversion: in "2024-05-1x", %2u reads "1", %c takes 'x', sscanf returns 4 and
    // the text is refused.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
        std::sscanf(text.c_str(), "%4u-%2u-%2u%c", &y, &m, &d, &tail) != 3) {
        return "--first-day takes YYYY-MM-DD";
    }
    // Only year, month and day are filled; the day-of-week field and the time fields stay 0.
    SYSTEMTIME st{static_cast<uint16_t>(y),
                  static_cast<uint16_t>(m),
                  0,
                  static_cast<uint16_t>(d),
                  0,
                  0,
                  0,
                  0};
    // Well-formed text such as "2024-02-31" still reaches this calendar check, which gives the "no
    // such date" reason.
    if (!IsValidSystemTime(st))
        return "--first-day " + text + ": there is no such date";
    *day = st;
    return {};
}

// Makes `path` and the folders above it; empty, or the system's reason why not.
std::string MakeFolders(const std::string& path) {
    // Builds each prefix that ends before a '/', then the whole path. For "out/a/b" it creates
    // "out", "out/a" and "out/a/b" in that order, skipping any that already exist.
    std::string prefix;
    size_t from = 0;
    while (from <= path.size()) {
        size_t slash = path.find('/', from);
        if (slash == std::string::npos)
            slash = path.size();
        prefix = path.substr(0, slash);
        from = slash + 1;
        // A leading '/' yields an empty first prefix, which is skipped.
        if (prefix.empty() || FolderExists(prefix))
            continue;
        // The first prefix that cannot be made ends the walk, and the reason names that prefix;
        // folders already made stay.
        if (mkdir(prefix.c_str(), 0777) != 0) {
            // A file where a folder must go: mkdir only says that the name exists.
            const int code = errno == EEXIST ? ENOTDIR : errno;
            return prefix + ": " + std::strerror(code);
        }
    }
    return {};
}

// Names joined with ", " between them; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names)
        text += (text.empty() ? "" : ", ") + n;
    return text;
}

bool ParseSize(const std::string& text, int* width, int* height) {
    // The text is split at the first 'x', and each side must be 1 to 8192. "352x288" gives 352 and
    // 288, while "x288" and "352x288x2" fail.
    size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    return ParseInt(text.substr(0, x), 1, 8192, width) &&
           ParseInt(text.substr(x + 1), 1, 8192, height);
}

// Numbers from 1 to 255 joined by commas, at least one.
bool ParseCodes(const std::string& text, std::vector<int>* codes) {
    // Codes are collected in a local list and copied out only when every piece parses, so a
    // failure leaves *codes unchanged.
    std::vector<int> parsed;
    size_t from = 0;
    for (;;) {
        const size_t comma = text.find(',', from);
        int code = 0;
        // For the last piece, comma is npos and the length npos - from runs to the end: with
        // "3,7", the second pass reads substr(2) = "7". Empty pieces such as those in "3,,7" or
        // "3," fail in ParseInt.
        if (!ParseInt(text.substr(from, comma - from), 1, 255, &code))
            return false;
        parsed.push_back(code);
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    *codes = parsed;
    return true;
}

}  // namespace

std::string MkrecCommand::Formats() {
    // Builds its own registry on each call, holding the same formats Run uses.
    FormatRegistry registry;
    RegisterAllRecorderFormats(registry);
    std::string text;
    for (const std::string& name : registry.Names()) {
        const RecorderFormat* f = registry.Find(name);
        std::vector<std::string> audio;
        for (const std::string& coding : f->AudioCodings())
            audio.push_back(coding == f->DefaultAudio() ? coding + " (default)" : coding);
        text += name + "  " + f->Description() + "\n";
        text += "    audio: " + Joined(audio) + "\n";
        text += "    video: " + Joined(f->VideoCodings()) + "\n";
        text += "    files: " + f->NamePattern() + "\n";
        // The two extra lines appear only for formats whose Limits allow staggered starts or
        // per-channel tones.
        if (f->Limits().stagger)
            text += "    channels may start apart (--stagger)\n";
        if (f->Limits().channelTones)
            text += "    channels may sound apart (--channel-tones)\n";
    }
    return text;
}

std::string MkrecCommand::Usage() {
    return "Usage:\n"
           "  mkrec --demo FOLDER             the demo recorder tree (larch, 2 days, 4 channels)\n"
           "  mkrec --format NAME --out FOLDER [options]\n"
           "  mkrec --list-formats\n"
           "Options:\n"
           "  --days N               days, one folder each (1-366, default 2)\n"
           "  --first-day YYYY-MM-DD the first day (default 2024-05-14)\n"
           "  --channels N           camera channels (1-16, default 4)\n"
           "  --recordings N         normal recordings per day (0-20, default 2)\n"
           "  --alarms N             alarm recordings per day (0-20, default 1)\n"
           "  --every M              instead: a normal recording every M minutes from\n"
           "                         midnight, as many as a day holds (1-1440)\n"
           "  --length S             seconds per normal recording (default 20)\n"
           "  --alarm-length S       seconds per alarm recording (default 10)\n"
           "  --alarm-codes A,B,...  status codes (1-255) each day's alarms carry in turn, in\n"
           "                         the formats that record one (default: the format's own)\n"
           "  --size WxH             picture size (176x144 to 1920x1080, default 352x288)\n"
           "  --fps N                frames per second (1-60, default 25)\n"
           "  --codec h264|hevc      video coding (default h264)\n"
           "  --audio NAME           audio coding of the format, or none (default: the\n"
           "                         format's own, as --list-formats shows)\n"
           "  --stagger S            each channel starts S seconds after the one before\n"
           "                         (0-600, default 0; formats that stamp the recorder's clock)\n"
           "  --channel-tones        each channel's sound a tone of its own: channel n (from\n"
           "                         0) at 300 + 200 x n Hz (default: 440 Hz on every one)\n"
           "  --no-gps               no GPS and G-sensor data\n"
           "  --route NAME           north-east, south-west, south-east, north-west,\n"
           "                         greenwich, equator or speed-step (20 km/h, then\n"
           "                         100 km/h from second 10 on; default north-east)\n"
           "  --unclosed-last        leave the last recording as after a power loss\n"
           "  --verbose              list every file written\n";
}

bool MkrecCommand::Parse(const std::vector<std::string>& args, Options* options,
                         std::string* error) {
    // All parsing goes into a local Options, so *options is written only on success.
    Options o;
    bool demo = false, formatGiven = false;
    // Stores the message and returns false, so each refusal is a single `return fail(...)`.
    auto fail = [error](const std::string& text) {
        *error = text;
        return false;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the value and advances i past it. The value is taken as it
        // stands, so "--out --verbose" makes "--verbose" the folder. A missing value gives false.
        auto value = [&](std::string* v) {
            if (i + 1 >= args.size())
                return false;
            *v = args[++i];
            return true;
        };
        std::string v;
        // Flags may come in any order. A repeated option keeps its last value, except
        // --alarm-codes, which keeps its last valid list.
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--list-formats") {
            o.listFormats = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--no-gps") {
            o.tree.gps = false;
        } else if (a == "--channel-tones") {
            o.tree.channelTones = true;
        } else if (a == "--unclosed-last") {
            o.tree.unclosedLast = true;
        } else if (a == "--demo") {
            if (!value(&o.out))
                return fail("--demo needs a folder");
            demo = true;
        } else if (a == "--out") {
            if (!value(&o.out))
                return fail("--out needs a folder");
        } else if (a == "--format") {
            if (!value(&o.tree.format))
                return fail("--format needs a name");
            formatGiven = true;
        } else if (a == "--days") {
            if (!value(&v) || !ParseInt(v, 1, TreeSpec::kMaxDays, &o.tree.days))
                return fail("--days takes 1 to 366");
        } else if (a == "--first-day") {
            if (!value(&v))
                return fail("--first-day takes YYYY-MM-DD");
            const std::string why = ParseDay(v, &o.tree.firstDay);
            if (!why.empty())
                return fail(why);
        } else if (a == "--channels") {
            if (!value(&v) || !ParseInt(v, 1, 16, &o.tree.channels))
                return fail("--channels takes 1 to 16");
        } else if (a == "--recordings") {
            if (!value(&v) || !ParseInt(v, 0, 20, &o.tree.normalPerDay)) {
                return fail("--recordings takes 0 to 20");
            }
        } else if (a == "--alarms") {
            if (!value(&v) || !ParseInt(v, 0, 20, &o.tree.alarmPerDay))
                return fail("--alarms takes 0 to 20");
        } else if (a == "--length") {
            if (!value(&v) || !ParseInt(v, 1, 3600, &o.tree.lengthS))
                return fail("--length takes 1 to 3600");
        } else if (a == "--alarm-length") {
            if (!value(&v) || !ParseInt(v, 1, 3600, &o.tree.alarmLengthS)) {
                return fail("--alarm-length takes 1 to 3600");
            }
        } else if (a == "--alarm-codes") {
            if (!value(&v) || !ParseCodes(v, &o.tree.alarmCodes))
                return fail("--alarm-codes takes numbers 1 to 255 joined by commas");
        } else if (a == "--size") {
            if (!value(&v) || !ParseSize(v, &o.tree.width, &o.tree.height))
                return fail("--size takes WxH");
        } else if (a == "--fps") {
            if (!value(&v) || !ParseInt(v, 1, 60, &o.tree.fps))
                return fail("--fps takes 1 to 60");
        } else if (a == "--codec") {
            if (!value(&v) || (v != "h264" && v != "hevc"))
                return fail("--codec takes h264 or hevc");
            o.tree.codec = v == "h264" ? VideoCodec::H264 : VideoCodec::HEVC;
        } else if (a == "--audio") {
            if (!value(&o.tree.audio))
                return fail("--audio needs a name");
        } else if (a == "--every") {
            if (!value(&v) || !ParseInt(v, 1, 1440, &o.tree.everyMinutes))
                return fail("--every takes 1 to 1440");
        } else if (a == "--stagger") {
            if (!value(&v) || !ParseInt(v, 0, 600, &o.tree.staggerSeconds))
                return fail("--stagger takes 0 to 600");
        } else if (a == "--route") {
            if (!value(&o.tree.route))
                return fail("--route needs a name");
        } else {
            return fail("unknown argument \"" + a + "\"");
        }
    }
    // Help and the format list skip every check below, so "--help" works even alongside otherwise
    // incomplete arguments.
    if (o.help || o.listFormats) {
        *options = o;
        return true;
    }
    // Exactly one of --demo and --format must be given.
    if (demo && formatGiven)
        return fail("--demo writes the larch demo tree; leave out --format");
    if (!demo && !formatGiven)
        return fail("give --demo FOLDER or --format NAME --out FOLDER");
    if (o.out.empty())
        return fail("no output folder");
    // A demo run keeps only the output folder and --verbose; every tree option given with --demo
    // is replaced by TreeSpec::Demo().
    if (demo) {
        Options d;
        d.out = o.out;
        d.verbose = o.verbose;
        d.tree = TreeSpec::Demo();
        o = d;
    }
    // The TreeSpec's own checks come last, after the format name and the output folder are
    // settled.
    std::string invalid = o.tree.Validate();
    if (!invalid.empty())
        return fail(invalid);
    *options = o;
    return true;
}

int MkrecCommand::Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options o;
    std::string error;
    // Parse errors print the message and then the full usage, with exit code 2.
    if (!Parse(args, &o, &error)) {
        err << "mkrec: " << error << "\n" << Usage();
        return 2;
    }
    if (o.help) {
        out << Usage() << "\nFormats:\n" << Formats();
        return 0;
    }
    if (o.listFormats) {
        out << Formats();
        return 0;
    }
    FormatRegistry registry;
    RegisterAllRecorderFormats(registry);
    // The format name is checked only here, against the registered formats, because Parse accepts
    // any text.
    const RecorderFormat* format = registry.Find(o.tree.format);
    if (!format) {
        err << "mkrec: no format \"" << o.tree.format << "\" (see --list-formats)\n";
        return 2;
    }
    // An existing file at the output path is refused before checking or creating anything.
    if (FileExists(o.out) && !FolderExists(o.out)) {
        err << "mkrec: " << o.out << " is a file, not a folder\n";
        return 2;
    }
    // Every recording is checked before anything is made, so a refused plan leaves nothing.
    const std::string why = RecorderTree::Check(*format, o.tree);
    if (!why.empty()) {
        err << "mkrec: " << why << "\n";
        return 1;
    }
    // Folders are created only once Check has accepted the whole plan.
    const std::string cannot = MakeFolders(o.out);
    if (!cannot.empty()) {
        err << "mkrec: cannot create " << o.out << ": " << cannot << "\n";
        return 1;
    }
    // Codec logging is quieted just before the writing, which encodes the clips.
    ClipEncoder::QuietCodecLogs();
    std::vector<std::string> files;
    if (!RecorderTree::Write(*format, o.out, o.tree, &files, &error)) {
        err << "mkrec: " << error << "\n";
        return 1;
    }
    if (o.verbose) {
        for (const std::string& f : files)
            out << f << "\n";
    }
    // The summary goes to `out` even without --verbose; --verbose additionally lists each path
    // first.
    out << "mkrec: " << files.size() << " " << format->Name() << " files in " << o.out << "\n";
    return 0;
}
