/*
 * Reads back each of four GPS export layouts and compares it, entry by entry, with the recording's
 * blocks. ExportDifferences picks a checker by type. Each checker parses the file with a shared
 * reader (TextLines, KmlPlacemarks or WorkbookRows) and chooses the blocks the file should hold.
 * It then compares the counts and the fields of each entry paired in order, collecting the
 * mismatch texts in a Differences. A file the reader cannot take gives one message naming it
 * instead of the list. ExportEntries reuses the same readers only to count entries.
 */
#include "ExportedFixes.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QXmlStreamReader>
#include <cmath>
#include <functional>
#include <string>

#include "WorkbookReader.h"

namespace readback {

namespace {

// Differences beyond this many are not listed one by one.
constexpr int kListed = 5;

// Collects differences, at most kListed of them with their text.
class Differences {
public:
    // The first kListed texts are kept, the next call adds "..." once, and later calls are
    // dropped, so the list never holds more than kListed + 1 texts. For example, eight differences
    // give five texts and "...".
    void Add(const QString& text) {
        if (m_list.size() < kListed)
            m_list << text;
        else if (m_list.size() == kListed)
            m_list << QStringLiteral("...");
    }
    // A value `what` of entry `entry` that is not within `tolerance` of the block's.
    void Number(int entry, const char* what, const QString& text, double wanted, double tolerance) {
        // Text that does not parse as a number is a difference as well, just like a value further
        // than `tolerance` from `wanted`; the recorded value is printed with seven decimals.
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || std::fabs(value - wanted) > tolerance)
            Add(QStringLiteral("entry %1: %2 is \"%3\", the recording holds %4")
                    .arg(entry)
                    .arg(QLatin1String(what), text)
                    .arg(wanted, 0, 'f', 7));
    }
    void Text(int entry, const char* what, const QString& text, const QString& wanted) {
        if (text != wanted)
            Add(QStringLiteral("entry %1: %2 is \"%3\", the recording holds \"%4\"")
                    .arg(entry)
                    .arg(QLatin1String(what), text, wanted));
    }
    // Only the mismatch is noted; the checkers still compare the first min(found, wanted) entries
    // pair by pair.
    void Count(int found, int wanted) {
        if (found != wanted)
            Add(QStringLiteral("%1 entries, the recording holds %2").arg(found).arg(wanted));
    }
    const QStringList& List() const { return m_list; }

private:
    QStringList m_list;
};

// The offset is cut to whole milliseconds before dividing, so it is truncated, not rounded:
// 1999999 µs gives 1999 ms and "1.999".
QString Seconds(uint64_t offsetUs) {
    return QString::asprintf("%.3f", double(offsetUs / 1000) / 1000.0);
}

// The wall clock is written to the second; its milliseconds are dropped.
QString Date(const RecordedBlock& block) {
    return block.wallClock.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Any unit other than GPS_SPEED_UNIT_MPH is written as km/h.
QString Unit(const GpsInfo& gps) {
    return gps.speedUnit == GPS_SPEED_UNIT_MPH ? QStringLiteral("mph") : QStringLiteral("km/h");
}

// A fix counts for the KML only when it is flagged valid and its coordinates are finite, with
// latitude within ±90 and longitude within ±180.
bool Drawable(const GpsInfo& gps) {
    return gps.valid != 0 && std::isfinite(gps.latitude) && std::isfinite(gps.longitude) &&
           std::fabs(gps.latitude) <= 90 && std::fabs(gps.longitude) <= 180;
}

// The tab-separated lines of a text export after its heading; false when it cannot be read
// or its heading is not `heading`.
bool TextLines(const QString& path, const QString& heading, std::vector<QStringList>* lines) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The whole file is read as UTF-8 and split on '\n'. The first line must equal the heading
    // exactly, and empty lines, such as the one after a final newline, are skipped. The lines are
    // appended to `lines`, which is not cleared.
    const QStringList all = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (all.isEmpty() || all.front() != heading)
        return false;
    for (qsizetype i = 1; i < all.size(); ++i) {
        if (!all[i].isEmpty())
            lines->push_back(all[i].split(QLatin1Char('\t')));
    }
    return true;
}

// Eight columns, matching the eight fields that GpsText compares on each line.
const QString kGpsHeading =
    QStringLiteral("TIME\tDATE\tVALID\tLONGITUDE\tLATITUDE\tDIRECTION\tSPEED\tUNIT");
const QString kSensorHeading = QStringLiteral("TIME\tDATE\tENTRY\tX\tY\tZ\tDIVISOR");

// Only blocks with hasGps are expected, and line i is paired with the i-th of them in recording
// order. Speed is stored in hundredths: gps.speed 1234 is expected as 12.34 within 0.005.
// Coordinates must match within 6e-8 degrees.
QStringList GpsText(const QString& path, const std::vector<RecordedBlock>& blocks) {
    Differences d;
    std::vector<QStringList> lines;
    if (!TextLines(path, kGpsHeading, &lines))
        return {QStringLiteral("%1 is no GPS text").arg(path)};
    std::vector<RecordedBlock> fixes;
    for (const RecordedBlock& b : blocks) {
        if (b.parts.hasGps)
            fixes.push_back(b);
    }
    d.Count(int(lines.size()), int(fixes.size()));
    for (size_t i = 0; i < std::min(lines.size(), fixes.size()); ++i) {
        const QStringList& f = lines[i];
        const GpsInfo& gps = fixes[i].parts.gps;
        const int n = int(i) + 1;
        // A line with the wrong number of fields is noted once, and none of its fields are
        // compared.
        if (f.size() != 8) {
            d.Add(QStringLiteral("line %1 has %2 fields").arg(n).arg(f.size()));
            continue;
        }
        d.Text(n, "the time", f[0], Seconds(fixes[i].offsetUs));
        d.Text(n, "the date", f[1], Date(fixes[i]));
        d.Text(n, "the validity", f[2], QString::number(gps.valid));
        d.Number(n, "the longitude", f[3], gps.longitude, 6e-8);
        d.Number(n, "the latitude", f[4], gps.latitude, 6e-8);
        d.Text(n, "the direction", f[5], QString::number(gps.direction));
        d.Number(n, "the speed", f[6], gps.speed / 100.0, 0.005);
        d.Text(n, "the unit", f[7], Unit(gps));
    }
    return d.List();
}

// Each block gives one line per g-sensor entry. A block with three entries gives three lines that
// share its time and date, with ENTRY 1, 2 and 3.
QStringList SensorText(const QString& path, const std::vector<RecordedBlock>& blocks) {
    Differences d;
    std::vector<QStringList> lines;
    if (!TextLines(path, kSensorHeading, &lines))
        return {QStringLiteral("%1 is no sensor text").arg(path)};
    // `block` points into `blocks`, so an Entry is only used while `blocks` lives, within this
    // call.
    struct Entry {
        const RecordedBlock* block;
        int k;
    };
    std::vector<Entry> entries;
    for (const RecordedBlock& b : blocks) {
        for (int k = 0; k < b.parts.gsensorCount; ++k)
            entries.push_back({&b, k});
    }
    d.Count(int(lines.size()), int(entries.size()));
    for (size_t i = 0; i < std::min(lines.size(), entries.size()); ++i) {
        const QStringList& f = lines[i];
        const RecordedBlock& b = *entries[i].block;
        const GSensorInfo& g = b.parts.gsensor[entries[i].k];
        const int n = int(i) + 1;
        if (f.size() != 7) {
            d.Add(QStringLiteral("line %1 has %2 fields").arg(n).arg(f.size()));
            continue;
        }
        d.Text(n, "the time", f[0], Seconds(b.offsetUs));
        d.Text(n, "the date", f[1], Date(b));
        d.Text(n, "the entry", f[2], QString::number(entries[i].k + 1));
        d.Text(n, "x", f[3], QString::number(g.x));
        d.Text(n, "y", f[4], QString::number(g.y));
        d.Text(n, "z", f[5], QString::number(g.z));
        d.Text(n, "the divisor", f[6], QString::number(g.divisor));
    }
    return d.List();
}

// One placemark of the KML's fixes.
struct Placemark {
    QString when;
    QString coordinates;
    QString speed;
    QString direction;
};

// A streaming parse. A Placemark start resets `current`, and a LineString inside it marks the
// placemark as the track. The track's coordinates are counted by non-empty lines into trackPoints.
// A Data element's name attribute is remembered so that the next value is filed as speed or
// direction. At a Placemark's end it is kept as a fix only when it held no LineString. The result
// is false on an XML error and true for a file with no placemarks.
bool KmlPlacemarks(const QString& path, std::vector<Placemark>* marks, int* trackPoints) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    Placemark current;
    bool inPlacemark = false;
    bool inTrack = false;
    QString data;  // the name of the Data element read
    *trackPoints = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("Placemark")) {
                inPlacemark = true;
                current = Placemark{};
            } else if (name == QLatin1String("LineString")) {
                inTrack = true;
            } else if (name == QLatin1String("Data")) {
                // The name stays set until the next Data element, so a value after an unnamed or
                // other Data is not filed.
                data = xml.attributes().value(QLatin1String("name")).toString();
            } else if (name == QLatin1String("when") && inPlacemark) {
                current.when = xml.readElementText();
            } else if (name == QLatin1String("value") && inPlacemark) {
                const QString value = xml.readElementText();
                if (data == QLatin1String("speed"))
                    current.speed = value;
                else if (data == QLatin1String("direction"))
                    current.direction = value;
            } else if (name == QLatin1String("coordinates")) {
                const QString text = xml.readElementText().trimmed();
                // Each track overwrites the count, so only the last track's points are kept.
                if (inTrack)
                    *trackPoints = int(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
                else if (inPlacemark)
                    current.coordinates = text;
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("Placemark")) {
                if (inPlacemark && !inTrack)
                    marks->push_back(current);
                inPlacemark = false;
                inTrack = false;
            }
        }
    }
    return !xml.hasError();
}

