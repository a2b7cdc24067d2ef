/*
 * Reads converted AVI files back for tests. The main header's fields come straight from the file's
 * first 256 bytes. Pictures come from ffmpeg, which writes grey binary PGM images either to its
 * standard output or to files in a temporary folder. SplitPgm turns those bytes into
 * Format_Grayscale8 images, which MarksIn and MeanGrey read within a rectangle clipped to the
 * picture. Decoder failures come back as text in an error string, never as exceptions.
 */
#include "ConvertedPictures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cctype>
#include <cstring>

#include "SyntheticPicture.h"

namespace readback {

namespace {

// The limit applies separately to ffmpeg starting and to ffmpeg ending, so one run may wait up to
// four minutes.
constexpr int kToolWaitMs = 120000;

// Little-endian, so the bytes 10 00 00 00 give 16. Returns 0 when the four bytes do not all lie
// inside `bytes`, so a short buffer yields zeros rather than a read past its end.
uint32_t U32At(const QByteArray& bytes, int at) {
    if (at < 0 || at + 4 > bytes.size())
        return 0;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData() + at);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Runs ffmpeg while the program's events go on; its standard output, or null with `error` set.
QByteArray RunDecoder(const QStringList& arguments, QString* error) {
    QProcess tool;
    QByteArray out;
    // Output is drained as it arrives so a full pipe cannot stall ffmpeg; qWaitFor below keeps
    // events running, which lets this slot fire.
    QObject::connect(&tool, &QProcess::readyReadStandardOutput,
                     [&] { out += tool.readAllStandardOutput(); });
    tool.start(QStringLiteral("ffmpeg"),
               QStringList{QStringLiteral("-v"), QStringLiteral("error")} + arguments);
    if (!tool.waitForStarted(kToolWaitMs)) {
        *error = QStringLiteral("ffmpeg does not start");
        return {};
    }
    if (!QTest::qWaitFor([&] { return tool.state() == QProcess::NotRunning; }, kToolWaitMs)) {
        tool.kill();
        tool.waitForFinished();
        *error = QStringLiteral("ffmpeg did not end");
        return {};
    }
    // Collects output still buffered once the process has ended.
    out += tool.readAllStandardOutput();
    // A failed run still returns the output it produced, so callers can get pictures and an error
    // together.
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        *error = QStringLiteral("ffmpeg: ") + QString::fromLocal8Bit(tool.readAllStandardError());
    return out;
}

// The grey pictures of a stream of binary PGM images ("P5 width height 255", then the bytes).
std::vector<QImage> SplitPgm(const QByteArray& bytes) {
    std::vector<QImage> pictures;
    qsizetype at = 0;
    while (at < bytes.size()) {
        QImage picture;
        // The header: four fields separated by white space, the last one followed by one.
        QList<QByteArray> fields;
        qsizetype p = at;
        while (fields.size() < 4 && p < bytes.size()) {
            while (p < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[p])))
                ++p;
            const qsizetype start = p;
            while (p < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[p])))
                ++p;
            fields << bytes.mid(start, p - start);
        }
        // A header that stops matching, such as another magic or another maximum value, ends the
        // split; pictures already read are kept.
        if (fields.size() < 4 || fields[0] != "P5" || fields[3] != "255")
            break;
        const int width = fields[1].toInt();
        const int height = fields[2].toInt();
        // Each field loop stops at the first white-space byte after the field, so the data starts
        // one past it. For "P5 4 2 255\n", p is at '\n' and the 8 picture bytes follow.
        const qsizetype data = p + 1;
        // A truncated last picture is dropped rather than padded.
        if (width <= 0 || height <= 0 || data + qsizetype(width) * height > bytes.size())
            break;
        picture = QImage(width, height, QImage::Format_Grayscale8);
        // Copied row by row because QImage pads each scan line to a 4-byte boundary, so a width of
        // 5 has 8 bytes per line.
        for (int y = 0; y < height; ++y)
            std::memcpy(picture.scanLine(y), bytes.constData() + data + qsizetype(y) * width,
                        size_t(width));
        pictures.push_back(picture);
        at = data + qsizetype(width) * height;
    }
    return pictures;
}

}  // namespace

