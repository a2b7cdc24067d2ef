// bin/libcartolo.so loaded as the program loads it: what it exports, and the calls it
// refuses.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QWidget>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Cartolo.h"
#include "RunProgram.h"
#include "TestSupport.h"

namespace {

// The exact set of names the library may export. The export test compares both the set and the
// count, so a duplicate or extra name fails.
const std::set<std::string> kExports = {
    "MAP_Initialize",     "MAP_UnInitialize",  "MAP_InitLangague",   "MAP_InitMap",
    "MAP_IsLoadComplete", "MAP_ShowToolbar",   "MAP_SetMapMarkerCB", "MAP_SetCenter",
    "MAP_MoveWnd",        "MAP_FreeMap",       "MAP_InsertVehicle",  "MAP_SetVehicleName",
    "MAP_UpdateVehicle",  "MAP_SelectVehicle", "MAP_DeleteVehicle",  "MAP_TKInsertTrack",
    "MAP_TKDeleteTrack",  "MAP_TKPushPoint",   "MAP_TKDrawPoint",    "MAP_FixGps",
    "MAP_ConvertGps"};

// The library's functions, found by name.
struct Library {
// Each member is a pointer with the type of the declaration in Cartolo.h, taken with decltype, so
// calls through it use the header's parameter types. It stays null until bound.
#define MAP_FUNCTION(name) decltype(&::name) name = nullptr
    MAP_FUNCTION(MAP_Initialize);
    MAP_FUNCTION(MAP_UnInitialize);
    MAP_FUNCTION(MAP_InitLangague);
    MAP_FUNCTION(MAP_InitMap);
    MAP_FUNCTION(MAP_IsLoadComplete);
    MAP_FUNCTION(MAP_ShowToolbar);
    MAP_FUNCTION(MAP_SetMapMarkerCB);
    MAP_FUNCTION(MAP_SetCenter);
    MAP_FUNCTION(MAP_MoveWnd);
    MAP_FUNCTION(MAP_FreeMap);
    MAP_FUNCTION(MAP_InsertVehicle);
    MAP_FUNCTION(MAP_SetVehicleName);
    MAP_FUNCTION(MAP_UpdateVehicle);
    MAP_FUNCTION(MAP_SelectVehicle);
    MAP_FUNCTION(MAP_DeleteVehicle);
    MAP_FUNCTION(MAP_TKInsertTrack);
    MAP_FUNCTION(MAP_TKDeleteTrack);
    MAP_FUNCTION(MAP_TKPushPoint);
    MAP_FUNCTION(MAP_TKDrawPoint);
    MAP_FUNCTION(MAP_FixGps);
    MAP_FUNCTION(MAP_ConvertGps);
#undef MAP_FUNCTION
    // Number of names dlsym resolved; SetUp requires all 21.
    int found = 0;
};

const Library& Loaded() {
    // A function-local static, so the library is opened and bound once per test process and shared
    // by every test. RTLD_NOW resolves all symbols at load, RTLD_LOCAL keeps them out of the
    // global lookup, and RTLD_NODELETE keeps the library mapped. If dlopen fails, found stays 0
    // and SetUp fails with dlerror's text.
    static const Library library = [] {
        Library lib;
        void* module = dlopen((testsupport::BinDir() + "libcartolo.so").c_str(),
                              RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!module)
            return lib;
        // function is a reference to a member, so remove_reference_t gives the pointer type that
        // dlsym's void* is cast to. Each non-null result counts in found.
        auto bind = [&](auto& function, const char* name) {
            function =
                reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(module, name));
            lib.found += function ? 1 : 0;
        };
// #name turns the member name into the symbol string, so member and symbol cannot differ.
#define MAP_BIND(name) bind(lib.name, #name)
        MAP_BIND(MAP_Initialize);
        MAP_BIND(MAP_UnInitialize);
        MAP_BIND(MAP_InitLangague);
        MAP_BIND(MAP_InitMap);
        MAP_BIND(MAP_IsLoadComplete);
        MAP_BIND(MAP_ShowToolbar);
        MAP_BIND(MAP_SetMapMarkerCB);
        MAP_BIND(MAP_SetCenter);
        MAP_BIND(MAP_MoveWnd);
        MAP_BIND(MAP_FreeMap);
        MAP_BIND(MAP_InsertVehicle);
        MAP_BIND(MAP_SetVehicleName);
        MAP_BIND(MAP_UpdateVehicle);
        MAP_BIND(MAP_SelectVehicle);
        MAP_BIND(MAP_DeleteVehicle);
        MAP_BIND(MAP_TKInsertTrack);
        MAP_BIND(MAP_TKDeleteTrack);
        MAP_BIND(MAP_TKPushPoint);
        MAP_BIND(MAP_TKDrawPoint);
        MAP_BIND(MAP_FixGps);
        MAP_BIND(MAP_ConvertGps);
#undef MAP_BIND
        return lib;
    }();
    return library;
}