// Only drawable fixes are expected as placemarks, while the track is checked only when there are
// at least two of them.
QStringList Kml(const QString& path, const std::vector<RecordedBlock>& blocks) {
    Differences d;
    std::vector<Placemark> marks;
    int trackPoints = 0;
    if (!KmlPlacemarks(path, &marks, &trackPoints))
        return {QStringLiteral("%1 is no KML the reader takes").arg(path)};
    std::vector<RecordedBlock> fixes;
    for (const RecordedBlock& b : blocks) {
        if (b.parts.hasGps && Drawable(b.parts.gps))
            fixes.push_back(b);
    }
    d.Count(int(marks.size()), int(fixes.size()));
    if (fixes.size() >= 2 && trackPoints != int(fixes.size()))
        d.Add(QStringLiteral("the track has %1 points, the recording %2 fixes")
                  .arg(trackPoints)
                  .arg(fixes.size()));
    for (size_t i = 0; i < std::min(marks.size(), fixes.size()); ++i) {
        const Placemark& m = marks[i];
        const GpsInfo& gps = fixes[i].parts.gps;
        const int n = int(i) + 1;
        // The stamp's date and time are taken as UTC whatever offset the text carries. They must
        // lie within 1 ms of the block's UTC wall clock, so a stamp 2 ms off is a difference.
        const QDateTime when = QDateTime::fromString(m.when, Qt::ISODateWithMs);
        QDateTime wanted = fixes[i].wallClock;
        if (!when.isValid() ||
            std::llabs(QDateTime(when.date(), when.time(), Qt::UTC).msecsTo(wanted)) > 1)
            d.Text(n, "the time stamp", m.when,
                   wanted.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        // Coordinates read as "longitude,latitude[,…]"; only the first two parts are compared.
        const QStringList position = m.coordinates.split(QLatin1Char(','));
        if (position.size() < 2) {
            d.Add(QStringLiteral("placemark %1 has no position").arg(n));
            continue;
        }
        d.Number(n, "the longitude", position[0], gps.longitude, 6e-8);
        d.Number(n, "the latitude", position[1], gps.latitude, 6e-8);
        // A placemark without a speed Data leaves the text empty, which fails to parse and so
        // counts as a difference.
        d.Number(n, "the speed", m.speed, gps.speed / 100.0, 0.005);
        d.Text(n, "the direction", m.direction, QString::number(gps.direction));
    }
    return d.List();
}

// A workbook row's cells as texts, an empty cell as an empty text.
QStringList Cells(const std::string& json) {
    QStringList cells;
    for (const QJsonValue& v : QJsonDocument::fromJson(QByteArray::fromStdString(json)).array())
        cells << (v.isNull() ? QString() : v.isString() ? v.toString() : v.toVariant().toString());
    return cells;
}

// The workbook must hold exactly one sheet, titled "GPS"; otherwise `error` gets the reader's
// reason or this rule.
bool WorkbookRows(const QString& path, std::vector<QStringList>* rows, QString* error) {
    std::vector<xlsxtest::SheetView> sheets;
    std::string why;
    if (!xlsxtest::ReadWorkbook(path.toStdString(), &sheets, &why)) {
        *error = QString::fromStdString(why);
        return false;
    }
    if (sheets.size() != 1 || sheets.front().title != "GPS") {
        *error = QStringLiteral("the workbook has no single sheet \"GPS\"");
        return false;
    }
    for (const std::string& row : sheets.front().rows)
        rows->push_back(Cells(row));
    return true;
}

// Eleven cells: the first seven come from the GPS fix and the last four from the first g-sensor
// entry.
const QStringList kWorkbookHeading{"TIME",      "VALID", "LON", "LAT", "ANGLE", "SPEED",
                                   "SPEEDUNIT", "X",     "Y",   "Z",   "UNIT"};

// Unlike the text and KML, every block gets a row, heading removed first. TIME is in tenths of a
// second: an offset of 2350000 µs gives 23. SPEED is compared as the stored integer, not divided
// by 100, and coordinates get the looser 6e-7. A block without GPS must leave its seven GPS cells
// empty.
QStringList Workbook(const QString& path, const std::vector<RecordedBlock>& blocks) {
    Differences d;
    std::vector<QStringList> rows;
    QString error;
    if (!WorkbookRows(path, &rows, &error))
        return {QStringLiteral("%1: %2").arg(path, error)};
    if (rows.empty() || rows.front() != kWorkbookHeading)
        return {QStringLiteral("%1 has no heading row").arg(path)};
    rows.erase(rows.begin());
    d.Count(int(rows.size()), int(blocks.size()));
    for (size_t i = 0; i < std::min(rows.size(), blocks.size()); ++i) {
        const QStringList& r = rows[i];
        const FrameInfoParts& p = blocks[i].parts;
        const int n = int(i) + 1;
        if (r.size() != kWorkbookHeading.size()) {
            d.Add(QStringLiteral("row %1 has %2 cells").arg(n).arg(r.size()));
            continue;
        }
        if (p.hasGps) {
            d.Text(n, "TIME", r[0], QString::number(blocks[i].offsetUs / 100000));
            d.Text(n, "VALID", r[1], QString::number(p.gps.valid));
            d.Number(n, "LON", r[2], p.gps.longitude, 6e-7);
            d.Number(n, "LAT", r[3], p.gps.latitude, 6e-7);
            d.Text(n, "ANGLE", r[4], QString::number(p.gps.direction));
            d.Text(n, "SPEED", r[5], QString::number(p.gps.speed));
            d.Text(n, "SPEEDUNIT", r[6], QString::number(p.gps.speedUnit));
        } else {
            for (int c = 0; c < 7; ++c)
                d.Text(n, "a GPS cell", r[c], QString());
        }
        // Only the first sensor entry is compared. With no entry, the four cells must be empty,
        // and the default GSensorInfo only supplies values that `sensor` ignores.
        const GSensorInfo g = p.gsensorCount > 0 ? p.gsensor[0] : GSensorInfo{};
        const auto sensor = [&](int16_t value) {
            return p.gsensorCount > 0 ? QString::number(value) : QString();
        };
        d.Text(n, "X", r[7], sensor(g.x));
        d.Text(n, "Y", r[8], sensor(g.y));
        d.Text(n, "Z", r[9], sensor(g.z));
        d.Text(n, "UNIT", r[10], sensor(g.divisor));
    }
    return d.List();
}

}  // namespace

