/*
 * Tests the settings object against real files in a temporary home for each test. Each case points
 * the XDG config and data folders at that home, seeds or writes INI text, and loads a CSetting as
 * if started from an app folder inside it. It then checks getters, the exact section and key
 * spelling written back, and the resulting file contents. Parameterised suites walk a table of
 * integer keys through default, write and re-read, and feed command lines to check the start
 * folder or file. The last group checks the byte layout, scrambling, failure handling and
 * permissions of the saved password file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>

#include "IniFile.h"
#include "Language.h"
#include "Setting.h"
#include "TestSupport.h"

using testsupport::ReadFileText;
using testsupport::TempDir;
using testsupport::WriteFileText;

namespace {

// Converts the test's std::string paths and texts into QString, reading them as UTF-8, for Qt
// calls and comparisons.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The value of a key exactly as spelled, in the section exactly as spelled; none when absent.
std::optional<std::string> RawValue(const std::string& path, const std::string& section,
                                    const std::string& key) {
    // Reads the file with the test's own parser rather than IniFile, so a write is checked as
    // stored text. Matching is case-sensitive, so a key stored in another case counts as absent.
    // The first match inside the section wins.
    std::istringstream in(ReadFileText(path));
    std::string line, current;
    while (std::getline(in, line)) {
        // Drops a trailing carriage return so CRLF files compare like LF ones; otherwise the value
        // would end in '\r'.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A bracketed line switches the section: "[MAP]" gives "MAP". Otherwise the line must
        // start with key followed directly by "=": "LEFT=5" gives "5", "LEFTX=5" does not match,
        // and "LEFT=" gives "" rather than none.
        if (!line.empty() && line[0] == '[')
            current = line.substr(1, line.find(']') - 1);
        else if (current == section && line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    // None covers a missing section, a missing key and an empty file alike.
    return std::nullopt;
}

// Every test gets its own home (XDG folders) and its own program folder.
class SettingTest : public testing::Test {
protected:
    // Saves the current XDG values before overriding them so TearDown can put them back; the
    // optional tells an unset variable from an empty one.
    void SetUp() override {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* old = std::getenv(name);
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        // Overwrites both variables before any CSetting exists, so the settings file and data
        // folder resolve under this test's home, where SettingsFile and DataFolder expect them.
        setenv("XDG_CONFIG_HOME", m_home.file("config").c_str(), 1);
        setenv("XDG_DATA_HOME", m_home.file("data").c_str(), 1);
        // Gives the fake program folder a language folder holding the English file from the build
        // folder, so loading always finds a language file to open.
        QDir().mkpath(Q(AppFolder() + "language"));
        QFile::copy(Q(testsupport::BinDir() + "language/english"),
                    Q(AppFolder() + "language/english"));
    }
    // Releases the language singleton first, because it outlives each CSetting (tests read
    // CLanguage::Instance after Load) and would otherwise carry one test's language into the next.
    void TearDown() override {
        CLanguage::Release();
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    std::string AppFolder() const { return m_home.path() + "app/"; }
    // Paths the program is expected to use under the overridden XDG folders, built directly on
    // m_home.path().
    std::string SettingsFile() const { return m_home.path() + "config/korvane/player/Player.ini"; }
    std::string DataFolder() const { return m_home.path() + "data/korvane/"; }
    // Seed writes the Player.ini that sits beside the program, which a first start copies.
    // Settings writes the user's own file directly, making its folder first.
    void Seed(const std::string& text) const { WriteFileText(AppFolder() + "Player.ini", text); }
    void Settings(const std::string& text) const {
        QDir().mkpath(Q(m_home.path() + "config/korvane/player"));
        WriteFileText(SettingsFile(), text);
    }

    // Each call builds a fresh CSetting. The executable path is set before Load, so what the load
    // resolves (seed, language files, default map page) lies under AppFolder. The default
    // arguments hold only a program name, so no start path is given.
    std::unique_ptr<CSetting> Loaded(const QStringList& arguments = {QStringLiteral("korvane")}) {
        auto setting = std::make_unique<CSetting>();
        setting->SetExecutablePath(Q(AppFolder() + "korvane"));
        setting->Load(arguments);
        return setting;
    }

    // One temporary home per fixture instance, so no two tests share files.
    TempDir m_home;
    // Environment variable names with their values before SetUp, restored in TearDown.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// One integer key: where it lives, its default, how the program reads it and (when it does)
// writes it. Keys read at start-up only are checked through a fresh load.
struct IntKey {
    // Section and key exactly as the settings file spells them; RawValue compares
    // case-sensitively.
    const char* section;
    const char* key;
    int defaultValue;
    int value;  // a value to store
    // Reads the key through the program's own getter.
    std::function<int(CSetting&)> get;
    std::function<bool(CSetting&, int)> set;  // null: nothing in the program writes it
    // True when the getter reflects what was read at Load. Such keys are reloaded after the write.
    // False keys are checked on the same object after an outside write, so their getters must read
    // the file when called.
    bool readAtLoad;
};
// Test logs name the case rather than dump its bytes.
void PrintTo(const IntKey& c, std::ostream* os) {
    *os << c.section << "/" << c.key;
}

// Field 0 is the shown flag, 1 left, 2 top; any other index gives position.
int OsdField(CSetting& s, int item, int field) {
    const CSetting::OsdItem& o = s.GetOsdItem(item);
    return field == 0 ? o.shown : field == 1 ? o.left : field == 2 ? o.top : o.position;
}

// Items 0 to 3 are the IOALARM, ACC, DRIVER and LICENSENUM overlays, indexing two parallel tables
// of member function pointers. The position setters take left, top and position together, so the
// field being set takes v and the other two pass their current values back. Example: item 2, field
// 2, v 110 calls SetDriverOsdPos(o.left, 110, o.position).
bool SetOsd(CSetting& s, int item, int field, int v) {
    using Shown = bool (CSetting::*)(int);
    using Pos = bool (CSetting::*)(int, int, int);
    static const Shown shown[4] = {&CSetting::SetIoAlarmOsd, &CSetting::SetAccOsd,
                                   &CSetting::SetDriverOsd, &CSetting::SetLicenseNumOsd};
    static const Pos pos[4] = {&CSetting::SetIoAlarmOsdPos, &CSetting::SetAccOsdPos,
                               &CSetting::SetDriverOsdPos, &CSetting::SetLicenseNumOsdPos};
    if (field == 0)
        return (s.*shown[item])(v);
    // Copied rather than referenced, so the values passed back are the ones read before the setter
    // runs.
    const CSetting::OsdItem o = s.GetOsdItem(item);
    return (s.*pos[item])(field == 1 ? v : o.left, field == 2 ? v : o.top,
                          field == 3 ? v : o.position);
}

// Builds the table the key suite runs over. Every stored value differs from its default, so a
// write the program silently dropped would fail the final check.
std::vector<IntKey> IntKeys() {
    // SetMapParam writes type, track and fix together, in that order, so each MAP lambda passes
    // the two fields it does not change back unchanged.
    std::vector<IntKey> keys = {
        {"MAP", "TYPE", 0, 3, [](CSetting& s) { return s.GetMapType(); },
         [](CSetting& s, int v) { return s.SetMapParam(v, s.IsTrackGps(), s.IsFixGps()); }, true},
        {"MAP", "FIXGPS", 0, 1, [](CSetting& s) { return s.IsFixGps(); },
         [](CSetting& s, int v) { return s.SetMapParam(s.GetMapType(), s.IsTrackGps(), v); }, true},
        {"MAP", "TRACKGPS", 0, 1, [](CSetting& s) { return s.IsTrackGps(); },
         [](CSetting& s, int v) { return s.SetMapParam(s.GetMapType(), v, s.IsFixGps()); }, true},
        {"MAP", "CARTIMEOUT", 2000, 500, [](CSetting& s) { return s.GetMapInterval(); }, nullptr,
         true},
        {"MAP", "ZOOM", 16, 9,
         [](CSetting& s) {
             // Zoom is only reachable through GetMapParam; null is passed for every output not
             // wanted, as test StringKeysDefaultsAndRoundTrips also does.
             int zoom = 0;
             s.GetMapParam(nullptr, nullptr, nullptr, nullptr, &zoom);
             return zoom;
         },
         nullptr, false},
        {"VIDEO", "RGB16", 0, 1, [](CSetting& s) { return s.IsRgb16(); }, nullptr, true},
        {"VIDEO", "WATERMARK", 0, 1, [](CSetting& s) { return s.IsWatermark(); },
         [](CSetting& s, int v) { return s.SetWatermark(v); }, true},
        {"VIDEO", "FILMMODE", 1, 3, [](CSetting& s) { return s.GetFilmMode(); },
         [](CSetting& s, int v) { return s.SetFilmMode(v); }, true},
        {"VIDEO", "WNDNUM", 2, 3, [](CSetting& s) { return s.GetWndNum(); },
         [](CSetting& s, int v) { return s.SetWndNum(v); }, true},
        {"SYSTEM", "AUTOCHK", 1, 0, [](CSetting& s) { return s.GetAutoCheck(); },
         [](CSetting& s, int v) { return s.SetAutoCheck(v); }, true},
        {"LANGUAGE", "LANG", 1, 2, [](CSetting& s) { return s.GetLanguageIndex(); },
         [](CSetting& s, int v) { return s.SetLanguageIndex(v) == 1; }, false},
        {"LANGUAGE", "COUNT", 1, 3,
         [](CSetting& s) {
             // The language count is seen only through the combo. Without a settings file it gets
             // one entry; after COUNT=3 is written, it gets three.
             QComboBox combo;
             s.FillLanguageCombo(&combo);
             return static_cast<int>(combo.count());
         },
         nullptr, false},
        {"CONVERT", "TOWFRAMEDIFTIME", 300000, 1000,
         [](CSetting& s) { return s.GetTwoFrameDiffTime(); }, nullptr, false},
        {"PASSWORD", "SAVE", 1, 0, [](CSetting& s) { return s.IsSavePassword(); },
         [](CSetting& s, int v) { return s.SetSavePassword(v); }, false},
        {"Picker", "ShowPicker", 1, 0, [](CSetting& s) { return s.IsShowPicker(); },
         [](CSetting& s, int v) { return s.SetShowPicker(v); }, false},
        {"Picker", "HidePicker", 0, 1, [](CSetting& s) { return s.IsHidePicker(); }, nullptr,
         false},
        {"CONFIG", "Multi", 0, 1, [](CSetting& s) { return s.IsMultiInstance(); },
         [](CSetting& s, int v) { return s.SetMultiInstance(v); }, false},
        {"CONFIG", "ShowDisk", 1, 0, [](CSetting& s) { return s.IsShowDisk(); }, nullptr, false},
    };
    // VIDEO keys whose getters and setters share one shape: a const getter returning int and a
    // setter taking int. A null setter marks a key only written from outside.
    struct OnDemand {
        const char* key;
        int (CSetting::*get)() const;
        bool (CSetting::*set)(int);
        int defaultValue;
    } video[] = {
        {"ShowMap", &CSetting::IsShowMap, &CSetting::SetShowMap, 1},
        {"ShowCurve", &CSetting::IsShowCurve, &CSetting::SetShowCurve, 1},
        {"ShowBar", &CSetting::IsShowBar, &CSetting::SetShowBar, 1},
        {"ShowAlarmType", &CSetting::IsShowAlarmType, nullptr, 1},
        {"LOOP", &CSetting::IsLoopPlay, &CSetting::SetLoopPlay, 1},
        {"MINPLAYRATE", &CSetting::GetMinPlayRate, &CSetting::SetMinPlayRate, 0},
        {"ShowTimeChannel", &CSetting::IsShowTimeChannel, nullptr, 1},
        {"IsShowParamSetting", &CSetting::IsShowParamSetting, nullptr, 1},
        {"IsShowMenuParamSetting", &CSetting::IsShowMenuParamSetting, nullptr, 1},
    };
    for (const OnDemand& d : video) {
        // The stored value is 4 when the default is 0 and 0 when the default is 1. For example,
        // MINPLAYRATE stores 4 and ShowMap stores 0. None of these keys is marked as read at load.
        IntKey k{"VIDEO",
                 d.key,
                 d.defaultValue,
                 d.defaultValue == 0 ? 4 : 0,
                 [get = d.get](CSetting& s) { return (s.*get)(); },
                 nullptr,
                 false};
        // The setter is only wrapped when present, so an empty k.set sends the test down the
        // outside-write branch.
        if (d.set)
            k.set = [set = d.set](CSetting& s, int v) { return (s.*set)(v); };
        keys.push_back(k);
    }
    // One row per overlay item. Column 0 is the key of the shown flag; columns 1 to 3 name the
    // left, top and position keys.
    static const char* const osd[4][4] = {
        {"IOALARM", "OSDLEFT", "OSDTOP", "OSDPOS"},
        {"ACC", "ACCOSDLEFT", "ACCOSDTOP", "ACCOSDPOS"},
        {"DRIVER", "DRIVEROSDLEFT", "DRIVEROSDTOP", "DRIVEROSDPOS"},
        {"LICENSENUM", "LICENSENUMOSDLEFT", "LICENSENUMOSDTOP", "LICENSENUMOSDPOS"}};
    // Defaults in the same layout: only the IOALARM overlay is shown by default, and the four
    // items differ only in their default top.
    static const int osdDefaults[4][4] = {
        {1, 10, 10, 0}, {0, 10, 50, 0}, {0, 10, 30, 0}, {0, 10, 70, 0}};
    // Stored values 100 + item * 4 + field run 100 to 115 without repeats. DRIVER top (item 2,
    // field 2) stores 110, so a setter writing the wrong item or field shows up as a mismatch.
    for (int item = 0; item < 4; ++item)
        for (int field = 0; field < 4; ++field)
            keys.push_back(
                {"VIDEO", osd[item][field], osdDefaults[item][field], 100 + item * 4 + field,
                 [item, field](CSetting& s) { return OsdField(s, item, field); },
                 [item, field](CSetting& s, int v) { return SetOsd(s, item, field, v); }, true});
    // Keys N1 to N12 map to GetCheckState(1) to GetCheckState(12): default 1, stored value 0.
    static const char* const checks[12] = {"N1", "N2", "N3", "N4",  "N5",  "N6",
                                           "N7", "N8", "N9", "N10", "N11", "N12"};
    for (int n = 1; n <= 12; ++n)
        keys.push_back({"CHEAKSTAT", checks[n - 1], 1, 0,
                        [n](CSetting& s) { return s.GetCheckState(n); },
                        [n](CSetting& s, int v) { return s.SetCheckState(n, v); }, false});
    // LEFT, RIGHT, TOP and BOTTOM are offsets 0 to 3, storing 11 to 14; the program only reads
    // them.
    static const char* const offsets[4] = {"LEFT", "RIGHT", "TOP", "BOTTOM"};
    for (int i = 0; i < 4; ++i)
        keys.push_back({"WNDOFFEST", offsets[i], 0, 11 + i,
                        [i](CSetting& s) { return s.GetWndOffset(i); }, nullptr, false});
    return keys;
}

}  // namespace

// Runs the whole fixture, with its own home and environment, once for each IntKey.
class SettingIntKeys : public SettingTest, public testing::WithParamInterface<IntKey> {};

// Checks the default, then writes either through the program's setter or directly with IniFile,
// then reads the value back. Keys read at load go through a fresh CSetting, which also proves the
// file is read again.
TEST_P(SettingIntKeys, DefaultSpellingAndRoundTrip) {
    const IntKey& k = GetParam();
    auto setting = Loaded();
    // No settings file exists yet; SetUp only creates the app and language folders.
    EXPECT_EQ(k.get(*setting), k.defaultValue) << "default without a settings file";
    if (k.set) {
        // With a setter, the file must already hold the value as soon as the call returns, with no
        // separate save step.
        EXPECT_TRUE(k.set(*setting, k.value));
        EXPECT_EQ(RawValue(SettingsFile(), k.section, k.key), std::to_string(k.value))
            << "written at once, spelled as the file has it";
    } else {
        // ASSERT ends the case if the outside write fails, so the last check cannot report a
        // misleading mismatch.
        ASSERT_TRUE(
            IniFile::WriteString(SettingsFile(), k.section, k.key, std::to_string(k.value)));
    }
    if (k.readAtLoad)
        setting = Loaded();
    EXPECT_EQ(k.get(*setting), k.value);
}

// Each case is named from section and key, such as VIDEO and WNDNUM, passed through
// testsupport::CaseName.
INSTANTIATE_TEST_SUITE_P(Keys, SettingIntKeys, testing::ValuesIn(IntKeys()),
                         [](const testing::TestParamInfo<IntKey>& info) {
                             return testsupport::CaseName(std::string(info.param.section) + "_" +
                                                          info.param.key);
                         });

// Only indexes 0 to 3 read a stored offset. 4 and -1 give 0 even though the file has a LEFT value.
TEST_F(SettingTest, IndexesOutsideTheTablesGiveZeroWithoutReading) {
    Settings("[WNDOFFEST]\nLEFT=5\n");
    auto setting = Loaded();
    EXPECT_EQ(setting->GetWndOffset(0), 5);
    EXPECT_EQ(setting->GetWndOffset(4), 0);
    EXPECT_EQ(setting->GetWndOffset(-1), 0);
}

// Covers the string keys: their defaults without a file, writes through the program, and values
// picked up from the file after a reload.
TEST_F(SettingTest, StringKeysDefaultsAndRoundTrips) {
    auto setting = Loaded();
    int type = -1, zoom = 0;
    QString page, longitude, latitude;
    setting->GetMapParam(&type, &page, &longitude, &latitude, &zoom);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(page, Q(AppFolder() + "Map/web/map.html"));
    EXPECT_EQ(longitude, QStringLiteral("113.93428055555556"));
    EXPECT_EQ(latitude, QStringLiteral("22.553338888888891"));
    EXPECT_EQ(setting->GetAppTitle(), QString());
    EXPECT_EQ(setting->GetLastFolder(), QString());
    EXPECT_EQ(setting->GetLanguageName(), QStringLiteral("chinese"));
    EXPECT_EQ(setting->GetRecorderCharset(), QByteArray("GB18030"));

    // The string overload stores the text exactly as given; "7.5000000" is not reformatted.
    ASSERT_TRUE(setting->SaveMapCenter(QStringLiteral("7.5000000"), QStringLiteral("-3.2500000")));
    EXPECT_EQ(RawValue(SettingsFile(), "MAP", "LONGITUDE"), "7.5000000");
    EXPECT_EQ(RawValue(SettingsFile(), "MAP", "LATITUDE"), "-3.2500000");
    ASSERT_TRUE(setting->SetLastFolder(QStringLiteral("/media/card/20240101/")));
    ASSERT_TRUE(setting->SetOutputPath(QStringLiteral("/srv/out/")));
    ASSERT_TRUE(setting->SetGpsDataPath(QStringLiteral("/srv/gps/")));
    EXPECT_EQ(RawValue(SettingsFile(), "CONFIG", "LAST_FOLDER"), "/media/card/20240101/");
    EXPECT_EQ(RawValue(SettingsFile(), "CONFIG", "PATH"), "/srv/out/");
    EXPECT_EQ(RawValue(SettingsFile(), "CONFIG", "GPSPATH"), "/srv/gps/");

    // A map page that exists is taken; other map types without one get the bare folder.
    WriteFileText(m_home.file("page.html"), "<html/>");
    // These keys are written behind the object's back and only seen after the reload that follows.
    IniFile::WriteString(SettingsFile(), "MAP", "ADDR", m_home.file("page.html"));
    IniFile::WriteString(SettingsFile(), "APP", "title", "Fleet player");
    IniFile::WriteString(SettingsFile(), "SYSTEM", "RECORDERCHARSET", "BIG5");
    setting = Loaded();
    setting->GetMapParam(&type, &page, &longitude, &latitude, &zoom);
    EXPECT_EQ(page, Q(m_home.file("page.html")));
    EXPECT_EQ(longitude, QStringLiteral("7.5000000"));
    EXPECT_EQ(setting->GetLastFolder(), QStringLiteral("/media/card/20240101/"));
    EXPECT_EQ(setting->GetOutputPath(false), QStringLiteral("/srv/out/"));
    EXPECT_EQ(setting->GetGpsDataPath(false), QStringLiteral("/srv/gps/"));
    EXPECT_EQ(setting->GetAppTitle(), QStringLiteral("Fleet player"));
    EXPECT_EQ(setting->GetRecorderCharset(), QByteArray("BIG5"));
    // ADDR now names a file that does not exist; the same object is used without reloading.
    IniFile::WriteString(SettingsFile(), "MAP", "ADDR", m_home.file("gone.html"));
    setting->SetMapParam(1, 0, 0);
    setting->GetMapParam(&type, &page, nullptr, nullptr, nullptr);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(page, Q(AppFolder()));
}

// Checks that the numeric overload writes a point even while the C numeric locale uses a comma.
TEST_F(SettingTest, TheMapCentreIsWrittenWithAPointInAnyLocale) {
    auto setting = Loaded();
    // The test program runs under LC_ALL=de_DE.UTF-8, whose decimal mark is a comma.
    const char* before = setlocale(LC_NUMERIC, nullptr);
    // Copies the locale name because the pointer setlocale returns may be overwritten by the next
    // setlocale call.
    const std::string saved = before ? before : "C";
    ASSERT_NE(setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "scripts/install-deps.sh makes it";
    char probe[16];
    // The probe proves the comma locale is really active, so the later point check means
    // something.
    snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5") << "the locale is in force";
    // Seven decimals come back as written: 113.9342805 is stored as "113.9342805", not
    // "113,9342805".
    ASSERT_TRUE(setting->SaveMapCenter(113.9342805, -22.5533389));
    // Restores the previous locale before the checks that follow.
    setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(RawValue(SettingsFile(), "MAP", "LONGITUDE"), "113.9342805");
    EXPECT_EQ(RawValue(SettingsFile(), "MAP", "LATITUDE"), "-22.5533389");
}

TEST_F(SettingTest, FirstStartCopiesTheSeedBesideTheExecutable) {
    // The seed sits beside the program and no settings file exists, so Load copies it.
    Seed("[VIDEO]\nWNDNUM=3\n[LANGUAGE]\nFILE1=english\n");
    auto setting = Loaded();
    // The copy must match the seed byte for byte.
    EXPECT_EQ(ReadFileText(SettingsFile()), "[VIDEO]\nWNDNUM=3\n[LANGUAGE]\nFILE1=english\n");
    EXPECT_EQ(setting->GetWndNum(), 3);
    // A settings file that exists is never replaced by the seed.
    setting->SetWndNum(1);
    // The seed still says 3, so reading 1 after the reload shows the existing file was kept and
    // the seed not copied again.
    setting = Loaded();
    EXPECT_EQ(setting->GetWndNum(), 1);
}

// Loading alone writes no file. The first setter call creates it, holding the key it wrote.
TEST_F(SettingTest, WithoutAnySeedEveryKeyHasItsDefaultAndTheFirstWriteMakesTheFile) {
    auto setting = Loaded();
    EXPECT_FALSE(QFile::exists(Q(SettingsFile())));
    EXPECT_EQ(setting->GetWndNum(), 2);
    EXPECT_EQ(setting->GetFilmMode(), 1);
    ASSERT_TRUE(setting->SetFilmMode(2));
    EXPECT_EQ(RawValue(SettingsFile(), "VIDEO", "FILMMODE"), "2");
}

// The shipped seed selects English. The combo lists English first and Chinese second.
// GetLanguageFilePath takes a 1-based index and resolves it under the program's language folder.
TEST_F(SettingTest, TheShippedSeedGivesEnglish) {
    QFile::copy(Q(testsupport::BinDir() + "Player.ini"), Q(AppFolder() + "Player.ini"));
    auto setting = Loaded();
    EXPECT_TRUE(setting->IsEnglish());
    EXPECT_EQ(CLanguage::Instance()->GetFile(), Q(AppFolder() + "language/english"));
    EXPECT_EQ(CLanguage::Instance()->GetString(10005), QStringLiteral("Korvane"));
    QComboBox combo;
    setting->FillLanguageCombo(&combo);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("English"));
    EXPECT_EQ(combo.itemText(1), QStringLiteral("Chinese (简体中文)"));
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(setting->GetLanguageFilePath(2), Q(AppFolder() + "language/chinese"));
}

// FILE1 names a language file that does not exist, so loading opens the English file copied in
// SetUp instead.
TEST_F(SettingTest, ALanguageFileThatCannotBeOpenedGivesWayToEnglish) {
    Settings("[LANGUAGE]\nLANG=1\nFILE1=klingon\n");
    auto setting = Loaded();
    EXPECT_EQ(CLanguage::Instance()->GetFile(), Q(AppFolder() + "language/english"));
    EXPECT_EQ(CLanguage::Instance()->GetString(10001), QStringLiteral("OK"));
}

// An out-of-range window count becomes 2 in memory, but Load does not write the corrected value
// back.
TEST_F(SettingTest, WindowCountOutsideOneToThreeIsTwoInMemoryOnly) {
    Settings("[VIDEO]\nWNDNUM=7\n");
    auto setting = Loaded();
    EXPECT_EQ(setting->GetWndNum(), 2);
    EXPECT_EQ(RawValue(SettingsFile(), "VIDEO", "WNDNUM"), "7");
}

// An empty PATH or GPSPATH falls back to folders under the data home. GetOutputPath(false) only
// reports the folder; GetOutputPath(true) also creates it. The stored key stays empty either way.
TEST_F(SettingTest, EmptyOutputFoldersTakeTheDataFolderAndTheFileKeepsThemEmpty) {
    Settings("[CONFIG]\nPATH=\nGPSPATH=\n");
    auto setting = Loaded();
    EXPECT_EQ(setting->GetOutputPath(false), Q(DataFolder() + "Output/"));
    EXPECT_EQ(setting->GetGpsDataPath(false), Q(DataFolder() + "GPSDATA/"));
    EXPECT_FALSE(QDir(Q(DataFolder() + "Output")).exists());
    EXPECT_EQ(setting->GetOutputPath(true), Q(DataFolder() + "Output/"));
    EXPECT_TRUE(QDir(Q(DataFolder() + "Output")).exists());
    EXPECT_EQ(RawValue(SettingsFile(), "CONFIG", "PATH"), "");
}

// A folder cannot be made under a regular file, so the stored path cannot be created.
// GetOutputPath(true) then returns and creates the default, and leaves the stored key alone.
TEST_F(SettingTest, AnOutputFolderThatCannotBeMadeFallsBackToTheDefault) {
    WriteFileText(m_home.file("plain-file"), "x");
    Settings("[CONFIG]\nPATH=" + m_home.file("plain-file") + "/sub/\n");
    auto setting = Loaded();
    EXPECT_EQ(setting->GetOutputPath(true), Q(DataFolder() + "Output/"));
    EXPECT_TRUE(QDir(Q(DataFolder() + "Output")).exists());
    EXPECT_EQ(RawValue(SettingsFile(), "CONFIG", "PATH"), m_home.file("plain-file") + "/sub/");
}

// A line break or carriage return inside a value would split it across lines of the INI file, the
// tail reading as a separate key or section. Each setter must refuse such a value and leave both
// the file and memory unchanged.
TEST_F(SettingTest, AFolderNameWithALineBreakIsRefused) {
    Settings("[CONFIG]\nLAST_FOLDER=/old/\n");
    auto setting = Loaded();
    const std::string before = ReadFileText(SettingsFile());
    const QString bad = QStringLiteral("/media/evil\nMulti=1");
    EXPECT_FALSE(setting->SetLastFolder(bad));
    EXPECT_FALSE(setting->SetOutputPath(bad));
    EXPECT_FALSE(setting->SetGpsDataPath(QStringLiteral("/a\r[LANGUAGE]")));
    EXPECT_FALSE(setting->SaveMapCenter(QStringLiteral("1\n2"), QStringLiteral("3")));
    EXPECT_EQ(ReadFileText(SettingsFile()), before);
    EXPECT_EQ(setting->GetLastFolder(), QStringLiteral("/old/"));
    // The text after the line break would have set Multi=1; it must still read 0.
    EXPECT_EQ(setting->IsMultiInstance(), 0);
}

// SHIELD is a semicolon list. 0 and the non-numeric entry are dropped on load, leaving {2001,
// 2003}. WriteHiddenStatusItems writes the set in ascending order.
TEST_F(SettingTest, HiddenStatusItemsAreReadCleanedAndWrittenInOrder) {
    Settings("[STATUS]\nSHIELD=2001;0;x;2003\n");
    auto setting = Loaded();
    EXPECT_EQ(setting->GetHiddenStatusItems(), (std::set<int>{2001, 2003}));
    EXPECT_TRUE(setting->IsStatusItemHidden(2001));
    EXPECT_FALSE(setting->IsStatusItemHidden(2004));
    ASSERT_TRUE(setting->WriteHiddenStatusItems());
    EXPECT_EQ(RawValue(SettingsFile(), "STATUS", "SHIELD"), "2001;2003");

    // Both requests are ignored: 2002 can never be hidden, and 0 is not taken as an item.
    setting->HideStatusItem(2002);
    setting->HideStatusItem(0);
    EXPECT_FALSE(setting->IsStatusItemHidden(2002)) << "speed is never hidden";
    EXPECT_EQ(setting->GetHiddenStatusItems().count(0), 0u);

    for (int id : {2001, 2002, 2003})
        setting->ShowStatusItem(id);
    ASSERT_TRUE(setting->WriteHiddenStatusItems());
    // Once nothing is hidden, writing removes the SHIELD key rather than leaving it empty.
    EXPECT_EQ(RawValue(SettingsFile(), "STATUS", "SHIELD"), std::nullopt) << "deleted when empty";
}

// One command line and the start folder or file expected from it.
struct CommandLine {
    const char* name;
    std::vector<std::string> arguments;  // "@" stands for the test's home folder
    const char* startFolder;             // relative to the home folder; null: none
    // Relative to the home folder as well; null means no start file.
    const char* startFile;
};
// Test logs name the case rather than dump its bytes.
void PrintTo(const CommandLine& c, std::ostream* os) {
    *os << c.name;
}

class SettingCommandLines : public SettingTest, public testing::WithParamInterface<CommandLine> {};

TEST_P(SettingCommandLines, GiveTheStartPath) {
    const CommandLine& c = GetParam();
    // A real folder and a real file for the arguments to point at.
    QDir().mkpath(Q(m_home.file("rec/day")));
    WriteFileText(m_home.file("rec/CH01.avi"), "x");
    QStringList arguments;
    // Takes each argument by value so replacing the leading "@" leaves the table untouched:
    // "@rec/day" becomes the home path followed by rec/day.
    for (std::string a : c.arguments) {
        if (a.rfind("@", 0) == 0)
            a = m_home.path() + a.substr(1);
        arguments << Q(a);
    }
    const QString cwd = QDir::currentPath();
    // Makes rec the working folder so relative arguments like "day" and "./CH01.avi" resolve
    // there. The old folder is restored straight after loading so later code is unaffected.
    QDir::setCurrent(Q(m_home.file("rec")));
    auto setting = Loaded(arguments);
    QDir::setCurrent(cwd);
    EXPECT_EQ(setting->GetStartFolder(), c.startFolder ? Q(m_home.file(c.startFolder)) : QString());
    EXPECT_EQ(setting->GetStartFile(), c.startFile ? Q(m_home.file(c.startFile)) : QString());
}

// The first argument naming the program itself, in any case or as a bare name, gives no start
// path. A second argument naming an existing folder or file gives it. A missing path gives
// neither. Three arguments whose second is missing give nothing, although the third is a folder. A
// lone argument that is a folder is taken as the start folder.
INSTANTIATE_TEST_SUITE_P(
    Arguments, SettingCommandLines,
    testing::Values(
        CommandLine{"nothing", {}, nullptr, nullptr},
        CommandLine{"own_path", {"@app/korvane"}, nullptr, nullptr},
        CommandLine{"own_path_other_case", {"@APP/KORVANE"}, nullptr, nullptr},
        CommandLine{"own_bare_name", {"korvane"}, nullptr, nullptr},
        CommandLine{"folder", {"@app/korvane", "@rec/day"}, "rec/day", nullptr},
        CommandLine{"file", {"@app/korvane", "@rec/CH01.avi"}, nullptr, "rec/CH01.avi"},
        CommandLine{"relative_folder", {"korvane", "day"}, "rec/day", nullptr},
        CommandLine{"relative_file", {"korvane", "./CH01.avi"}, nullptr, "rec/CH01.avi"},
        CommandLine{"missing", {"korvane", "@rec/gone.avi"}, nullptr, nullptr},
        CommandLine{
            "only_the_second_counts", {"korvane", "@rec/gone", "@rec/day"}, nullptr, nullptr},
        CommandLine{"single_piece_that_is_a_folder", {"@rec/day"}, "rec/day", nullptr}),
    [](const testing::TestParamInfo<CommandLine>& info) { return std::string(info.param.name); });

// Only FILE values exactly equal to "english" count as English.
TEST_F(SettingTest, EnglishIsOnlyTheExactLowerCaseName) {
    Settings(
        "[LANGUAGE]\nLANG=2\nCOUNT=2\nFILE1=chinese\nFILE2=english\nNAME21=Chinese\nNAME22="
        "English\n");
    auto setting = Loaded();
    EXPECT_EQ(setting->GetLanguageFilePath(2), Q(AppFolder() + "language/english"));
    EXPECT_TRUE(setting->IsEnglish());
    QComboBox combo;
    setting->FillLanguageCombo(&combo);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Chinese"));
    EXPECT_EQ(combo.currentIndex(), 1);
    // SetLanguageIndex returns 0 when the index is already selected and writes nothing, and 1 when
    // it changes it.
    EXPECT_EQ(setting->SetLanguageIndex(2), 0) << "unchanged: nothing written";
    EXPECT_EQ(setting->SetLanguageIndex(1), 1);

    // Written behind the object without a reload. IsEnglish turning false shows it looks at the
    // file again when called.
    IniFile::WriteString(SettingsFile(), "LANGUAGE", "FILE2", "English");
    IniFile::WriteString(SettingsFile(), "LANGUAGE", "LANG", "2");
    EXPECT_FALSE(setting->IsEnglish());
}

// Without MapType.ini there is one map type with value 0, an empty caption, and seek graphs on.
// The file is then written without reloading, and the same object sees it, so map types are read
// when asked for.
TEST_F(SettingTest, MapTypesWithAndWithoutMapTypeIni) {
    auto setting = Loaded();
    EXPECT_EQ(setting->GetMapTypeCount(), 1);
    EXPECT_EQ(setting->GetMapTypeValue(0), 0);
    EXPECT_EQ(setting->GetMapTypeCaption(0, 0), QString());
    EXPECT_EQ(setting->IsSeekGraphs(), 1);

    WriteFileText(AppFolder() + "MapType.ini",
                  "[CONFIG]\nCOUNT=2\nSeekGraphs=0\n[MAP_0]\nVALUE=0\nCaption_0=Streets\n"
                  "[MAP_1]\nVALUE=3\nCaption_0=Satellite\nCaption_1=" +
                      std::string(300, 'c') + "\n");
    EXPECT_EQ(setting->GetMapTypeCount(), 2);
    EXPECT_EQ(setting->IsSeekGraphs(), 0);
    EXPECT_EQ(setting->GetMapTypeValue(1), 3);
    EXPECT_EQ(setting->GetMapTypeCaption(1, 0), QStringLiteral("Satellite"));
    // A 300-character caption comes back cut to 259 characters.
    EXPECT_EQ(setting->GetMapTypeCaption(1, 1).size(), 259);

    // The shipped file: one type, value 0, with an English caption.
    IniFile shipped(testsupport::BinDir() + "MapType.ini");
    EXPECT_EQ(shipped.GetInt("CONFIG", "COUNT", 0), 1);
    EXPECT_EQ(shipped.GetInt("MAP_0", "VALUE", -1), 0);
    EXPECT_FALSE(shipped.GetString("MAP_0", "Caption_0", "").empty());
}

// The lists the settings files hold (the languages, the map types) name every entry in every
// language the shipped settings offer: none shows a blank entry.
TEST_F(SettingTest, TheShippedListsNameEveryEntryInEveryLanguage) {
    // Copies both shipped files beside the program so the load sees what a fresh install would.
    QFile::copy(Q(testsupport::BinDir() + "Player.ini"), Q(AppFolder() + "Player.ini"));
    QFile::copy(Q(testsupport::BinDir() + "MapType.ini"), Q(AppFolder() + "MapType.ini"));
    auto setting = Loaded();
    IniFile seed(testsupport::BinDir() + "Player.ini");
    const int languages = seed.GetInt("LANGUAGE", "COUNT", 0);
    ASSERT_GE(languages, 2);
    ASSERT_GE(setting->GetMapTypeCount(), 1);
    // Switches to each language in turn. The combo must list all COUNT languages, and every NAME
    // key for them must be filled. Each map type's caption in the column for language minus one
    // must not be blank.
    for (int language = 1; language <= languages; ++language) {
        SCOPED_TRACE(language);
        setting->SetLanguageIndex(language);
        QComboBox combo;
        setting->FillLanguageCombo(&combo);
        ASSERT_EQ(combo.count(), languages);
        for (int n = 1; n <= languages; ++n) {
            // Key NAME followed by the language and the entry number: language 1, entry 2 reads
            // NAME12.
            const std::string key = "NAME" + std::to_string(language) + std::to_string(n);
            EXPECT_FALSE(seed.GetString("LANGUAGE", key, "").empty()) << key;
        }
        for (int n = 0; n < setting->GetMapTypeCount(); ++n)
            EXPECT_FALSE(setting->GetMapTypeCaption(n, language - 1).trimmed().isEmpty()) << n;
    }
    // Caption column 1 of the first map type holds the Chinese caption.
    EXPECT_EQ(setting->GetMapTypeCaption(0, 1), QStringLiteral("地图"));
}

TEST_F(SettingTest, RestartAndOlderPlayerFlagsStartClear) {
    auto setting = Loaded();
    EXPECT_FALSE(setting->IsRestartRequested());
    EXPECT_FALSE(setting->IsClosingForOldPlayer());
    setting->SetRestartRequested(true);
    EXPECT_TRUE(setting->IsRestartRequested());
}

// ---- the saved recording password (authz.dat) ----

namespace {

// A 40-byte record padded with zeros. Text of 40 or more bytes is cut to 40 and gets no
// terminator.
std::vector<uint8_t> Entry(const std::string& text) {
    std::vector<uint8_t> e(40, 0);
    std::memcpy(e.data(), text.data(), std::min<size_t>(text.size(), 40));
    return e;
}

// The same, filling a PasswordEntry; value-initialising it leaves every byte past the text at
// zero.
PasswordEntry MakeEntry(const std::string& text) {
    PasswordEntry entry{};
    std::memcpy(entry.password, text.data(), std::min<size_t>(text.size(), 40));
    return entry;
}

// A 16-byte header: magic in bytes 0 to 3 and length in bytes 8 to 11, both least significant byte
// first, all other bytes zero. Magic 0x99776655 gives 55 66 77 99.
std::vector<uint8_t> Header(uint32_t magic, uint32_t length) {
    std::vector<uint8_t> h(16, 0);
    for (int i = 0; i < 4; ++i) {
        h[i] = static_cast<uint8_t>(magic >> (8 * i));
        h[8 + i] = static_cast<uint8_t>(length >> (8 * i));
    }
    return h;
}

// Default scrambling key, used when the settings give no [PASSWORD] KEY. Byte i of the password is
// stored plus byte i of the key.
const std::string kKey = "Korvane:recording-password/obscured-2024";

}  // namespace

class PasswordFileTest : public SettingTest {
protected:
    // The password file sits in the folder above the player's settings folder.
    std::string AuthzFile() const { return m_home.path() + "config/korvane/authz.dat"; }
    void WriteAuthz(std::vector<uint8_t> bytes) const {
        QDir().mkpath(Q(m_home.path() + "config/korvane"));
        testsupport::WriteFileBytes(AuthzFile(), bytes);
    }
    // Cut shortens or pads a byte vector to the given size, and Join appends one to another. Both
    // are used to build damaged or combined files.
    static std::vector<uint8_t> Cut(std::vector<uint8_t> a, size_t size) {
        a.resize(size);
        return a;
    }
    static std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

// The file is a 16-byte header plus one 40-byte entry, 56 bytes in all. The header length is the
// password's length up to its terminator (6 for "secret"). Only those bytes are scrambled; the
// terminator and later bytes such as the 'T' at 20 are stored as they are. The file's mode is
// 0600.
TEST_F(PasswordFileTest, AddedPasswordIsWrittenScrambledInTheFileLayout) {
    auto setting = Loaded();
    EXPECT_FALSE(setting->HasSavedPassword());
    EXPECT_EQ(setting->GetSavedPasswordCount(), 0);
    EXPECT_EQ(setting->GetSavedPasswords(), nullptr);
    PasswordEntry entry = MakeEntry("secret");
    entry.password[20] = 'T';  // bytes after the terminator are carried along
    ASSERT_TRUE(setting->AddPassword(entry, 0));

    const auto bytes = testsupport::ReadFileBytes(AuthzFile());
    ASSERT_EQ(bytes.size(), 56u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16), Header(0x99776655u, 6));
    // Confirms the byte order: the low byte 0x55 comes first.
    EXPECT_EQ(bytes[0], 0x55);
    EXPECT_EQ(bytes[3], 0x99);
    const std::string text = "secret";
    for (size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(bytes[16 + i], static_cast<uint8_t>(text[i] + kKey[i])) << i;
    EXPECT_EQ(bytes[16 + 6], 0);
    EXPECT_EQ(bytes[16 + 20], 'T');
    struct stat st {};
    ASSERT_EQ(stat(AuthzFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Reloading unscrambles the entry back to the plain text, the bytes after the terminator
    // included.
    setting = Loaded();
    ASSERT_EQ(setting->GetSavedPasswordCount(), 1);
    EXPECT_STREQ(setting->GetSavedPasswords()[0].password, "secret");
    EXPECT_EQ(setting->GetSavedPasswords()[0].password[20], 'T');
}

TEST_F(PasswordFileTest, TwoAddsKeepTheSecondAndClearingLeavesTheHeader) {
    auto setting = Loaded();
    ASSERT_TRUE(setting->AddPassword(MakeEntry("first-one"), 0));
    // Adding again with index 1 still leaves one entry: the file holds only the latest password.
    ASSERT_TRUE(setting->AddPassword(MakeEntry("two"), 1));
    ASSERT_EQ(setting->GetSavedPasswordCount(), 1);
    EXPECT_STREQ(setting->GetSavedPasswords()[0].password, "two");
    setting = Loaded();
    ASSERT_EQ(setting->GetSavedPasswordCount(), 1);
    EXPECT_STREQ(setting->GetSavedPasswords()[0].password, "two");

    ASSERT_TRUE(setting->ClearSavedPasswords());
    EXPECT_FALSE(setting->HasSavedPassword());
    EXPECT_EQ(setting->GetSavedPasswordCount(), 0);
    // Clearing leaves only a header with length 0, not an empty or deleted file.
    EXPECT_EQ(testsupport::ReadFileBytes(AuthzFile()), Header(0x99776655u, 0));
    setting = Loaded();
    EXPECT_FALSE(setting->HasSavedPassword());
}

// Each case writes a crafted file and loads it. Length 0 means the entry is stored unscrambled. A
// foreign magic, a missing or short entry, a short header, or a length of 40 or more gives no
// password. An unterminated entry has its last byte forced to zero, leaving 39 characters.
TEST_F(PasswordFileTest, ReadingTakesOnlyWhatTheLayoutAllows) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool saved;
        std::string text;
    };
    // Scrambles "abc" the way the program does for a length of 3.
    std::vector<uint8_t> scrambled = Entry("abc");
    for (int i = 0; i < 3; ++i)
        scrambled[i] = static_cast<uint8_t>(scrambled[i] + kKey[i]);
    std::vector<uint8_t> full(40, 'z');  // no terminator at all
    const std::vector<Case> cases = {
        {"length_zero_with_an_entry", Join(Header(0x99776655u, 0), Entry("plain")), true, "plain"},
        {"scrambled", Join(Header(0x99776655u, 3), scrambled), true, "abc"},
        {"foreign_magic", Join(Header(0x11223344u, 3), scrambled), false, ""},
        {"header_only", Header(0x99776655u, 0), false, ""},
        {"short_entry", Cut(Join(Header(0x99776655u, 3), scrambled), 40), false, ""},
        {"short_header", std::vector<uint8_t>{0x55, 0x66, 0x77, 0x99}, false, ""},
        {"length_40", Join(Header(0x99776655u, 40), full), false, ""},
        {"length_huge", Join(Header(0x99776655u, 0xFFFFFFFFu), full), false, ""},
        {"unterminated_entry_length_zero", Join(Header(0x99776655u, 0), full), true,
         std::string(39, 'z')},
    };
    for (const Case& c : cases) {
        WriteAuthz(c.bytes);
        auto setting = Loaded();
        EXPECT_EQ(setting->HasSavedPassword(), c.saved) << c.name;
        EXPECT_EQ(setting->GetSavedPasswordCount(), c.saved ? 1 : 0) << c.name;
        // Checks the pointer before indexing, so a wrong count fails the case instead of crashing
        // it.
        if (c.saved && setting->GetSavedPasswords()) {
            EXPECT_EQ(std::string(setting->GetSavedPasswords()[0].password), c.text) << c.name;
            EXPECT_EQ(setting->GetSavedPasswords()[0].password[39], '\0') << c.name;
        }
    }
}

// A password filling all 40 bytes leaves no room for a terminator. It is refused, and the stored
// entry is kept. 39 characters plus the terminator is the longest accepted.
TEST_F(PasswordFileTest, AFortyBytePasswordIsRefused) {
    auto setting = Loaded();
    ASSERT_TRUE(setting->AddPassword(MakeEntry("kept"), 0));
    PasswordEntry full;
    std::memset(full.password, 'p', sizeof full.password);
    EXPECT_FALSE(setting->AddPassword(full, 0));
    EXPECT_STREQ(setting->GetSavedPasswords()[0].password, "kept");
    PasswordEntry longest = MakeEntry(std::string(39, 'q'));
    ASSERT_TRUE(setting->AddPassword(longest, 0));
    setting = Loaded();
    EXPECT_EQ(std::string(setting->GetSavedPasswords()[0].password), std::string(39, 'q'));
}

// A key from the settings replaces the default and repeats when shorter than the password: a, b, c
// pair with x, y, x.
TEST_F(PasswordFileTest, TheKeyIsASetting) {
    Settings("[PASSWORD]\nKEY=xy\n");
    auto setting = Loaded();
    ASSERT_TRUE(setting->AddPassword(MakeEntry("abc"), 0));
    const auto bytes = testsupport::ReadFileBytes(AuthzFile());
    ASSERT_EQ(bytes.size(), 56u);
    EXPECT_EQ(bytes[16], static_cast<uint8_t>('a' + 'x'));
    EXPECT_EQ(bytes[17], static_cast<uint8_t>('b' + 'y'));
    EXPECT_EQ(bytes[18], static_cast<uint8_t>('c' + 'x')) << "a short key repeats";
}

TEST_F(PasswordFileTest, AFailedWriteIsReportedAndMemoryStillChanges) {
    auto setting = Loaded();
    ASSERT_TRUE(setting->AddPassword(MakeEntry("old"), 0));
    // Something that is no file stands where the file goes: nothing can be written there.
    QFile::remove(Q(AuthzFile()));
    QDir().mkpath(Q(AuthzFile()));
    // The write fails and AddPassword returns false, yet the in-memory entry is already "new".
    // ClearSavedPasswords likewise fails but empties memory.
    EXPECT_FALSE(setting->AddPassword(MakeEntry("new"), 0));
    EXPECT_TRUE(QFileInfo(Q(AuthzFile())).isDir()) << "left as it was";
    EXPECT_STREQ(setting->GetSavedPasswords()[0].password, "new");
    EXPECT_FALSE(setting->ClearSavedPasswords());
    EXPECT_EQ(setting->GetSavedPasswordCount(), 0);
}

// A password file created earlier with mode 0644 is set to 0600 when the program writes it.
TEST_F(PasswordFileTest, AnExistingFileIsNarrowedToTheOwner) {
    WriteAuthz(Header(0x99776655u, 0));
    ASSERT_EQ(chmod(AuthzFile().c_str(), 0644), 0);
    auto setting = Loaded();
    ASSERT_TRUE(setting->AddPassword(MakeEntry("x"), 0));
    struct stat st {};
    ASSERT_EQ(stat(AuthzFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