class CartoloExports : public ::testing::Test {
protected:
    // Every test starts from one initialised session with one map in a 400 x 300 host widget,
    // vehicle 0 on that map, and one track. The map and track handles are kept in m_map and
    // m_track.
    void SetUp() override {
        ASSERT_EQ(Loaded().found, 21) << dlerror();
        m_host.resize(400, 300);
        ASSERT_EQ(lib.MAP_Initialize(), 0);
        // The last argument receives the map handle, and 0 is taken as no handle.
        ASSERT_EQ(lib.MAP_InitMap(0, &m_host, 10, u"10", u"45", 0, u"default", 1, u"0,1,3", &m_map),
                  0);
        ASSERT_NE(m_map, 0);
        ASSERT_EQ(lib.MAP_InsertVehicle(m_map, 0), 0);
        ASSERT_EQ(lib.MAP_TKInsertTrack(m_map, &m_track), 0);
        ASSERT_NE(m_track, 0);
    }
    // The result is not checked because a test may already have uninitialised, and a second
    // UnInitialize gives 1.
    void TearDown() override { lib.MAP_UnInitialize(); }

    // Bound by the member initialiser before SetUp runs, so SetUp's found check comes before any
    // call through it.
    const Library& lib = Loaded();
    QWidget m_host;
    int32_t m_map = 0;
    int32_t m_track = 0;
};

TEST_F(CartoloExports, OnlyTheMapFunctionsAreExported) {
    // nm lists the exports; without it the test is skipped, not failed.
    if (!testsupport::ProgramAvailable("nm"))
        GTEST_SKIP() << "nm is not installed";
    std::vector<std::string> names;
    std::string error;
    ASSERT_TRUE(testsupport::ExportedNames(testsupport::BinDir() + "libcartolo.so", &names, &error))
        << error;
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), kExports);
    EXPECT_EQ(names.size(), kExports.size());
}

// Every call that names a map, vehicle or track, with the names it is given.
struct NamedCall {
    const char* name;
    // Receives the library and the map, vehicle and track handles; each lambda ignores the ones
    // its call does not take.
    std::function<int32_t(const Library&, int32_t map, int32_t vehicle, int32_t track)> call;
};

// Order matters for KnownNamesWork: the deleting calls and FreeMap come last, so the vehicle,
// track and map still exist for the calls before them. InsertVehicle adds vehicle v + 1000 so it
// does not clash with vehicle 0 from SetUp.
std::vector<NamedCall> NamingCalls() {
    return {
        {"IsLoadComplete",
         [](const Library& l, int32_t m, int32_t, int32_t) { return l.MAP_IsLoadComplete(m); }},
        {"ShowToolbar",
         [](const Library& l, int32_t m, int32_t, int32_t) { return l.MAP_ShowToolbar(m, 8, 1); }},
        {"SetMapMarkerCB", [](const Library& l, int32_t m, int32_t,
                              int32_t) { return l.MAP_SetMapMarkerCB(m, nullptr, nullptr); }},
        {"SetCenter", [](const Library& l, int32_t m, int32_t,
                         int32_t) { return l.MAP_SetCenter(m, u"10", u"45", 16, 0); }},
        {"MoveWnd", [](const Library& l, int32_t m, int32_t, int32_t) { return l.MAP_MoveWnd(m); }},
        {"InsertVehicle", [](const Library& l, int32_t m, int32_t v,
                             int32_t) { return l.MAP_InsertVehicle(m, v + 1000); }},
        {"SetVehicleName", [](const Library& l, int32_t m, int32_t v,
                              int32_t) { return l.MAP_SetVehicleName(m, v, u"name"); }},
        {"UpdateVehicle",
         [](const Library& l, int32_t m, int32_t v, int32_t) {
             return l.MAP_UpdateVehicle(m, v, u"10", u"45", 2, 0, u"a", u"b", u"<b>c</b>");
         }},
        {"SelectVehicle",
         [](const Library& l, int32_t m, int32_t v, int32_t) { return l.MAP_SelectVehicle(m, v); }},
        {"TKInsertTrack",
         [](const Library& l, int32_t m, int32_t, int32_t) {
             // The new track's handle goes to a local, so m_track stays the fixture's track.
             int32_t track = 0;
             return l.MAP_TKInsertTrack(m, &track);
         }},
        {"TKPushPoint", [](const Library& l, int32_t, int32_t,
                           int32_t t) { return l.MAP_TKPushPoint(t, u"10", u"45"); }},
        {"TKDrawPoint",
         [](const Library& l, int32_t, int32_t, int32_t t) { return l.MAP_TKDrawPoint(t); }},
        {"DeleteVehicle",
         [](const Library& l, int32_t m, int32_t v, int32_t) { return l.MAP_DeleteVehicle(m, v); }},
        {"TKDeleteTrack",
         [](const Library& l, int32_t, int32_t, int32_t t) { return l.MAP_TKDeleteTrack(t); }},
        {"FreeMap", [](const Library& l, int32_t m, int32_t, int32_t) { return l.MAP_FreeMap(m); }},
    };
}