QStringList ExportDifferences(ExportType type, const QString& path,
                              const std::vector<RecordedBlock>& blocks) {
    switch (type) {
        case ExportType::kGpsText:
            return GpsText(path, blocks);
        case ExportType::kSensorText:
            return SensorText(path, blocks);
        case ExportType::kKml:
            return Kml(path, blocks);
        case ExportType::kWorkbook:
            return Workbook(path, blocks);
    }
    // Reached only for a value outside the four enumerators.
    return {QStringLiteral("no such type")};
}

// The text types count non-empty lines after the heading, and the KML counts placemarks without
// the track. The workbook counts rows minus one for the heading, whose content is not checked
// here. -1 means unreadable, or a workbook with no rows.
int ExportEntries(ExportType type, const QString& path) {
    switch (type) {
        case ExportType::kGpsText:
        case ExportType::kSensorText: {
            std::vector<QStringList> lines;
            return TextLines(path, type == ExportType::kGpsText ? kGpsHeading : kSensorHeading,
                             &lines)
                       ? int(lines.size())
                       : -1;
        }
        case ExportType::kKml: {
            std::vector<Placemark> marks;
            int points = 0;
            return KmlPlacemarks(path, &marks, &points) ? int(marks.size()) : -1;
        }
        case ExportType::kWorkbook: {
            std::vector<QStringList> rows;
            QString error;
            return WorkbookRows(path, &rows, &error) && !rows.empty() ? int(rows.size()) - 1 : -1;
        }
    }
    return -1;
}

}  // namespace readback
