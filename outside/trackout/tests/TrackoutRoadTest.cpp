// Real roads: recordings written by the test writer in the AVI-family and ".grec" formats
// along known routes, exported through the library and the real plug-ins, and the files
// checked with outside tools (xmllint, GDAL's ogrinfo) and against the routes.

#include <gtest/gtest.h>

#include <ostream>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ExportRun.h"
#include "FileUtil.h"
#include "FormatRegistry.h"
#include "GpsRoute.h"
#include "RunProgram.h"
#include "SystemTime.h"
#include "TestSupport.h"
#include "TrackoutLibrary.h"

namespace {

using testsupport::TempDir;
using trackouttest::RunExport;

// One recording format paired with a route preset; divisor is the count the format stores for 1 g,
// expected in the sensor text's last column and used to scale each expected axis value.
struct RoadCase {
    const char* format;  // mkrec format name
    const char* route;   // route preset
    int divisor;         // what the format stores 1 g as
};

// Lets gtest print a parameter in failure messages as its format and route instead of raw bytes.
void PrintTo(const RoadCase& c, std::ostream* os) {
    *os << c.format << " " << c.route;
}

// Fills a caller's printf pattern with six unsigned fields in the order year, month, day, hour,
// minute, second; a year of 7 under "%04u" prints as "0007".
std::string Text(const SYSTEMTIME& t, const char* format) {
    char text[40];
    std::snprintf(text, sizeof text, format, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    return text;
}

// Splits at '\n' with getline, so a text ending in a newline gives no empty last entry and a file
// of N lines gives N entries.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Splits on every tab and keeps empty fields: n tabs give n+1 fields, "a\t\tb" gives "a", "" and
// "b", and an empty line gives one empty field.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

// What ogrinfo reads from a KML file: the track's points, and each placemark's point and
// time, in file order.
struct OgrView {
    // Longitude and latitude of each LINESTRING vertex, with the altitude dropped.
    std::vector<std::pair<double, double>> track;
    std::vector<std::pair<double, double>> points;
    std::vector<std::string> times;
    // How many LINESTRING lines ogrinfo printed, so a test can require exactly one track.
    int lines = 0;
};

// Runs ogrinfo read-only over all layers and scans its text output; if it cannot run or exits
// nonzero, stderr goes to error and the result is false.
bool ReadWithOgr(const std::string& path, OgrView* view, std::string* error) {
    testsupport::ProgramResult r;
    if (!testsupport::RunProgram({"ogrinfo", "-ro", "-al", path}, &r) || r.exitCode != 0) {
        *error = r.err;
        return false;
    }
    // Captures everything inside the outer parentheses; the tuples there are comma-separated "lon
    // lat alt".
    static const std::regex kLine(R"(^\s*LINESTRING Z \((.*)\)\s*$)");
    static const std::regex kPoint(R"(^\s*POINT \((\S+) (\S+)\)\s*$)");
    static const std::regex kTime(R"(^\s*timestamp \(DateTime\) = (.*)$)");
    for (const std::string& line : Lines(r.out)) {
        std::smatch m;
        if (std::regex_match(line, m, kLine)) {
            ++view->lines;
            std::istringstream tuples(m[1].str());
            for (std::string tuple; std::getline(tuples, tuple, ',');) {
                double lon = 0, lat = 0, alt = 0;
                // A tuple without three numbers is dropped here, which the track size check
                // against the route then reports.
                if (std::sscanf(tuple.c_str(), "%lf %lf %lf", &lon, &lat, &alt) == 3)
                    view->track.emplace_back(lon, lat);
            }
        } else if (std::regex_match(line, m, kPoint)) {
            view->points.emplace_back(std::stod(m[1].str()), std::stod(m[2].str()));
        } else if (std::regex_match(line, m, kTime)) {
            view->times.push_back(m[1].str());
        }
    }
    return true;
}

class Road : public testing::TestWithParam<RoadCase> {
protected:
    // Needs the shared library loaded, then writes a 20-second, two-channel, silent 176x144
    // recording of the case's route and expects exactly two files. The route rebuilt from the same
    // plan gives the expected fixes, and the input digests let TearDown check that exports leave
    // the recordings unchanged.
    void SetUp() override {
        ASSERT_TRUE(trackouttest::TrackoutLibrary::Get().ok())
            << trackouttest::TrackoutLibrary::Get().error();
        FormatRegistry registry;
        RegisterAllRecorderFormats(registry);
        const RecorderFormat* format = registry.Find(GetParam().format);
        ASSERT_TRUE(format);
        m_plan.channels = 2;
        m_plan.durationMs = 20000;
        m_plan.width = 176;
        m_plan.height = 144;
        m_plan.audio = "none";
        m_plan.route = GetParam().route;
        std::string error;
        ASSERT_TRUE(format->Write(m_dir.file("card"), m_plan, &m_files, &error)) << error;
        ASSERT_EQ(m_files.size(), 2u);
        m_route = std::make_unique<GpsRoute>(RecorderFormat::RouteOf(m_plan));
        for (const std::string& f : m_files)
            m_digests.push_back(testsupport::FileDigest(f));
    }

    void TearDown() override {
        // Bounded by both sizes because SetUp can stop after writing files but before taking every
        // digest.
        for (size_t i = 0; i < m_files.size() && i < m_digests.size(); ++i)
            EXPECT_EQ(testsupport::FileDigest(m_files[i]), m_digests[i]) << m_files[i];
    }

    // The route's fixes whose offsets lie in [fromMs, toMs].
    std::vector<GpsFix> FixesIn(int fromMs, int toMs) const {
        std::vector<GpsFix> fixes;
        for (const GpsFix& fix : m_route->fixes()) {
            // Both ends are inclusive, and the 1000LL multiplier makes the
            // millisecond-to-microsecond product 64-bit.
            if (fix.offsetUs >= fromMs * 1000LL && fix.offsetUs <= toMs * 1000LL)
                fixes.push_back(fix);
        }
        return fixes;
    }

    // Exports to the output folder; the output path.
    std::string Export(int type, int fromMs, int toMs) {
        // EXPECT rather than ASSERT, since this helper returns a path: failures are recorded, and
        // the caller still gets r.output. ends == {0} means the end callback fired exactly once,
        // with 0.
        const auto r = RunExport(m_files, type, m_dir.file("out/") + "CH01.avi", fromMs, toMs);
        EXPECT_EQ(r.open, 0);
        EXPECT_EQ(r.exportFile, 0);
        EXPECT_TRUE(r.ended);
        EXPECT_EQ(r.ends, std::vector<int>{0});
        return r.output;
    }

    TempDir m_dir;
    RecordingPlan m_plan;
    std::vector<std::string> m_files;
    std::vector<uint64_t> m_digests;
    std::unique_ptr<GpsRoute> m_route;
};

TEST_P(Road, KmlFollowsTheRoute) {
    ASSERT_TRUE(CreateFolderPath(m_dir.file("out")));
    // The whole recording and an inner 5 to 12 s window, so a cut range must hold only the fixes
    // inside it.
    for (auto [from, to] : std::vector<std::pair<int, int>>{{0, 20000}, {5000, 12000}}) {
        SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
        const std::string kml = Export(GPSEXPORT_TYPE_KML, from, to);
        testsupport::ProgramResult lint;
        ASSERT_TRUE(testsupport::RunProgram({"xmllint", "--noout", kml}, &lint));
        EXPECT_EQ(lint.exitCode, 0) << lint.err;

        OgrView view;
        std::string error;
        ASSERT_TRUE(ReadWithOgr(kml, &view, &error)) << error;
        const std::vector<GpsFix> fixes = FixesIn(from, to);
        // At least eight fixes, so the point-by-point comparison covers a real stretch of road.
        ASSERT_GE(fixes.size(), 8u);
        EXPECT_EQ(view.lines, 1);
        ASSERT_EQ(view.track.size(), fixes.size());
        ASSERT_EQ(view.points.size(), fixes.size());
        for (size_t i = 0; i < fixes.size(); ++i) {
            EXPECT_NEAR(view.track[i].first, fixes[i].longitude, 1e-6) << i;
            EXPECT_NEAR(view.track[i].second, fixes[i].latitude, 1e-6) << i;
            // Each placemark's point must equal the track vertex at the same index exactly, not
            // just be near it.
            EXPECT_EQ(view.points[i], view.track[i]) << i;
        }
        ASSERT_EQ(view.times.size(), fixes.size());
        // Only the first and last placemark times are compared, in ogrinfo's slash-separated form.
        EXPECT_EQ(view.times.front(), Text(fixes.front().time, "%04u/%02u/%02u %02u:%02u:%02u"));
        EXPECT_EQ(view.times.back(), Text(fixes.back().time, "%04u/%02u/%02u %02u:%02u:%02u"));
    }
}

TEST_P(Road, TextsHoldTheRoute) {
    ASSERT_TRUE(CreateFolderPath(m_dir.file("out")));
    const std::vector<std::string> gps =
        Lines(testsupport::ReadFileText(Export(GPSEXPORT_TYPE_GPS_TEXT, 3000, 9000)));
    const std::vector<GpsFix> fixes = FixesIn(3000, 9000);
    // One header line, then one line per fix between 3000 and 9000 ms.
    ASSERT_EQ(gps.size(), fixes.size() + 1);
    EXPECT_EQ(gps[0], "TIME\tDATE\tVALID\tLONGITUDE\tLATITUDE\tDIRECTION\tSPEED\tUNIT");
    for (size_t i = 0; i < fixes.size(); ++i) {
        const std::vector<std::string> f = Fields(gps[i + 1]);
        ASSERT_EQ(f.size(), 8u) << gps[i + 1];
        char seconds[32];
        // The first column is the offset in seconds to three places: an offsetUs of 3500000 gives
        // "3.500".
        std::snprintf(seconds, sizeof seconds, "%.3f", fixes[i].offsetUs / 1e6);
        EXPECT_EQ(f[0], seconds);
        EXPECT_EQ(f[1], Text(fixes[i].time, "%04u-%02u-%02u %02u:%02u:%02u"));
        EXPECT_EQ(f[2], "1");
        EXPECT_NEAR(std::stod(f[3]), fixes[i].longitude, 1e-6) << gps[i + 1];
        EXPECT_NEAR(std::stod(f[4]), fixes[i].latitude, 1e-6) << gps[i + 1];
        // Heading may differ by up to 1 degree and speed by up to 0.05 km/h, since the text rounds
        // them.
        EXPECT_NEAR(std::stod(f[5]), fixes[i].headingDeg, 1.0) << gps[i + 1];
        EXPECT_NEAR(std::stod(f[6]), fixes[i].speedKmh, 0.05) << gps[i + 1];
        EXPECT_EQ(f[7], "km/h");
    }

    const std::vector<std::string> sensor =
        Lines(testsupport::ReadFileText(Export(GPSEXPORT_TYPE_SENSOR_TEXT, 0, 20000)));
    const std::vector<GSensorSample>& samples = m_route->gsensor();
    // The sensor export spans the whole recording: a header line plus one line per route sample.
    ASSERT_EQ(sensor.size(), samples.size() + 1);
    const int divisor = GetParam().divisor;
    for (size_t i = 0; i < samples.size(); ++i) {
        const std::vector<std::string> f = Fields(sensor[i + 1]);
        ASSERT_EQ(f.size(), 7u) << sensor[i + 1];
        // Only columns 3 to 6 are checked, as text: the scaled x, y and z, then the divisor.
        const std::vector<std::string> values = {f[3], f[4], f[5], f[6]};
        const std::vector<std::string> expected = {
            std::to_string(GSensorSample::Scaled(samples[i].x, divisor)),
            std::to_string(GSensorSample::Scaled(samples[i].y, divisor)),
            std::to_string(GSensorSample::Scaled(samples[i].z, divisor)), std::to_string(divisor)};
        EXPECT_EQ(values, expected) << i;
    }
}

// The files do not depend on the locale the program runs in.
TEST_P(Road, GermanLocaleWritesTheSameFiles) {
    ASSERT_TRUE(CreateFolderPath(m_dir.file("out")));
    // Copied into a string because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    for (int type : {GPSEXPORT_TYPE_KML, GPSEXPORT_TYPE_GPS_TEXT, GPSEXPORT_TYPE_SENSOR_TEXT}) {
        const std::string plain = Export(type, 0, 20000);
        // Checked after the plain export; a failed setlocale leaves the locale unchanged, so
        // skipping needs no restore.
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            GTEST_SKIP() << "de_DE.UTF-8 is not installed";
        char number[16];
        std::snprintf(number, sizeof number, "%.1f", 1.5);
        // Shows that the comma decimal separator is in force, so a passing comparison means
        // something.
        EXPECT_STREQ(number, "1,5");  // the locale is really in force
        const std::string german = Export(type, 0, 20000);
        // Restored before the checks, so the next type's plain export runs in the original locale.
        std::setlocale(LC_ALL, old.c_str());
        // Both runs name the same CH01.avi, so the second must have produced another path;
        // otherwise the comparison would read one file against itself.
        EXPECT_NE(plain, german);
        EXPECT_EQ(testsupport::ReadFileText(german), testsupport::ReadFileText(plain)) << type;
    }
}

// Recordings cut short (as a recorder leaves them on power loss, or a copy broken off): what
// they hold is exported, in order, and the export ends normally.
TEST_P(Road, CutRecordingsExportWhatTheyHold) {
    ASSERT_TRUE(CreateFolderPath(m_dir.file("out")));
    // The uncut export is the reference: a cut export must give a prefix of its blocks.
    const auto whole = RunExport(m_files, GPSEXPORT_TYPE_KML, m_dir.file("out/") + "whole.avi");
    ASSERT_TRUE(whole.ended);
    for (int eighths : {7, 5, 3, 1}) {
        SCOPED_TRACE(eighths);
        std::vector<std::string> cut;
        for (size_t i = 0; i < m_files.size(); ++i) {
            std::vector<uint8_t> bytes = testsupport::ReadFileBytes(m_files[i]);
            // Keeps the first eighths/8 of each file, multiplying before dividing: 8000 bytes at 3
            // eighths leaves 3000.
            bytes.resize(bytes.size() * static_cast<size_t>(eighths) / 8);
            const std::string name = m_files[i].substr(m_files[i].find_last_of('/') + 1);
            cut.push_back(m_dir.file("cut/") + name);
            ASSERT_TRUE(CreateFolderPath(m_dir.file("cut")));
            ASSERT_TRUE(testsupport::WriteFileBytes(cut.back(), bytes));
        }
        const auto r = RunExport(cut, GPSEXPORT_TYPE_KML, m_dir.file("out/") + "cut.avi");
        ASSERT_EQ(r.open, 0);
        ASSERT_GT(r.blocks.size(), 0u);
        ASSERT_TRUE(r.ended);
        EXPECT_EQ(r.ends, std::vector<int>{0});
        // A cut recording may give fewer blocks but never more, and each block must match the
        // uncut block at the same index.
        ASSERT_LE(r.blocks.size(), whole.blocks.size());
        for (size_t i = 0; i < r.blocks.size(); ++i)
            EXPECT_EQ(r.blocks[i].bytes, whole.blocks[i].bytes) << i;
        testsupport::ProgramResult lint;
        ASSERT_TRUE(testsupport::RunProgram({"xmllint", "--noout", r.output}, &lint));
        EXPECT_EQ(lint.exitCode, 0) << lint.err;
    }
}

// Two routes for each of two formats; the test names come from CaseName over "format route".
INSTANTIATE_TEST_SUITE_P(
    Recordings, Road,
    testing::Values(RoadCase{"aspen", "north-east", 1024}, RoadCase{"aspen", "south-west", 1024},
                    RoadCase{"cedar", "greenwich", 100}, RoadCase{"cedar", "equator", 100}),
    [](const auto& info) {
        return testsupport::CaseName(std::string(info.param.format) + " " + info.param.route);
    });

}  // namespace