AviFacts ReadAviHeader(const QString& path) {
    QFile file(path);
    AviFacts facts;
    if (!file.open(QIODevice::ReadOnly))
        return facts;
    const QByteArray head = file.read(256);
    // RIFF "AVI " LIST hdrl avih: the main header's fields follow its size at 28.
    if (head.size() < 96 || !head.startsWith("RIFF") || head.mid(8, 4) != "AVI " ||
        head.mid(24, 4) != "avih")
        return facts;
    facts.valid = true;
    // Assumes avih sits right at 24 with its size at 28: microseconds per frame at 32, total
    // frames at 48, streams at 56, width at 64, height at 68.
    const uint32_t usPerFrame = U32At(head, 32);
    facts.frames = U32At(head, 48);
    facts.streams = U32At(head, 56);
    facts.width = U32At(head, 64);
    facts.height = U32At(head, 68);
    // For example, 250 frames at 40000 µs give 10.0 s.
    facts.seconds = facts.frames * double(usPerFrame) / 1e6;
    return facts;
}

ConvertedPictures DecodePictures(const QString& path, int step) {
    ConvertedPictures pictures;
    // The select filter keeps frames whose index is a multiple of step, so step 3 keeps 0, 3, 6
    // and so on; steps below 1 act as 1. The comma is escaped for the filter parser. Passthrough
    // stops ffmpeg duplicating or dropping frames to fit a rate.
    const QByteArray pgm = RunDecoder(
        {QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0:v:0"),
         QStringLiteral("-vf"), QStringLiteral("select=not(mod(n\\,%1))").arg(std::max(1, step)),
         QStringLiteral("-fps_mode"), QStringLiteral("passthrough"), QStringLiteral("-c:v"),
         QStringLiteral("pgm"), QStringLiteral("-f"), QStringLiteral("image2pipe"),
         QStringLiteral("-")},
        &pictures.error);
    pictures.frames = SplitPgm(pgm);
    // Fills the error only when ffmpeg itself reported nothing.
    if (pictures.frames.empty() && pictures.error.isEmpty())
        pictures.error = QStringLiteral("ffmpeg finds no picture in ") + path;
    return pictures;
}

std::vector<QImage> FirstPictures(const QStringList& paths, QString* error) {
    // One slot per path, null until read, so indexes match paths even when some files fail.
    std::vector<QImage> pictures(size_t(paths.size()));
    QTemporaryDir folder;
    if (paths.isEmpty() || !folder.isValid())
        return pictures;
    QStringList arguments;
    for (const QString& path : paths)
        arguments << QStringLiteral("-i") << path;
    // Output i is the first video frame of input i, written to i.pgm. The files written are read
    // even when the run reports an error.
    for (qsizetype i = 0; i < paths.size(); ++i)
        arguments << QStringLiteral("-map") << QStringLiteral("%1:v:0").arg(i)
                  << QStringLiteral("-frames:v") << QStringLiteral("1")
                  << folder.filePath(QStringLiteral("%1.pgm").arg(i));
    RunDecoder(arguments, error);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        QFile file(folder.filePath(QStringLiteral("%1.pgm").arg(i)));
        if (file.open(QIODevice::ReadOnly)) {
            const std::vector<QImage> one = SplitPgm(file.readAll());
            if (!one.empty())
                pictures[size_t(i)] = one.front();
        }
    }
    return pictures;
}

PictureMarks MarksIn(const QImage& grey, const QRect& area) {
    PictureMarks marks;
    // With a non-grey picture, or an area wholly outside it, both marks stay -1.
    const QRect inside = area & grey.rect();
    if (grey.format() != QImage::Format_Grayscale8 || inside.isEmpty())
        return marks;
    // Using bytesPerLine as the stride lets the reader step through rows of the full picture from
    // the area's corner.
    const uint8_t* origin = grey.constScanLine(inside.top()) + inside.left();
    marks.frame = SyntheticPicture::ReadFrameNumber(origin, int(grey.bytesPerLine()),
                                                    inside.width(), inside.height(), &marks.tag);
    // Clears the tag when no frame number was read, so a tag is never reported alone.
    if (marks.frame < 0)
        marks.tag = -1;
    return marks;
}

int MeanGrey(const QImage& grey, const QRect& area) {
    const QRect inside = area & grey.rect();
    if (grey.format() != QImage::Format_Grayscale8 || inside.isEmpty())
        return -1;
    long sum = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const uint8_t* line = grey.constScanLine(y);
        for (int x = inside.left(); x <= inside.right(); ++x)
            sum += line[x];
    }
    // Integer mean, truncated: a 2×2 area of 10, 10, 11, 11 gives 10.
    return int(sum / (long(inside.width()) * inside.height()));
}

}  // namespace readback