TEST_F(CartoloExports, KnownNamesWork) {
    for (const NamedCall& c : NamingCalls())
        EXPECT_EQ(c.call(lib, m_map, 0, m_track), 0) << c.name;
}

TEST_F(CartoloExports, UnknownMapsVehiclesAndTracksGiveOne) {
    for (const NamedCall& c : NamingCalls()) {
        // Handles 77 past the real ones and handle 0 are both unknown. Because FreeMap is only
        // ever given an unknown map here, m_map survives for the later rows.
        EXPECT_EQ(c.call(lib, m_map + 77, 0, m_track + 77), 1) << c.name << " on unknown names";
        EXPECT_EQ(c.call(lib, 0, 0, 0), 1) << c.name << " on map and track 0";
    }
    // The map is known but vehicle 5 was never inserted, so each vehicle call gives 1.
    EXPECT_EQ(lib.MAP_SetVehicleName(m_map, 5, u"x"), 1);
    EXPECT_EQ(lib.MAP_UpdateVehicle(m_map, 5, u"1", u"2", 0, 0, u"", u"", u""), 1);
    EXPECT_EQ(lib.MAP_SelectVehicle(m_map, 5), 1);
    EXPECT_EQ(lib.MAP_DeleteVehicle(m_map, 5), 1);
    // Track calls take no map, so track 0, an unknown track and a negative one are each refused.
    for (int32_t track : {0, m_track + 77, -1}) {
        EXPECT_EQ(lib.MAP_TKPushPoint(track, u"1", u"2"), 1);
        EXPECT_EQ(lib.MAP_TKDrawPoint(track), 1);
        EXPECT_EQ(lib.MAP_TKDeleteTrack(track), 1);
    }
}

