/*
 * Tests the writers CExportWriter::Make gives. Each writer writes scripted information blocks into
 * a temporary folder, and the file's text is compared with the format, cut blocks and bad
 * coordinates included. Other tests check how output names are chosen and that files already
 * present keep their text. WriteBlocks shows the call order a writer needs: Make, Create, Begin,
 * Add for each block, Finish, then Path.
 */
#include "ExportWriter.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "ExportText.h"
#include "ScriptRecording.h"
#include "TestSupport.h"
#include "Trackout.h"

namespace {

using scriptrec::Fix;
using scriptrec::Sample;
using testsupport::TempDir;

// Writes the blocks (times in ms) with the writer of `type` and gives the file's text.
std::string WriteBlocks(int type, const std::vector<std::pair<int, std::vector<uint8_t>>>& blocks,
                        const std::string& name = "CH01.avi") {
    TempDir dir;
    auto writer = CExportWriter::Make(type);
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. Only a
    // missing writer stops the function here.
    EXPECT_TRUE(writer && writer->Create(dir.file(name), GPSEXPORT_PATH_SIZE));
    if (!writer)
        return std::string();
    writer->Begin(name);
    // Wall times are this start plus each block's offset. For example, 5500 ms gives 14:08:35 and
    // the offset text 5.500.
    const SYSTEMTIME start{2024, 5, 4, 2, 14, 8, 30, 0};
    for (const auto& [ms, bytes] : blocks) {
        const FrameInfoParts parts =
            DecodeFrameInfoParts(bytes.data(), static_cast<uint32_t>(bytes.size()));
        SYSTEMTIME wall{};
        const uint64_t offset = static_cast<uint64_t>(ms) * 1000;
        AddMicroseconds(start, offset, &wall);
        writer->Add(ExportBlock{&parts, offset, &wall});
    }
    EXPECT_TRUE(writer->Finish());
    return testsupport::ReadFileText(writer->Path());
}

// Shortens a block to `length` bytes, so that parts the length does not cover are left out of the
// output.
std::vector<uint8_t> Cut(std::vector<uint8_t> block, size_t length) {
    block.resize(length);
    return block;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(GpsText, OneLinePerGpsPart) {
    GpsInfo noFix = Fix(1, 2);
    noFix.valid = 0;
    const std::string text = WriteBlocks(
        GPSEXPORT_TYPE_GPS_TEXT,
        {{0, scriptrec::GpsBlock(Fix(114.0579, 22.5431, 4530, 60))},
         {1000, scriptrec::GSensorBlock(Sample(1, 2, 3))},
         {2000, scriptrec::GpsGSensorBlock(Fix(-70.6693, -33.4489, 7, 359, 2), Sample(-5, 6, 7))},
         {3000, scriptrec::GpsBlock(noFix)},
         {4000, Cut(scriptrec::GpsBlock(Fix(5, 6)), 47)},
         {5500, scriptrec::GpsBlock(Fix(kNaN, 200.0))}});
    // Speed is kept in hundredths: 4530 gives 45.30, and 7 with unit 2 gives 0.07 mph. The
    // G-sensor-only block and the block cut to 47 bytes give no line. The invalid fix still gets a
    // line with VALID 0. A NaN longitude leaves its column empty, while a latitude of 200 is
    // written as it is.
    EXPECT_EQ(text,
              "TIME\tDATE\tVALID\tLONGITUDE\tLATITUDE\tDIRECTION\tSPEED\tUNIT\n"
              "0.000\t2024-05-02 14:08:30\t1\t114.0579000\t22.5431000\t60\t45.30\tkm/h\n"
              "2.000\t2024-05-02 14:08:32\t1\t-70.6693000\t-33.4489000\t359\t0.07\tmph\n"
              "3.000\t2024-05-02 14:08:33\t0\t1.0000000\t2.0000000\t60\t45.30\tkm/h\n"
              "5.500\t2024-05-02 14:08:35\t1\t\t200.0000000\t60\t45.30\tkm/h\n");
}

TEST(SensorText, OneLinePerEntryWithItsSign) {
    // A block of ten G-sensor entries built by hand: a four-byte head followed by each GSensorInfo
    // as raw bytes.
    std::vector<uint8_t> ten = {FRAMEINFO_GSENSOR, 0, 0, 0};
    for (int k = 0; k < 10; ++k) {
        const GSensorInfo g = Sample(static_cast<int16_t>(k), static_cast<int16_t>(-k), 1024);
        const auto* p = reinterpret_cast<const uint8_t*>(&g);
        ten.insert(ten.end(), p, p + sizeof g);
    }
    const std::string text =
        WriteBlocks(GPSEXPORT_TYPE_SENSOR_TEXT,
                    {{0, scriptrec::GpsBlock(Fix(114, 22))},
                     {1000, scriptrec::GSensorBlock(Sample(-615, 20, 1025, 1024))},
                     {2000, scriptrec::GpsGSensorBlock(Fix(1, 2), Sample(3, -4, 5, 100))},
                     {3000, Cut(scriptrec::GpsGSensorBlock(Fix(1, 2), Sample(3, 4, 5)), 60)},
                     {4000, Cut(ten, 4 + 2 * 24 + 10)}});
    // The GPS-only block and the GPS block cut at 3000 ms give no lines. In the ten-entry block
    // the length covers only two whole entries, so only entries 1 and 2 appear, numbered from 1
    // within their block.
    EXPECT_EQ(text,
              "TIME\tDATE\tENTRY\tX\tY\tZ\tDIVISOR\n"
              "1.000\t2024-05-02 14:08:31\t1\t-615\t20\t1025\t1024\n"
              "2.000\t2024-05-02 14:08:32\t1\t3\t-4\t5\t100\n"
              "4.000\t2024-05-02 14:08:34\t1\t0\t0\t1024\t1024\n"
              "4.000\t2024-05-02 14:08:34\t2\t1\t-1\t1024\t1024\n");
}

TEST(Kml, DrawsOnlyValidFixesOnTheGlobe) {
    GpsInfo noFix = Fix(1, 2);
    noFix.valid = 0;
    // The invalid fix, the NaN and infinite values, longitude 181, latitude -90.5 and the
    // G-sensor-only block are all left out. Only the fixes at 0 and 7250 ms are drawn, and speed
    // 12345 with unit 2 gives 123.45 mph.
    const std::string text = WriteBlocks(
        GPSEXPORT_TYPE_KML,
        {{0, scriptrec::GpsBlock(Fix(114.0579, 22.5431))},
         {1000, scriptrec::GpsBlock(noFix)},
         {2000, scriptrec::GpsBlock(Fix(kNaN, 22.5))},
         {3000, scriptrec::GpsBlock(Fix(114.0, std::numeric_limits<double>::infinity()))},
         {4000, scriptrec::GpsBlock(Fix(181.0, 22.5))},
         {5000, scriptrec::GpsBlock(Fix(114.0, -90.5))},
         {6000, scriptrec::GSensorBlock(Sample(1, 2, 3))},
         {7250, scriptrec::GpsBlock(Fix(-0.5, -0.25, 12345, 7, 2))}},
        "a&b <c>.avi");
    // The document name is the recording name as given, XML-escaped.
    EXPECT_NE(text.find("<name>a&amp;b &lt;c&gt;.avi</name>"), std::string::npos);
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_EQ(text.find("inf"), std::string::npos);
    EXPECT_NE(text.find("<when>2024-05-02T14:08:30</when>"), std::string::npos);
    EXPECT_NE(text.find("<when>2024-05-02T14:08:37.250</when>"), std::string::npos);
    EXPECT_NE(text.find("<description>Speed 123.45 mph, direction 7</description>"),
              std::string::npos);
    EXPECT_NE(text.find("<coordinates>\n114.0579000,22.5431000,0\n-0.5000000,-0.2500000,0\n"
                        "</coordinates>"),
              std::string::npos);
    // Each drawn placemark has one Point; the search restarts one byte past each match.
    size_t placemarks = 0;
    for (size_t at = 0; (at = text.find("<Point>", at)) != std::string::npos; ++at)
        ++placemarks;
    EXPECT_EQ(placemarks, 2u);
    // 19 is the length of "</Document>\n</kml>\n", so the file must end with exactly these two
    // lines.
    EXPECT_EQ(text.substr(text.size() - 19), "</Document>\n</kml>\n");
}

TEST(Kml, NoTrackBelowTwoFixes) {
    // With no fix or a single fix there is no track, but the document is still closed.
    for (int fixes : {0, 1}) {
        std::vector<std::pair<int, std::vector<uint8_t>>> blocks;
        for (int i = 0; i < fixes; ++i)
            blocks.push_back({i * 1000, scriptrec::GpsBlock(Fix(10, 20))});
        const std::string text = WriteBlocks(GPSEXPORT_TYPE_KML, blocks);
        EXPECT_EQ(text.find("LineString"), std::string::npos) << fixes;
        EXPECT_NE(text.find("</kml>"), std::string::npos) << fixes;
    }
}

struct NameCase {
    const char* name;
    int type;
    std::string proposed;               // below the test folder
    std::vector<std::string> existing;  // files already there
    std::string expected;               // empty: refused
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class OutputName : public testing::TestWithParam<NameCase> {};

// Every case also checks that files already present keep their text, whether the name was refused
// or chosen.
TEST_P(OutputName, IsNewAndFree) {
    const NameCase& c = GetParam();
    TempDir dir;
    // sub.d serves the cases with a dot in a folder name and with a folder as the proposed path.
    std::filesystem::create_directories(dir.file("sub.d"));
    for (const std::string& name : c.existing)
        ASSERT_TRUE(testsupport::WriteFileText(dir.file(name), "earlier " + name));
    auto writer = CExportWriter::Make(c.type);
    ASSERT_TRUE(writer);
    const bool made = writer->Create(dir.file(c.proposed), GPSEXPORT_PATH_SIZE);
    if (c.expected.empty()) {
        EXPECT_FALSE(made);
    } else {
        ASSERT_TRUE(made);
        EXPECT_EQ(writer->Path(), dir.file(c.expected));
        writer->Finish();
    }
    for (const std::string& name : c.existing)
        EXPECT_EQ(testsupport::ReadFileText(dir.file(name)), "earlier " + name);
}

// The proposed extension is replaced, and the type's tag goes before the new one. A taken name
// gets _1, _2, ... after the tag (a_gps.txt taken gives a_gps_1.txt). Only the last dot of the
// file name counts, and a dot in a folder name does not. A folder path, a missing folder and a
// name too long for GPSEXPORT_PATH_SIZE are refused.
INSTANTIATE_TEST_SUITE_P(
    Names, OutputName,
    testing::Values(
        NameCase{"kml", GPSEXPORT_TYPE_KML, "CH01.avi", {}, "CH01.kml"},
        NameCase{"gps text", GPSEXPORT_TYPE_GPS_TEXT, "CH01.avi", {}, "CH01_gps.txt"},
        NameCase{"sensor text", GPSEXPORT_TYPE_SENSOR_TEXT, "CH01.avi", {}, "CH01_sensor.txt"},
        NameCase{"taken twice",
                 GPSEXPORT_TYPE_KML,
                 "CH01.avi",
                 {"CH01.kml", "CH01_1.kml"},
                 "CH01_2.kml"},
        NameCase{"text taken", GPSEXPORT_TYPE_GPS_TEXT, "a.grec", {"a_gps.txt"}, "a_gps_1.txt"},
        NameCase{"no extension", GPSEXPORT_TYPE_KML, "1", {}, "1.kml"},
        NameCase{"dot in folder", GPSEXPORT_TYPE_KML, "sub.d/name", {}, "sub.d/name.kml"},
        NameCase{"two dots", GPSEXPORT_TYPE_KML, "a.b.avi", {}, "a.b.kml"},
        NameCase{"same as the recording", GPSEXPORT_TYPE_KML, "rec.kml", {"rec.kml"}, "rec_1.kml"},
        NameCase{"odd characters", GPSEXPORT_TYPE_KML, "a;b&\"c}.avi", {}, "a;b&\"c}.kml"},
        NameCase{"no file name", GPSEXPORT_TYPE_KML, "sub.d/", {}, ""},
        NameCase{"missing folder", GPSEXPORT_TYPE_KML, "none/CH01.avi", {}, ""},
        NameCase{"too long", GPSEXPORT_TYPE_KML, std::string(240, 'n') + ".avi", {}, ""}),
    [](const auto& info) { return testsupport::CaseName(info.param.name); });

TEST(OutputName, UnknownTypesHaveNoWriter) {
    // Only the single types get a writer. 0, the combination 3 (KML and GPS text), 5, 8 and -1
    // give none.
    for (int type : {0, 3, 5, 8, -1})
        EXPECT_FALSE(CExportWriter::Make(type)) << type;
}

}  // namespace
