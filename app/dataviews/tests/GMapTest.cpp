// CGMap: the calls it makes into the map library (a recording stand-in), the popup it builds,
// the map types it offers, and a vehicle moving along a track on the real library.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "GMap.h"
#include "Language.h"
#include "QtTestSupport.h"
#include "Setting.h"
#include "TestSupport.h"

namespace {

// ---- a stand-in of the map library that writes down every call ----------------------------

struct Recorder {
    std::vector<std::string> calls;
    int32_t initResult = 0;
    // The handle a successful InitMap hands out, which is why later calls record 7.
    int32_t handle = 7;
    // The id TKInsertTrack hands out, seen as 3 in the track calls.
    int32_t track = 3;
};
Recorder g_recorder;

// A null text is written as (null) so that it differs from an empty one, which shows as nothing
// between two commas.
std::string T(const char16_t* text) {
    return text ? QString::fromUtf16(text).toStdString() : std::string("(null)");
}

// Joins the pieces with commas after the name, so Note("ShowToolbar", "7", "8", "1") records
// ShowToolbar(7,8,1), and no pieces give Name(). The comma fold runs left to right, so the pieces
// keep their order.
template <class... Pieces>
void Note(const std::string& name, const Pieces&... pieces) {
    std::string call = name + "(";
    bool first = true;
    ((call += std::string(first ? "" : ",") + pieces, first = false), ...);
    g_recorder.calls.push_back(call + ")");
}

std::string N(int64_t value) {
    return std::to_string(value);
}

std::string D(double value) {
    return QString::number(value, 'g', 12).toStdString();
}

const MapFunctions kRecording{
    [](const char16_t* name) -> int32_t {
        Note("InitLangague", T(name));
        return 0;
    },
    [](int32_t type, void*, int32_t zoom, const char16_t* lon, const char16_t* lat, int32_t r1,
       const char16_t* r2, int32_t r3, const char16_t* types, int32_t* handle) -> int32_t {
        // The type list text itself holds commas, so 0,2,5 reads as three more pieces at the end
        // of the record.
        Note("InitMap", N(type), N(zoom), T(lon), T(lat), N(r1), T(r2), N(r3), T(types));
        *handle = g_recorder.initResult == 0 ? g_recorder.handle : 0;
        return g_recorder.initResult;
    },
    [](int32_t h) -> int32_t {
        Note("IsLoadComplete", N(h));
        return 0;
    },
    [](int32_t h, int32_t margin, int32_t types) -> int32_t {
        Note("ShowToolbar", N(h), N(margin), N(types));
        return 0;
    },
    [](int32_t h, void* user, MAP_MARKER_CALLBACK) -> int32_t {
        Note("SetMapMarkerCB", N(h), user ? "user" : "(null)");
        return 0;
    },
    [](int32_t h, const char16_t* lon, const char16_t* lat, int32_t zoom, int32_t r) -> int32_t {
        Note("SetCenter", N(h), T(lon), T(lat), N(zoom), N(r));
        return 0;
    },
    [](int32_t h) -> int32_t {
        Note("MoveWnd", N(h));
        return 0;
    },
    [](int32_t h) -> int32_t {
        Note("FreeMap", N(h));
        return 0;
    },
    [](int32_t h, int32_t id) -> int32_t {
        Note("InsertVehicle", N(h), N(id));
        return 0;
    },
    [](int32_t h, int32_t id, const char16_t* name) -> int32_t {
        Note("SetVehicleName", N(h), N(id), T(name));
        return 0;
    },
    [](int32_t h, int32_t id, const char16_t* lon, const char16_t* lat, int32_t dir, int32_t r,
       const char16_t* label, const char16_t* label2, const char16_t* popup) -> int32_t {
        Note("UpdateVehicle", N(h), N(id), T(lon), T(lat), N(dir), N(r), T(label), T(label2),
             T(popup));
        return 0;
    },
    [](int32_t h, int32_t id) -> int32_t {
        Note("SelectVehicle", N(h), N(id));
        return 0;
    },
    [](int32_t h, int32_t id) -> int32_t {
        Note("DeleteVehicle", N(h), N(id));
        return 0;
    },
    [](int32_t h, int32_t* track) -> int32_t {
        Note("TKInsertTrack", N(h));
        *track = g_recorder.track;
        return 0;
    },
    [](int32_t track) -> int32_t {
        Note("TKDeleteTrack", N(track));
        return 0;
    },
    [](int32_t track, const char16_t* lon, const char16_t* lat) -> int32_t {
        Note("TKPushPoint", N(track), T(lon), T(lat));
        return 0;
    },
    [](int32_t track) -> int32_t {
        Note("TKDrawPoint", N(track));
        return 0;
    },
    [](double lon, double lat, double* x, double* y) -> int32_t {
        Note("FixGps", D(lon), D(lat));
        *x = lon + 1;
        *y = lat + 1;
        return 0;
    },
    [](int32_t from, double lon, double lat, int32_t to, double* x, double* y) -> int32_t {
        Note("ConvertGps", N(from), D(lon), D(lat), N(to));
        *x = lon - 1;
        *y = lat - 1;
        return 0;
    },
};

using Calls = std::vector<std::string>;

// Settings read from a MapType.ini of the test's own; the English language file.
class GMapTest : public ::testing::Test {
protected:
    // Pointing the executable path into the temporary directory makes the MapType.ini written
    // there the one that is read, and SetFile must report 1 for the English file. The default file
    // lists one type, with value 0. A test that needs another list writes it before calling
    // GetMapTypeList or building the map.
    void SetUp() override {
        g_recorder = Recorder{};
        CSetting::Instance()->SetExecutablePath(QString::fromStdString(m_dir.file("korvane")));
        ASSERT_EQ(CLanguage::Instance()->SetFile(
                      QString::fromStdString(testsupport::BinDir() + "language/english")),
                  1);
        WriteMapTypes("[CONFIG]\nCOUNT=1\n[MAP_0]\nVALUE=0\n");
    }
    void TearDown() override {
        CSetting::Release();
        CLanguage::Release();
    }
    void WriteMapTypes(const std::string& text) {
        ASSERT_TRUE(testsupport::WriteFileText(m_dir.file("MapType.ini"), text));
    }
    // A map made through the stand-in; the calls so far forgotten.
    void MakeMap(CGMap* map) {
        ASSERT_TRUE(map->InitMap(0, &m_host, 12, QStringLiteral("10.5"), QStringLiteral("45.25")));
        g_recorder.calls.clear();
    }
    // Swapping with an empty vector both returns and clears the record, so consecutive checks see
    // separate calls.
    static Calls Taken() {
        Calls calls;
        calls.swap(g_recorder.calls);
        return calls;
    }

