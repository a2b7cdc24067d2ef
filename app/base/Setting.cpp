/*
 * Keeps the player's settings in one shared object. It finds the read-only files from where the
 * executable lies, reads and writes keys of a per-user INI file, keeps the often-used values in
 * members, and stores a scrambled saved password in a small binary file. Load must run once at
 * start-up. It fixes the settings path, seeds that file, loads the language, fills the members,
 * takes the command line, may run the association check, then reads the password file and the
 * hidden status items. Most setters write the INI key and set the matching member. MapType.ini is
 * read from the application folder, not from the per-user file.
 */
#include "Setting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "AVPlay.h"
#include "FileAssociation.h"
#include "FileUtil.h"
#include "IniFile.h"
#include "Language.h"
#include "LogWriter.h"
#include "PathUtil.h"
#include "PrivateFile.h"
#include "TextConvert.h"

namespace {

// Created on the first Instance call and destroyed by Release; after Release the next Instance
// builds a fresh object.
CSetting* g_instance = nullptr;

// Scramble key of authz.dat when [PASSWORD] KEY is not set.
constexpr char kDefaultPasswordKey[] = "Korvane:recording-password/obscured-2024";
static_assert(sizeof(kDefaultPasswordKey) == 41, "the key is 40 characters");

// The first four bytes of authz.dat, little-endian; a file that does not start with it is ignored
// by ReadPasswordFile.
constexpr uint32_t kPasswordMagic = 0x99776655u;
// Header layout: magic at offset 0, password length at offset 8; every other header byte is
// written as zero.
constexpr int kPasswordHeaderSize = 16;
// Size of one stored password and of the repeated scramble key; the stored text is at most one
// byte shorter, for its terminator.
constexpr int kPasswordEntrySize = 40;

// Settings strings go to the INI and file helpers as UTF-8 bytes, and FromLocal reads them back
// the same way, so non-ASCII values round-trip.
std::string Local(const QString& text) {
    return text.toStdString();
}

QString FromLocal(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A value holding a line break is refused by the writers, so the write never reaches the INI file.
bool HasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// An empty folder stays empty rather than becoming "/", so "" + "Player.ini" stays a relative name
// instead of a root path.
QString WithSlash(QString folder) {
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Little-endian store, so the file layout does not depend on the host's byte order: 0x01020304
// becomes bytes 04 03 02 01.
void PutU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// The top byte is widened before the shift so that a byte of 0x80 or more does not shift into the
// sign bit of an int.
uint32_t GetU32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// One row per OSD item in the order used as m_osd indexes; columns are the keys of shown, left,
// top and position.
const char* const kOsdKeys[4][4] = {
    {"IOALARM", "OSDLEFT", "OSDTOP", "OSDPOS"},
    {"ACC", "ACCOSDLEFT", "ACCOSDTOP", "ACCOSDPOS"},
    {"DRIVER", "DRIVEROSDLEFT", "DRIVEROSDTOP", "DRIVEROSDPOS"},
    {"LICENSENUM", "LICENSENUMOSDLEFT", "LICENSENUMOSDTOP", "LICENSENUMOSDPOS"},
};
// Defaults in the same row and column order as kOsdKeys; for example the ACC item starts hidden at
// left 10, top 50.
const int kOsdDefaults[4][4] = {{1, 10, 10, 0}, {0, 10, 50, 0}, {0, 10, 30, 0}, {0, 10, 70, 0}};

}  // namespace

CSetting* CSetting::Instance() {
    if (!g_instance)
        g_instance = new CSetting;
    return g_instance;
}

void CSetting::Release() {
    delete g_instance;
    g_instance = nullptr;
}

CSetting::CSetting() {
    // Reading the /proc/self/exe link gives the running executable's real path, wherever it was
    // started from.
    SetExecutablePath(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
}

CSetting::~CSetting() = default;

void CSetting::SetExecutablePath(const QString& exePath) {
    m_exePath = QFileInfo(exePath).absoluteFilePath();
    const QString exeFolder = WithSlash(QFileInfo(m_exePath).absolutePath());
    // The read-only files lie beside the executable in the build tree and under
    // ../share/korvane/ when installed.
    const QString shared =
        WithSlash(QFileInfo(exeFolder + QStringLiteral("../share/korvane")).absoluteFilePath());
    // A language folder or Player.ini beside the executable means a build tree; only when neither
    // exists and ../share/korvane is a folder is the shared folder used. Example: /usr/bin/player
    // with no such files and an existing /usr/share/korvane/ gives that folder.
    const bool beside = QFileInfo::exists(exeFolder + QStringLiteral("language")) ||
                        QFileInfo::exists(exeFolder + QStringLiteral("Player.ini"));
    m_appFolder = (!beside && QFileInfo(shared).isDir()) ? shared : exeFolder;
}

QString CSetting::GetSettingsFilePath() const {
    // Each call makes sure the per-user config folder exists, so a later write does not fail for a
    // missing folder.
    const std::string folder = XdgConfigFolder() + "player/";
    CreateFolderPath(folder);
    return FromLocal(folder + "Player.ini");
}

QString CSetting::GetMapTypeIniPath() const {
    return m_appFolder + QStringLiteral("MapType.ini");
}

QString CSetting::GetPasswordFilePath() const {
    return FromLocal(XdgConfigFolder() + "authz.dat");
}

// ---- file access -------------------------------------------------------------------------

int CSetting::ReadInt(const char* section, const char* key, int defaultValue) const {
    // Before Load sets m_settingsPath, each access works out the path again (creating its folder);
    // afterwards the stored path is used.
    const QString path = m_settingsPath.isEmpty() ? GetSettingsFilePath() : m_settingsPath;
    return IniFile::ReadInt(Local(path), section, key, defaultValue);
}

QString CSetting::ReadString(const char* section, const char* key,
                             const QString& defaultValue) const {
    const QString path = m_settingsPath.isEmpty() ? GetSettingsFilePath() : m_settingsPath;
    return FromLocal(IniFile::ReadString(Local(path), section, key, Local(defaultValue)));
}

bool CSetting::WriteInt(const char* section, const char* key, int value) {
    const QString path = m_settingsPath.isEmpty() ? GetSettingsFilePath() : m_settingsPath;
    return IniFile::WriteString(Local(path), section, key, std::to_string(value));
}

bool CSetting::WriteString(const char* section, const char* key, const QString& value) {
    if (HasLineBreak(value)) {
        // The key keeps its old value and false is returned, the same as a failed write.
        KLOG(2, "settings: [%s] %s not written, the value holds a line break", section, key);
        return false;
    }
    const QString path = m_settingsPath.isEmpty() ? GetSettingsFilePath() : m_settingsPath;
    return IniFile::WriteString(Local(path), section, key, Local(value));
}

// ---- start-up ----------------------------------------------------------------------------

void CSetting::Load(const QStringList& arguments) {
    // 2: the settings file, seeded from the copy beside the executable.
    m_settingsPath = GetSettingsFilePath();
    const QString seed = m_appFolder + QStringLiteral("Player.ini");
    // The copy is made only when no per-user file exists yet, so a user's settings are never
    // overwritten; a failed copy is logged, and Load goes on with the defaults below.
    if (!QFileInfo::exists(m_settingsPath) && QFileInfo(seed).isFile()) {
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(Local(seed), &bytes) ||
            !WriteWholeFile(Local(m_settingsPath), bytes.data(), bytes.size()))
            KLOG(2, "settings: %s could not be copied to %s", Local(seed).c_str(),
                 Local(m_settingsPath).c_str());
    }

    // 3: the language file; one that cannot be opened gives way to the English file, as
    // without any file every caption would be empty.
    QString language;
    SelectLanguageFile(&language);
    CLanguage* table = CLanguage::Instance();
    // The English file is tried only when SetFile fails and the table did not end up on the
    // requested file.
    if (!table->SetFile(language) && table->GetFile() != language) {
        const QString english = m_appFolder + QStringLiteral("language/english");
        KLOG(2, "settings: language file %s cannot be opened, %s is used", Local(language).c_str(),
             Local(english).c_str());
        table->SetFile(english);
    }

    // 4 to 8: the members.
    m_mapType = ReadInt("MAP", "TYPE", 0);
    m_fixGps = ReadInt("MAP", "FIXGPS", 0);
    m_mapInterval = ReadInt("MAP", "CARTIMEOUT", 2000);
    m_trackGps = ReadInt("MAP", "TRACKGPS", 0);
    m_rgb16 = ReadInt("VIDEO", "RGB16", 0);
    // The player library gets the value read just above; this is why it is applied right after
    // reading, before anything plays.
    ApplyDDrawParam();
    m_watermark = ReadInt("VIDEO", "WATERMARK", 0);
    ApplyVideoParam();
    for (int i = 0; i < 4; ++i) {
        m_osd[i].shown = ReadInt("VIDEO", kOsdKeys[i][0], kOsdDefaults[i][0]);
        m_osd[i].left = ReadInt("VIDEO", kOsdKeys[i][1], kOsdDefaults[i][1]);
        m_osd[i].top = ReadInt("VIDEO", kOsdKeys[i][2], kOsdDefaults[i][2]);
        m_osd[i].position = ReadInt("VIDEO", kOsdKeys[i][3], kOsdDefaults[i][3]);
    }
    m_filmMode = ReadInt("VIDEO", "FILMMODE", 1);
    m_wndNum = ReadInt("VIDEO", "WNDNUM", 2);
    // A stored count outside 1 to 3 falls back to 2; for example 5 or 0 gives 2.
    if (m_wndNum < 1 || m_wndNum > 3)
        m_wndNum = 2;
    m_autoCheck = ReadInt("SYSTEM", "AUTOCHK", 1);
    m_recorderCharset =
        ReadString("SYSTEM", "RECORDERCHARSET", QStringLiteral("GB18030")).toLatin1();
    // A key present with an empty value would leave no charset, so GB18030 is set again.
    if (m_recorderCharset.isEmpty())
        m_recorderCharset = "GB18030";
    const QString data = FromLocal(XdgDataFolder());
    m_outputPath = ReadString("CONFIG", "PATH", QString());
    // An empty PATH key gives the output folder under the user data folder; the folder itself is
    // made only when GetOutputPath is asked to create it.
    if (m_outputPath.isEmpty())
        m_outputPath = data + QStringLiteral("Output/");
    m_gpsDataPath = ReadString("CONFIG", "GPSPATH", QString());
    if (m_gpsDataPath.isEmpty())
        m_gpsDataPath = data + QStringLiteral("GPSDATA/");
    m_lastFolder = ReadString("CONFIG", "LAST_FOLDER", QString());

    // 9: the path to open, from the command line.
    TakeCommandLine(arguments);

    // 10: the association check, when nothing is to be opened.
    if (m_startupCheck && m_startFolder.isEmpty() && m_startFile.isEmpty() && m_autoCheck != 0)
        m_startupCheck();

    // 11, 12.
    ReadPasswordFile();
    LoadHiddenStatusItems();
}

void CSetting::TakeCommandLine(const QStringList& arguments) {
    m_startFolder.clear();
    m_startFile.clear();
    // Three ways to tell that an argument is the program itself: the same absolute path (any
    // case), the same canonical path after links are resolved, or a bare name equal to the
    // executable's file name.
    auto namesExecutable = [this](const QString& piece) {
        const QString absolute = QFileInfo(piece).absoluteFilePath();
        if (absolute.compare(m_exePath, Qt::CaseInsensitive) == 0)
            return true;
        const QString real = QFileInfo(absolute).canonicalFilePath();
        if (!real.isEmpty() && real == QFileInfo(m_exePath).canonicalFilePath())
            return true;
        // A bare name is how a program found through PATH sees itself.
        return !piece.contains(QLatin1Char('/')) &&
               piece.compare(QFileInfo(m_exePath).fileName(), Qt::CaseInsensitive) == 0;
    };
    QString candidate;
    // A single argument is taken as the path to open unless it names the executable; with two or
    // more, the second is taken and the rest are ignored. Example: ["player", "/v/a.avi"] opens
    // /v/a.avi.
    if (arguments.size() == 1) {
        if (!namesExecutable(arguments.at(0)))
            candidate = arguments.at(0);
    } else if (arguments.size() >= 2) {
        candidate = arguments.at(1);
    }
    if (candidate.isEmpty())
        return;
    // Only an existing path is kept: a folder goes to m_startFolder, anything else that exists to
    // m_startFile, and a missing path to neither.
    const QFileInfo info(QFileInfo(candidate).absoluteFilePath());
    if (info.isDir())
        m_startFolder = info.absoluteFilePath();
    else if (info.exists())
        m_startFile = info.absoluteFilePath();
}

// ---- map ---------------------------------------------------------------------------------

bool CSetting::SetMapParam(int type, int trackGps, int fixGps) {
    bool ok = WriteInt("MAP", "TYPE", type);
    // The write is called before "&& ok", so every key is written even after a failed one, and the
    // members are set whatever the result.
    ok = WriteInt("MAP", "FIXGPS", fixGps) && ok;
    ok = WriteInt("MAP", "TRACKGPS", trackGps) && ok;
    m_mapType = type;
    m_fixGps = fixGps;
    m_trackGps = trackGps;
    return ok;
}

void CSetting::GetMapParam(int* type, QString* page, QString* longitude, QString* latitude,
                           int* zoom) const {
    if (type)
        *type = m_mapType;
    if (page) {
        *page = ReadString("MAP", "ADDR", QString());
        // ADDR is used only when it names an existing file; otherwise map type 0 gets the bundled
        // web page, and any other type gets the application folder alone.
        if (page->isEmpty() || !QFileInfo(*page).isFile())
            *page = m_appFolder + (m_mapType == 0 ? QStringLiteral("Map/web/map.html") : QString());
    }
    if (longitude)
        *longitude = ReadString("MAP", "LONGITUDE", QStringLiteral("113.93428055555556"));
    if (latitude)
        *latitude = ReadString("MAP", "LATITUDE", QStringLiteral("22.553338888888891"));
    if (zoom)
        *zoom = ReadInt("MAP", "ZOOM", 16);
}

bool CSetting::SaveMapCenter(const QString& longitude, const QString& latitude) {
    if (HasLineBreak(longitude) || HasLineBreak(latitude)) {
        KLOG(2, "settings: map centre not written, a value holds a line break");
        return false;
    }
    bool ok = WriteString("MAP", "LONGITUDE", longitude);
    // Both keys are written even when the longitude write fails; the result is true only if both
    // writes succeeded.
    return WriteString("MAP", "LATITUDE", latitude) && ok;
}

bool CSetting::SaveMapCenter(double longitude, double latitude) {
    // QString::number never uses the locale's decimal separator.
    return SaveMapCenter(QString::number(longitude, 'f', 7), QString::number(latitude, 'f', 7));
}

// ---- video -------------------------------------------------------------------------------

bool CSetting::SetWatermark(int on) {
    bool ok = WriteInt("VIDEO", "WATERMARK", on);
    // The member and the player library take the new value even when the write fails.
    m_watermark = on;
    ApplyVideoParam();
    return ok;
}

const CSetting::OsdItem& CSetting::GetOsdItem(int index) const {
    // An index outside 0 to 3 returns item 0; for example 7 gives the IOALARM item.
    return m_osd[index >= 0 && index < 4 ? index : 0];
}

bool CSetting::SetOsdShown(int index, const char* key, int shown) {
    // The member changes before the write, so it holds the new value even when false is returned.
    m_osd[index].shown = shown;
    return WriteInt("VIDEO", key, shown);
}

bool CSetting::SetOsdPos(int index, const char* leftKey, const char* topKey, const char* posKey,
                         int left, int top, int position) {
    bool ok = WriteInt("VIDEO", leftKey, left);
    ok = WriteInt("VIDEO", topKey, top) && ok;
    ok = WriteInt("VIDEO", posKey, position) && ok;
    m_osd[index].left = left;
    m_osd[index].top = top;
    m_osd[index].position = position;
    return ok;
}

bool CSetting::SetIoAlarmOsd(int shown) {
    return SetOsdShown(kOsdIoAlarm, "IOALARM", shown);
}
bool CSetting::SetAccOsd(int shown) {
    return SetOsdShown(kOsdAcc, "ACC", shown);
}
bool CSetting::SetDriverOsd(int shown) {
    return SetOsdShown(kOsdDriver, "DRIVER", shown);
}
bool CSetting::SetLicenseNumOsd(int shown) {
    return SetOsdShown(kOsdLicenseNum, "LICENSENUM", shown);
}

bool CSetting::SetIoAlarmOsdPos(int left, int top, int position) {
    return SetOsdPos(kOsdIoAlarm, "OSDLEFT", "OSDTOP", "OSDPOS", left, top, position);
}
bool CSetting::SetAccOsdPos(int left, int top, int position) {
    return SetOsdPos(kOsdAcc, "ACCOSDLEFT", "ACCOSDTOP", "ACCOSDPOS", left, top, position);
}
bool CSetting::SetDriverOsdPos(int left, int top, int position) {
    return SetOsdPos(kOsdDriver, "DRIVEROSDLEFT", "DRIVEROSDTOP", "DRIVEROSDPOS", left, top,
                     position);
}
bool CSetting::SetLicenseNumOsdPos(int left, int top, int position) {
    return SetOsdPos(kOsdLicenseNum, "LICENSENUMOSDLEFT", "LICENSENUMOSDTOP", "LICENSENUMOSDPOS",
                     left, top, position);
}

bool CSetting::SetFilmMode(int mode) {
    m_filmMode = mode;
    return WriteInt("VIDEO", "FILMMODE", mode);
}

bool CSetting::SetWndNum(int count) {
    m_wndNum = count;
    return WriteInt("VIDEO", "WNDNUM", count);
}

int CSetting::IsShowMap() const {
    return ReadInt("VIDEO", "ShowMap", 1);
}
bool CSetting::SetShowMap(int on) {
    return WriteInt("VIDEO", "ShowMap", on);
}
int CSetting::IsShowCurve() const {
    return ReadInt("VIDEO", "ShowCurve", 1);
}
bool CSetting::SetShowCurve(int on) {
    return WriteInt("VIDEO", "ShowCurve", on);
}
int CSetting::IsShowBar() const {
    return ReadInt("VIDEO", "ShowBar", 1);
}
bool CSetting::SetShowBar(int on) {
    return WriteInt("VIDEO", "ShowBar", on);
}
int CSetting::IsShowAlarmType() const {
    return ReadInt("VIDEO", "ShowAlarmType", 1);
}
int CSetting::IsLoopPlay() const {
    return ReadInt("VIDEO", "LOOP", 1);
}
bool CSetting::SetLoopPlay(int on) {
    return WriteInt("VIDEO", "LOOP", on);
}
int CSetting::GetMinPlayRate() const {
    return ReadInt("VIDEO", "MINPLAYRATE", 0);
}
bool CSetting::SetMinPlayRate(int rate) {
    return WriteInt("VIDEO", "MINPLAYRATE", rate);
}
int CSetting::IsShowTimeChannel() const {
    return ReadInt("VIDEO", "ShowTimeChannel", 1);
}
int CSetting::IsShowParamSetting() const {
    return ReadInt("VIDEO", "IsShowParamSetting", 1);
}
int CSetting::IsShowMenuParamSetting() const {
    return ReadInt("VIDEO", "IsShowMenuParamSetting", 1);
}

void CSetting::ApplyDDrawParam() const {
    AVPLAY_SetDDrawParam(m_rgb16);
}

void CSetting::ApplyVideoParam() const {
    AVPLAY_SetVideoParam(m_watermark);
}

// ---- folders -----------------------------------------------------------------------------

QString CSetting::EnsureFolder(QString* member, const QString& fallback, bool create) {
    // Only with create: a folder that still does not exist after CreateFolderPath is replaced in
    // memory by the fallback. That replacement is not written to the INI, and the fallback's own
    // creation is not checked.
    if (create && !FolderExists(Local(*member))) {
        CreateFolderPath(Local(*member));
        if (!FolderExists(Local(*member))) {
            KLOG(2, "settings: folder %s cannot be made, %s is used", Local(*member).c_str(),
                 Local(fallback).c_str());
            *member = fallback;
            CreateFolderPath(Local(fallback));
        }
    }
    return *member;
}

QString CSetting::GetOutputPath(bool create) {
    return EnsureFolder(&m_outputPath, FromLocal(XdgDataFolder() + "Output/"), create);
}

QString CSetting::GetGpsDataPath(bool create) {
    return EnsureFolder(&m_gpsDataPath, FromLocal(XdgDataFolder() + "GPSDATA/"), create);
}

bool CSetting::SetOutputPath(const QString& folder) {
    if (!WriteString("CONFIG", "PATH", folder))
        return false;
    // The member changes only after the key was written; a null folder is kept as an empty,
    // non-null string.
    m_outputPath = folder.isNull() ? QString(QLatin1String("")) : folder;
    return true;
}

bool CSetting::SetGpsDataPath(const QString& folder) {
    if (!WriteString("CONFIG", "GPSPATH", folder))
        return false;
    m_gpsDataPath = folder.isNull() ? QString(QLatin1String("")) : folder;
    return true;
}

bool CSetting::SetLastFolder(const QString& folder) {
    if (!WriteString("CONFIG", "LAST_FOLDER", folder))
        return false;
    m_lastFolder = folder.isNull() ? QString(QLatin1String("")) : folder;
    return true;
}

int CSetting::IsMultiInstance() const {
    // Any non-zero value reads as 1, so a stored 5 gives 1.
    return ReadInt("CONFIG", "Multi", 0) != 0 ? 1 : 0;
}
bool CSetting::SetMultiInstance(int on) {
    return WriteInt("CONFIG", "Multi", on);
}
int CSetting::IsShowDisk() const {
    return ReadInt("CONFIG", "ShowDisk", 1) != 0 ? 1 : 0;
}

// ---- language ----------------------------------------------------------------------------

int CSetting::GetLanguageIndex() const {
    return ReadInt("LANGUAGE", "LANG", 1);
}

int CSetting::SetLanguageIndex(int language) {
    // 0 is returned both when the index is unchanged and when the write fails; 1 only when a new
    // index was written.
    if (language == GetLanguageIndex())
        return 0;
    return WriteInt("LANGUAGE", "LANG", language) ? 1 : 0;
}

QString CSetting::GetLanguageFilePath(int language) const {
    const std::string key = "FILE" + std::to_string(language);
    // Language n is named by key FILEn; for example FILE2 = english gives <app
    // folder>language/english, and a missing key gives the chinese file.
    return m_appFolder + QStringLiteral("language/") +
           ReadString("LANGUAGE", key.c_str(), QStringLiteral("chinese"));
}

QString CSetting::GetLanguageName() const {
    const std::string key = "FILE" + std::to_string(GetLanguageIndex());
    return ReadString("LANGUAGE", key.c_str(), QStringLiteral("chinese"));
}

bool CSetting::IsEnglish() const {
    return GetLanguageName() == QLatin1String("english");
}

void CSetting::SelectLanguageFile(QString* path) const {
    if (path)
        *path = GetLanguageFilePath(GetLanguageIndex());
}

void CSetting::FillLanguageCombo(QComboBox* combo) const {
    if (!combo)
        return;
    combo->clear();
    const int current = GetLanguageIndex();
    const int count = ReadInt("LANGUAGE", "COUNT", 1);
    for (int n = 1; n <= count; ++n) {
        // Item names depend on the current language: with current language 2, item 1 is read from
        // key NAME21.
        const std::string key = "NAME" + std::to_string(current) + std::to_string(n);
        combo->addItem(ReadString("LANGUAGE", key.c_str(), QStringLiteral("chinese")));
    }
    // Combo rows are 0-based while language indexes start at 1, so language 2 selects row 1; an
    // index outside the list leaves the selection as addItem left it.
    if (current >= 1 && current <= count)
        combo->setCurrentIndex(current - 1);
}

// ---- other sections ----------------------------------------------------------------------

bool CSetting::SetAutoCheck(int on) {
    m_autoCheck = on;
    return WriteInt("SYSTEM", "AUTOCHK", on);
}

bool CSetting::IsAssociated(const QString& extension) const {
    return IsExtensionAssociated(extension, m_exePath) != 0;
}

bool CSetting::SetAssociation(const QString& extension, bool on) {
    const AssociationResult result =
        on ? AssociateExtension(extension, m_exePath) : DisassociateExtension(extension, m_exePath);
    if (result != AssociationResult::kDone)
        KLOG(2, "settings: the association of %s could not be %s (%d)", Local(extension).c_str(),
             on ? "made" : "taken out", static_cast<int>(result));
    return result == AssociationResult::kDone;
}

int CSetting::GetCheckState(int n) const {
    const std::string key = "N" + std::to_string(n);
    return ReadInt("CHEAKSTAT", key.c_str(), 1);
}

bool CSetting::SetCheckState(int n, int value) {
    const std::string key = "N" + std::to_string(n);
    return WriteInt("CHEAKSTAT", key.c_str(), value);
}

int CSetting::GetTwoFrameDiffTime() const {
    return ReadInt("CONVERT", "TOWFRAMEDIFTIME", 300000);
}
int CSetting::IsSavePassword() const {
    return ReadInt("PASSWORD", "SAVE", 1);
}
bool CSetting::SetSavePassword(int on) {
    return WriteInt("PASSWORD", "SAVE", on);
}
int CSetting::IsShowPicker() const {
    return ReadInt("Picker", "ShowPicker", 1);
}
bool CSetting::SetShowPicker(int on) {
    return WriteInt("Picker", "ShowPicker", on);
}
int CSetting::IsHidePicker() const {
    return ReadInt("Picker", "HidePicker", 0);
}

int CSetting::GetWndOffset(int index) const {
    static const char* const keys[4] = {"LEFT", "RIGHT", "TOP", "BOTTOM"};
    // Indexes 0 to 3 read LEFT, RIGHT, TOP and BOTTOM; any other index gives 0 without reading the
    // file.
    if (index < 0 || index > 3)
        return 0;
    return ReadInt("WNDOFFEST", keys[index], 0);
}

QString CSetting::GetAppTitle() const {
    return ReadString("APP", "title", QString());
}

// ---- MapType.ini -------------------------------------------------------------------------

int CSetting::GetMapTypeCount() const {
    return IniFile::ReadInt(Local(GetMapTypeIniPath()), "CONFIG", "COUNT", 1);
}

int CSetting::GetMapTypeValue(int n) const {
    return IniFile::ReadInt(Local(GetMapTypeIniPath()), "MAP_" + std::to_string(n), "VALUE", 0);
}

QString CSetting::GetMapTypeCaption(int n, int language) const {
    QString caption =
        FromLocal(IniFile::ReadString(Local(GetMapTypeIniPath()), "MAP_" + std::to_string(n),
                                      "Caption_" + std::to_string(language), ""));
    // At most 259 characters are returned, whatever the file holds.
    caption.truncate(259);
    return caption;
}

int CSetting::IsSeekGraphs() const {
    return IniFile::ReadInt(Local(GetMapTypeIniPath()), "CONFIG", "SeekGraphs", 1);
}

// ---- hidden status items -----------------------------------------------------------------

bool CSetting::IsStatusItemHidden(int id) const {
    // Item 2002 always reads as shown, even when its id is in the hidden set.
    return id != 2002 && m_hiddenStatusItems.count(id) != 0;
}

void CSetting::HideStatusItem(int id) {
    // 0 is never stored, as LoadHiddenStatusItems reads 0 for any piece that is not a number.
    if (id != 0)
        m_hiddenStatusItems.insert(id);
}

void CSetting::ShowStatusItem(int id) {
    m_hiddenStatusItems.erase(id);
}

void CSetting::LoadHiddenStatusItems() {
    // Read straight from the per-user file path, not through ReadString.
    QString list = FromLocal(
        IniFile::ReadString(Local(GetSettingsFilePath()), "STATUS", "SHIELD", std::string()));
    list.truncate(1024);
    m_hiddenStatusItems.clear();
    // Pieces that do not parse, and empty pieces, give 0 and are skipped: "12;abc;;30" gives 12
    // and 30.
    for (const QString& piece : list.split(QLatin1Char(';'))) {
        const int id = std::atoi(piece.toUtf8().constData());
        if (id != 0)
            m_hiddenStatusItems.insert(id);
    }
}

bool CSetting::WriteHiddenStatusItems() {
    const std::string path = Local(GetSettingsFilePath());
    if (m_hiddenStatusItems.empty()) {
        IniFile file(path);
        // With nothing hidden, the key is deleted; when no key was there, DeleteKey fails, nothing
        // is saved and true is returned.
        return !file.DeleteKey("STATUS", "SHIELD") || file.Save();
    }
    std::string text;
    for (int id : m_hiddenStatusItems)
        text += (text.empty() ? "" : ";") + std::to_string(id);
    return IniFile::WriteString(path, "STATUS", "SHIELD", text);
}

// ---- saved recording password ------------------------------------------------------------

QByteArray CSetting::PasswordKey() const {
    QByteArray key =
        ReadString("PASSWORD", "KEY", QString::fromLatin1(kDefaultPasswordKey)).toUtf8();
    if (key.isEmpty())
        key = kDefaultPasswordKey;
    // A shorter key is repeated over the 40 bytes.
    QByteArray full;
    // A short key is repeated until it covers 40 bytes and then cut: a 3-byte key is repeated 14
    // times (42 bytes) and cut to 40.
    while (full.size() < kPasswordEntrySize)
        full += key;
    return full.left(kPasswordEntrySize);
}

void CSetting::ReadPasswordFile() {
    m_passwordFilePath = GetPasswordFilePath();
    // The state is cleared first, so a missing, short or wrong file leaves no saved password.
    m_hasSavedPassword = 0;
    m_savedPassword = PasswordEntry{};
    m_savedPasswords.clear();
    QFile file(m_passwordFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    uint8_t header[kPasswordHeaderSize];
    PasswordEntry entry{};
    if (file.read(reinterpret_cast<char*>(header), kPasswordHeaderSize) != kPasswordHeaderSize ||
        GetU32(header) != kPasswordMagic)
        return;
    // A file holding only the header, as written when no password is saved, stops here with no
    // password.
    if (file.read(entry.password, kPasswordEntrySize) != kPasswordEntrySize)
        return;
    // At most 39 text bytes: the 40th byte is the terminator.
    const uint32_t length = GetU32(header + 8);
    // A length of 40 or more would reach the terminator byte, so the file is not taken.
    if (length >= static_cast<uint32_t>(kPasswordEntrySize)) {
        KLOG(2, "settings: saved password file holds a length of %u, not taken", length);
        return;
    }
    const QByteArray key = PasswordKey();
    // Only the first length bytes are unscrambled, each by subtracting the key byte modulo 256:
    // stored 0x10 with key byte 0x20 gives 0xF0. Later bytes stay as stored.
    for (uint32_t i = 0; i < length; ++i)
        entry.password[i] = static_cast<char>(static_cast<uint8_t>(entry.password[i]) -
                                              static_cast<uint8_t>(key[static_cast<int>(i)]));
    entry.password[kPasswordEntrySize - 1] = '\0';
    m_savedPassword = entry;
    m_hasSavedPassword = 1;
    m_savedPasswords.push_back(entry);
}

bool CSetting::WritePasswordFile() {
    if (m_passwordFilePath.isEmpty())
        m_passwordFilePath = GetPasswordFilePath();
    std::vector<uint8_t> bytes(kPasswordHeaderSize, 0);
    PutU32(bytes.data(), kPasswordMagic);
    // Without a saved password the file is the 16-byte header alone, with a length of 0.
    if (m_hasSavedPassword) {
        // Counts at most 39 bytes, so the stored length always passes the check in
        // ReadPasswordFile.
        const size_t length = strnlen(m_savedPassword.password, kPasswordEntrySize - 1);
        PutU32(bytes.data() + 8, static_cast<uint32_t>(length));
        const QByteArray key = PasswordKey();
        for (size_t i = 0; i < static_cast<size_t>(kPasswordEntrySize); ++i) {
            uint8_t b = static_cast<uint8_t>(m_savedPassword.password[i]);
            if (i < length)
                b = static_cast<uint8_t>(b + static_cast<uint8_t>(key[static_cast<int>(i)]));
            bytes.push_back(b);
        }
    }
    const std::string path = Local(m_passwordFilePath);
    CreateFolderPath(PathFolder(path));
    // PrepareOwnerOnlyFile must succeed before the bytes are written; either failure is logged
    // with errno's text and gives false.
    if (!PrepareOwnerOnlyFile(path) || !WriteWholeFile(path, bytes.data(), bytes.size())) {
        KLOG(2, "settings: saved password file %s could not be written (%s)", path.c_str(),
             std::strerror(errno));
        return false;
    }
    return true;
}

bool CSetting::AddPassword(const PasswordEntry& entry, int order) {
    // An array with no terminator anywhere is refused, and nothing changes in memory or on disk.
    if (!std::memchr(entry.password, 0, sizeof(entry.password))) {
        KLOG(2, "settings: a password of 40 bytes or more is not saved");
        return false;
    }
    PasswordEntry kept = entry;
    kept.password[kPasswordEntrySize - 1] = '\0';
    m_savedPassword = kept;
    m_hasSavedPassword = 1;
    // Order 0 replaces the list before the file is written, any other order after it; either way
    // the list ends up holding only this entry, even when the write fails.
    if (order == 0)
        m_savedPasswords.assign(1, kept);
    const bool written = WritePasswordFile();
    if (order != 0)
        m_savedPasswords.assign(1, kept);
    return written;
}

bool CSetting::ClearSavedPasswords() {
    m_hasSavedPassword = 0;
    m_savedPassword = PasswordEntry{};
    // The file is rewritten as a header alone, then the list is emptied, even when the write
    // failed.
    const bool written = WritePasswordFile();
    m_savedPasswords.clear();
    return written;
}

const PasswordEntry* CSetting::GetSavedPasswords() const {
    // Null when nothing is saved; otherwise the pointer refers into the list and is valid until
    // the next change to it.
    return m_savedPasswords.empty() ? nullptr : m_savedPasswords.data();
}