TEST_F(CartoloExports, BadTextsAndArgumentsGiveOne) {
    // 300 and 70000 characters are expected to exceed the limits for names and popups.
    const std::u16string longName(300, u'n');
    const std::u16string longPopup(70000, u'p');
    int32_t handle = 0;
    double x = 0, y = 0;
    // Each entry pairs a label for the failure message with one call that must be refused with 1.
    const std::vector<std::pair<const char*, std::function<int32_t()>>> calls = {
        {"null language", [&] { return lib.MAP_InitLangague(nullptr); }},
        {"long language", [&] { return lib.MAP_InitLangague(longName.c_str()); }},
        {"no parent",
         [&] {
             return lib.MAP_InitMap(0, nullptr, 3, u"1", u"2", 0, u"default", 1, u"0", &handle);
         }},
        {"parent that is no widget",
         [&] {
             // A pointer to a plain int stands where the parent widget goes, and the call is
             // expected to refuse it.
             int notAWidget = 0;
             return lib.MAP_InitMap(0, &notAWidget, 3, u"1", u"2", 0, u"default", 1, u"0", &handle);
         }},
        {"no handle place",
         [&] {
             return lib.MAP_InitMap(0, &m_host, 3, u"1", u"2", 0, u"default", 1, u"0", nullptr);
         }},
        {"bad type list",
         [&] {
             // Semicolons are not the separator: the type list is comma-separated, as
             // MapArgumentsTest checks.
             return lib.MAP_InitMap(0, &m_host, 3, u"1", u"2", 0, u"default", 1, u"0;1", &handle);
         }},
        {"null longitude",
         [&] {
             return lib.MAP_InitMap(0, &m_host, 3, nullptr, u"2", 0, u"default", 1, u"0", &handle);
         }},
        {"latitude past the pole", [&] { return lib.MAP_SetCenter(m_map, u"1", u"90.1", 3, 0); }},
        {"longitude no number", [&] { return lib.MAP_SetCenter(m_map, u"east", u"1", 3, 0); }},
        {"null name", [&] { return lib.MAP_SetVehicleName(m_map, 0, nullptr); }},
        {"long name", [&] { return lib.MAP_SetVehicleName(m_map, 0, longName.c_str()); }},
        {"long popup",
         [&] {
             return lib.MAP_UpdateVehicle(m_map, 0, u"1", u"2", 0, 0, u"", u"", longPopup.c_str());
         }},
        {"null label",
         [&] { return lib.MAP_UpdateVehicle(m_map, 0, u"1", u"2", 0, 0, nullptr, u"", u""); }},
        {"empty track point", [&] { return lib.MAP_TKPushPoint(m_track, u"", u""); }},
        {"no track place", [&] { return lib.MAP_TKInsertTrack(m_map, nullptr); }},
        {"fix not finite",
         [&] { return lib.MAP_FixGps(std::numeric_limits<double>::quiet_NaN(), 1, &x, &y); }},
        {"fix out of range", [&] { return lib.MAP_FixGps(10, 91, &x, &y); }},
        {"fix nowhere", [&] { return lib.MAP_FixGps(10, 45, nullptr, &y); }},
        {"convert infinite",
         [&] {
             return lib.MAP_ConvertGps(0, std::numeric_limits<double>::infinity(), 1, 2, &x, &y);
         }},
        {"convert nowhere", [&] { return lib.MAP_ConvertGps(0, 1, 1, 2, &x, nullptr); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(call(), 1) << name;
    // The handle and both coordinates are still 0, which shows that refused calls write nothing to
    // their outputs.
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

// FixGps and ConvertGps hand the coordinates back exactly, with no shift, as the exact equality
// checks show.
TEST_F(CartoloExports, CoordinatesComeBackUnchangedFromFixAndConvert) {
    double x = 0, y = 0;
    EXPECT_EQ(lib.MAP_FixGps(116.3912345, 39.9087, &x, &y), 0);
    EXPECT_EQ(x, 116.3912345);
    EXPECT_EQ(y, 39.9087);
    EXPECT_EQ(lib.MAP_ConvertGps(0, -122.5, -33.25, 2, &x, &y), 0);
    EXPECT_EQ(x, -122.5);
    EXPECT_EQ(y, -33.25);
    EXPECT_EQ(lib.MAP_InitLangague(u"english"), 0);
}

// The session was initialised on the test's thread, so every call from the worker is expected to
// give 1, even Initialize, FreeMap and UnInitialize. results is written in the worker and read
// only after join, which orders the two.
TEST_F(CartoloExports, CallsFromAnotherThreadGiveOne) {
    std::vector<std::pair<const char*, int32_t>> results;
    std::thread worker([&] {
        double x = 0, y = 0;
        results = {
            {"Initialize", lib.MAP_Initialize()},
            {"IsLoadComplete", lib.MAP_IsLoadComplete(m_map)},
            {"SetCenter", lib.MAP_SetCenter(m_map, u"1", u"2", 3, 0)},
            {"UpdateVehicle", lib.MAP_UpdateVehicle(m_map, 0, u"1", u"2", 0, 0, u"", u"", u"")},
            {"TKPushPoint", lib.MAP_TKPushPoint(m_track, u"1", u"2")},
            {"FixGps", lib.MAP_FixGps(1, 2, &x, &y)},
            {"FreeMap", lib.MAP_FreeMap(m_map)},
            {"UnInitialize", lib.MAP_UnInitialize()},
        };
    });
    worker.join();
    for (const auto& [name, result] : results)
        EXPECT_EQ(result, 1) << name;
    // The refused FreeMap left the map in place, so it still answers 0 here.
    EXPECT_EQ(lib.MAP_IsLoadComplete(m_map), 0) << "the map is still there";
}

// After UnInitialize the maps are gone from the host widget, and every call gives 1, including a
// second UnInitialize and InitMap. Only a new Initialize lets maps be made again.
TEST_F(CartoloExports, CallsAfterUnInitializeGiveOneUntilItIsInitialisedAgain) {
    ASSERT_EQ(lib.MAP_UnInitialize(), 0);
    EXPECT_TRUE(m_host.findChildren<QWidget*>().isEmpty()) << "maps freed";
    for (const NamedCall& c : NamingCalls())
        EXPECT_EQ(c.call(lib, m_map, 0, m_track), 1) << c.name;
    double x = 0, y = 0;
    int32_t handle = 0;
    EXPECT_EQ(lib.MAP_FixGps(1, 2, &x, &y), 1);
    EXPECT_EQ(lib.MAP_ConvertGps(0, 1, 2, 2, &x, &y), 1);
    EXPECT_EQ(lib.MAP_InitLangague(u"english"), 1);
    EXPECT_EQ(lib.MAP_InitMap(0, &m_host, 3, u"1", u"2", 0, u"default", 1, u"0", &handle), 1);
    EXPECT_EQ(lib.MAP_UnInitialize(), 1);
    ASSERT_EQ(lib.MAP_Initialize(), 0);
    EXPECT_EQ(lib.MAP_InitMap(0, &m_host, 3, u"1", u"2", 0, u"default", 1, u"0", &handle), 0);
    // TearDown then ends this new session.
    EXPECT_EQ(lib.MAP_IsLoadComplete(m_map), 1) << "handles of before are unknown";
}

}  // namespace