    testsupport::TempDir m_dir;
    // The parent widget handed to InitMap. It is declared after m_dir, so it is destroyed before
    // it.
    QWidget m_host;
};

// The arguments are time, place and speed. A null text leaves out its row, while an empty but
// non-null one keeps the row with nothing after the caption. Texts are HTML-escaped, and all null
// gives an empty string.
TEST_F(GMapTest, PopupRowsHaveTheirCaptionsAndEscapedTexts) {
    EXPECT_EQ(CGMap::BuildPopupHtml(QStringLiteral("<b>A 123</b>"), QString(),
                                    QStringLiteral("50 km/h & \"more\"")),
              QStringLiteral("<span class='b'>Time:</span>&lt;b&gt;A 123&lt;/b&gt;<br/>"
                             "<span class='b'>Speed:</span>50 km/h &amp; &quot;more&quot;<br/>"));
    EXPECT_EQ(CGMap::BuildPopupHtml(QString(), QStringLiteral(""), QString()),
              QStringLiteral("<span class='b'>Place:</span><br/>"));
    EXPECT_EQ(CGMap::BuildPopupHtml(QString(), QString(), QString()), QString());
}

// Three configured types reach InitMap as 0,2,5 and make ShowToolbar pass 1 as its third argument.
// SetCenter adds zoom 16 and a 0. SetMarkerCallback(nullptr) still records a non-null user
// pointer. FreeMap resets the handle to 0.
TEST_F(GMapTest, InitMapPassesTheMapTypeListAndKeepsTheHandle) {
    WriteMapTypes("[CONFIG]\nCOUNT=3\n[MAP_0]\nVALUE=0\n[MAP_1]\nVALUE=2\n[MAP_2]\nVALUE=5\n");
    CGMap map(kRecording);
    ASSERT_TRUE(map.InitMap(3, &m_host, 12, QStringLiteral("116.39"), QStringLiteral("39.9")));
    EXPECT_EQ(Taken(), Calls({"InitMap(3,12,116.39,39.9,0,default,1,0,2,5)"}));
    EXPECT_EQ(map.Handle(), 7);
    EXPECT_TRUE(map.IsLoadComplete());
    EXPECT_TRUE(map.ShowToolbar());
    map.SetMarkerCallback(nullptr);
    map.SetCenter(QStringLiteral("1.5"), QStringLiteral("2.5"));
    map.MoveWnd();
    EXPECT_EQ(Taken(), Calls({"IsLoadComplete(7)", "ShowToolbar(7,8,1)", "SetMapMarkerCB(7,user)",
                              "SetCenter(7,1.5,2.5,16,0)", "MoveWnd(7)"}));
    map.FreeMap();
    EXPECT_EQ(Taken(), Calls({"FreeMap(7)"}));
    EXPECT_EQ(map.Handle(), 0);
}

// mapTypeIni is the whole file text, written before the case runs; list is what GetMapTypeList is
// expected to return.
struct TypeListCase {
    const char* name;
    const char* mapTypeIni;
    const char* list;
    int chooser;  // ShowToolbar's third argument
};

void PrintTo(const TypeListCase& c, std::ostream* os) {
    *os << c.name;
}

class GMapTypes : public GMapTest, public ::testing::WithParamInterface<TypeListCase> {};

// The chooser follows the configured count, not the list. A count of 0 or below falls back to the
// list 0,1,3 yet passes 0, while counts of 2 and 3 pass 1. A missing VALUE reads as 0, and an
// empty file acts as one type of value 0.
TEST_P(GMapTypes, ListAndChooserFollowMapTypeIni) {
    WriteMapTypes(GetParam().mapTypeIni);
    EXPECT_EQ(CGMap::GetMapTypeList(), QString::fromLatin1(GetParam().list));
    CGMap map(kRecording);
    MakeMap(&map);
    map.ShowToolbar();
    EXPECT_EQ(Taken(), Calls({"ShowToolbar(7,8," + std::to_string(GetParam().chooser) + ")"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, GMapTypes,
    ::testing::Values(
        TypeListCase{"no types configured", "[CONFIG]\nCOUNT=0\n", "0,1,3", 0},
        TypeListCase{"negative count", "[CONFIG]\nCOUNT=-2\n", "0,1,3", 0},
        TypeListCase{"one type", "[CONFIG]\nCOUNT=1\n[MAP_0]\nVALUE=4\n", "4", 0},
        TypeListCase{"types in file order",
                     "[CONFIG]\nCOUNT=3\n[MAP_0]\nVALUE=3\n[MAP_1]\nVALUE=0\n[MAP_2]\nVALUE=1\n",
                     "3,0,1", 1},
        TypeListCase{"a type without value counts 0", "[CONFIG]\nCOUNT=2\n[MAP_1]\nVALUE=9\n",
                     "0,9", 1},
        TypeListCase{"empty file gives the default count and value", "", "0", 0}),
    [](const auto& info) { return testsupport::CaseName(info.param.name); });

// When InitMap fails, every later call returns without reaching the library. DeleteVehicle returns
// the handle, 0, and both ids stay -1. The first Taken() discards the failed InitMap's own record.
TEST_F(GMapTest, AFailedInitMapLeavesNoMapAndEveryCallDoesNothing) {
    g_recorder.initResult = 1;
    CGMap map(kRecording);
    EXPECT_FALSE(map.InitMap(0, &m_host, 12, QStringLiteral("1"), QStringLiteral("2")));
    EXPECT_EQ(map.Handle(), 0);
    Taken();
    EXPECT_FALSE(map.IsLoadComplete());
    EXPECT_FALSE(map.ShowToolbar());
    map.SetMarkerCallback(nullptr);
    map.SetCenter(QStringLiteral("1"), QStringLiteral("2"));
    map.MoveWnd();
    EXPECT_EQ(map.DeleteVehicle(0), 0);
    map.InsertTrack();
    map.DeleteTrack();
    map.ClearTrack();
    map.UpdateVehicle(0, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("2"),
                      QStringLiteral("3 km/h"), 2, QStringLiteral("<b>p</b>"));
    map.ShowVehicle(0, QStringLiteral(" "), QStringLiteral("1"), QStringLiteral("2"),
                    QStringLiteral("3 km/h"), QString(), 2);
    map.FreeMap();
    EXPECT_EQ(Taken(), Calls{});
    EXPECT_EQ(map.TrackId(), -1);
    EXPECT_EQ(map.VehicleId(), -1);
}

// The first update for a vehicle inserts, names, places and selects it; after that only
// UpdateVehicle runs. In the record, direction 2 comes before a fixed 0, the speed text fills the
// first label and the second label is empty.
TEST_F(GMapTest, TheFirstUpdateInsertsNamesAndSelectsTheVehicleTheNextOnlyMovesIt) {
    CGMap map(kRecording);
    MakeMap(&map);
    map.UpdateVehicle(0, QStringLiteral("A 123"), QStringLiteral("10.1"), QStringLiteral("45.1"),
                      QStringLiteral("12.5 km/h"), 2, QStringLiteral("<p>one</p>"));
    EXPECT_EQ(Taken(), Calls({"InsertVehicle(7,0)", "SetVehicleName(7,0,A 123)",
                              "UpdateVehicle(7,0,10.1,45.1,2,0,12.5 km/h,,<p>one</p>)",
                              "SelectVehicle(7,0)"}));
    EXPECT_EQ(map.VehicleId(), 0);
    map.UpdateVehicle(0, QStringLiteral("A 123"), QStringLiteral("10.2"), QStringLiteral("45.2"),
                      QStringLiteral("13.0 km/h"), 3, QStringLiteral("<p>two</p>"));
    EXPECT_EQ(Taken(), Calls({"UpdateVehicle(7,0,10.2,45.2,3,0,13.0 km/h,,<p>two</p>)"}));
}

// A second InsertTrack while a track exists makes no call. With a track, each fix is pushed and
// drawn before the vehicle moves. ClearTrack leaves no call in the record, while DeleteTrack does,
// and after it no points are pushed.
TEST_F(GMapTest, WithATrackEveryFixBecomesItsNextPoint) {
    CGMap map(kRecording);
    MakeMap(&map);
    map.InsertTrack();
    map.InsertTrack();
    EXPECT_EQ(Taken(), Calls({"TKInsertTrack(7)"})) << "one track at a time";
    EXPECT_EQ(map.TrackId(), 3);
    map.UpdateVehicle(0, QStringLiteral("A"), QStringLiteral("10.1"), QStringLiteral("45.1"),
                      QStringLiteral("1 km/h"), 0, QStringLiteral("p"));
    map.UpdateVehicle(0, QStringLiteral("A"), QStringLiteral("10.2"), QStringLiteral("45.2"),
                      QStringLiteral("2 km/h"), 0, QStringLiteral("p"));
    EXPECT_EQ(Taken(),
              Calls({"InsertVehicle(7,0)", "SetVehicleName(7,0,A)", "TKPushPoint(3,10.1,45.1)",
                     "TKDrawPoint(3)", "UpdateVehicle(7,0,10.1,45.1,0,0,1 km/h,,p)",
                     "SelectVehicle(7,0)", "TKPushPoint(3,10.2,45.2)", "TKDrawPoint(3)",
                     "UpdateVehicle(7,0,10.2,45.2,0,0,2 km/h,,p)"}));
    map.ClearTrack();
    map.DeleteTrack();
    EXPECT_EQ(Taken(), Calls({"TKDeleteTrack(3)"}));
    map.UpdateVehicle(0, QStringLiteral("A"), QStringLiteral("10.3"), QStringLiteral("45.3"),
                      QStringLiteral("3 km/h"), 0, QStringLiteral("p"));
    EXPECT_EQ(Taken(), Calls({"UpdateVehicle(7,0,10.3,45.3,0,0,3 km/h,,p)"}))
        << "no track, no points";
}

// When no vehicle is shown, DeleteVehicle returns the handle, 7, without a call; after deleting a
// shown one it returns 0. The id drops back to -1, so the next update inserts the vehicle again.
TEST_F(GMapTest, DeleteVehicleCallsTheLibraryOnlyForAShownVehicle) {
    CGMap map(kRecording);
    MakeMap(&map);
    EXPECT_EQ(map.DeleteVehicle(0), 7) << "the handle when none is shown";
    EXPECT_EQ(Taken(), Calls{});
    map.UpdateVehicle(0, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("2"), QString(),
                      0, QString());
    Taken();
    EXPECT_EQ(map.DeleteVehicle(0), 0);
    EXPECT_EQ(map.VehicleId(), -1);
    EXPECT_EQ(map.DeleteVehicle(0), 7);
    EXPECT_EQ(Taken(), Calls({"DeleteVehicle(7,0)"}));
    map.UpdateVehicle(0, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("2"), QString(),
                      0, QString());
    EXPECT_EQ(Taken().front(), "InsertVehicle(7,0)") << "inserted again after deleting";
}

// ShowVehicle pushes no track point even with a track. It uses the speed text as the label and
// builds a popup holding only the speed row, and direction 5 passes through.
TEST_F(GMapTest, ShowVehiclePutsItsTextsBesideItAndInThePopupWithoutATrack) {
    CGMap map(kRecording);
    MakeMap(&map);
    map.InsertTrack();
    Taken();
    map.ShowVehicle(0, QStringLiteral(" "), QStringLiteral("116.1"), QStringLiteral("39.9"),
                    QStringLiteral("45.0 km/h"), QString(), 5);
    EXPECT_EQ(Taken(), Calls({"InsertVehicle(7,0)", "SetVehicleName(7,0, )",
                              "UpdateVehicle(7,0,116.1,39.9,5,0,45.0 km/h,,"
                              "<span class='b'>Speed:</span>45.0 km/h<br/>)",
                              "SelectVehicle(7,0)"}));
}

// After FreeMap and a new map, InsertTrack calls the library again and the first update inserts
// the vehicle again, so neither id outlives its map.
TEST_F(GMapTest, FreeingTheMapForgetsItsVehicleAndTrack) {
    CGMap map(kRecording);
    MakeMap(&map);
    map.InsertTrack();
    map.UpdateVehicle(0, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("2"), QString(),
                      0, QString());
    map.FreeMap();
    MakeMap(&map);
    map.InsertTrack();
    map.UpdateVehicle(0, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("2"), QString(),
                      0, QString());
    const Calls calls = Taken();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "TKInsertTrack(7)");
    EXPECT_EQ(calls[1], "InsertVehicle(7,0)");
}

// These calls work without InitMap, and a null language name makes no call.
TEST_F(GMapTest, LanguageAndCoordinateCallsPassStraightThrough) {
    CGMap map(kRecording);
    map.InitLanguage(QString());
    map.InitLanguage(QStringLiteral("english"));
    double x = 0, y = 0;
    EXPECT_TRUE(map.FixGps(10.5, 20.25, &x, &y));
    EXPECT_EQ(x, 11.5);
    EXPECT_EQ(y, 21.25);
    EXPECT_TRUE(map.ConvertGps(0, 10.5, 20.25, 2, &x, &y));
    EXPECT_EQ(x, 9.5);
    EXPECT_EQ(Taken(),
              Calls({"InitLangague(english)", "FixGps(10.5,20.25)", "ConvertGps(0,10.5,20.25,2)"}));
}

// The limit is counted in UTF-8 bytes. /maps/ plus 253 characters, 259 bytes, is kept and 260
// bytes are refused, while 129 two-byte characters, 258 bytes, are kept. A refused page leaves
// MapPage empty rather than holding the previous value.
TEST_F(GMapTest, TheMapPageIsKeptOnlyWhenItFitsItsField) {
    CGMap map(kRecording);
    const QString fits = QStringLiteral("/maps/") + QString(253, QLatin1Char('p'));
    EXPECT_TRUE(map.SetMapPage(fits));
    EXPECT_EQ(map.MapPage(), fits.toStdString());
    EXPECT_FALSE(map.SetMapPage(fits + QStringLiteral("x")));
    EXPECT_TRUE(map.MapPage().empty());
    // Two bytes per character in UTF-8: 130 of them fill the field.
    EXPECT_FALSE(map.SetMapPage(QString(130, QChar(0x00e9))));
    EXPECT_TRUE(map.SetMapPage(QString(129, QChar(0x00e9))));
    EXPECT_EQ(Taken(), Calls{}) << "the library is not told";
}

// ---- on the real map library ---------------------------------------------------------------

TEST_F(GMapTest, AVehicleMovesAlongItsTrackOnTheMapLibrary) {
    // The test requires MAP_Initialize to succeed before the map is built on the real library, and
    // ends with MAP_UnInitialize after FreeMap.
    ASSERT_EQ(MAP_Initialize(), 0);
    m_host.resize(480, 360);
    m_host.show();
    auto map = std::make_unique<CGMap>();
    ASSERT_TRUE(
        map->InitMap(0, &m_host, 15, QStringLiteral("116.3975"), QStringLiteral("39.9087")));
    EXPECT_TRUE(map->IsLoadComplete());
    EXPECT_TRUE(map->ShowToolbar());
    map->InsertTrack();
    EXPECT_GT(map->TrackId(), 0);
    double lon = 116.3925, lat = 39.9057;
    // Each of the six fixes steps 0.0012 east and 0.0009 north from 116.3925, 39.9057. It is
    // written with 7 decimals, and the map is recentred on it.
    for (int fix = 0; fix < 6; ++fix) {
        lon += 0.0012;
        lat += 0.0009;
        const QString x = QString::number(lon, 'f', 7), y = QString::number(lat, 'f', 7);
        map->UpdateVehicle(
            0, QStringLiteral("A <12345>"), x, y, QStringLiteral("36.0 km/h"), 1,
            CGMap::BuildPopupHtml(QStringLiteral("2024-05-17 14:03:27"),
                                  x + QStringLiteral(", ") + y, QStringLiteral("36.0 km/h")));
        map->SetCenter(x, y);
    }
    EXPECT_EQ(map->VehicleId(), 0);
    // Pending events are handled before the host is grabbed.
    QApplication::processEvents();
    const QImage withTrack = m_host.grab().toImage();
    testsupport::SaveTestShot(withTrack, QStringLiteral("gmap_vehicle_track"));
    map->ClearTrack();
    const QImage withoutTrack = m_host.grab().toImage();
    // The grabs taken before and after ClearTrack are compared pixel by pixel, and more than 100
    // changed pixels count as the track having been drawn.
    int changed = 0;
    for (int y = 0; y < withTrack.height(); ++y)
        for (int x = 0; x < withTrack.width(); ++x)
            changed += withTrack.pixel(x, y) != withoutTrack.pixel(x, y);
    EXPECT_GT(changed, 100) << "the track was drawn";
    map->FreeMap();
    // After FreeMap the map reports its load as incomplete.
    EXPECT_FALSE(map->IsLoadComplete());
    EXPECT_EQ(MAP_UnInitialize(), 0);
}

}  // namespace
