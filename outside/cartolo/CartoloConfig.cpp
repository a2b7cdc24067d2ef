/*
 * Reads cartolo.ini into per-map-type tile sources and network limits. FindFile picks the copy in
 * the configuration folder when it exists and otherwise the one beside the library. LoadFile turns
 * each MAP_<number> section into a TileSource keyed by that number. Source and Caption answer
 * lookups, with a default for unknown types. A file that fails to load leaves the default limits
 * and no sources.
 */
#include "CartoloConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

#include "FileUtil.h"
#include "IniFile.h"
#include "LogWriter.h"
#include "MapProjection.h"
#include "PathUtil.h"
#include "TextUtil.h"

namespace {

bool ParseSectionValue(const std::string& section, int* value) {
    static const std::string prefix = "MAP_";
    // Accepts MAP_ in any case followed by at most 10 characters, enough for a '-' and the ten
    // digits of any int32. For example, "map_-12" gives -12, while "MAP_" and "MAP_1x" give false.
    // These size checks also make reading digits[0] safe.
    if (section.size() <= prefix.size() || section.size() > prefix.size() + 10 ||
        !EqualsNoCase(section.substr(0, prefix.size()), prefix))
        return false;
    const std::string digits = section.substr(prefix.size());
    const bool negative = digits[0] == '-';
    if (digits.size() == (negative ? 1u : 0u) ||
        !IsDigitString(digits.c_str() + (negative ? 1 : 0)))
        return false;
    const long long parsed = std::stoll(digits);
    // Ten digits always fit a long long, so stoll cannot throw here, and a value such as
    // 9999999999 is refused by this range test.
    if (parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    *value = static_cast<int>(parsed);
    return true;
}

bool IsAddressTemplate(const QString& tiles) {
    return tiles.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           tiles.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// Fills the source's folder or address from TILES; false (logged) when it cannot be used.
bool ResolveTiles(const QString& tiles, const QString& iniFolder, TileSource* source) {
    if (IsAddressTemplate(tiles)) {
        const bool placeholders = tiles.contains(QLatin1String("{z}")) &&
                                  tiles.contains(QLatin1String("{x}")) &&
                                  tiles.contains(QLatin1String("{y}"));
        QString probe = tiles;
        probe.replace(QLatin1String("{z}"), QLatin1String("0"))
            .replace(QLatin1String("{x}"), QLatin1String("0"))
            .replace(QLatin1String("{y}"), QLatin1String("0"));
        const QUrl url(probe, QUrl::StrictMode);
        if (!placeholders || !url.isValid() || url.host().isEmpty()) {
            CLogWriter::GetInstance()->Write(
                2, "cartolo.ini: map type %d: TILES address needs a host and {z}, {x}, {y}",
                source->value);
            return false;
        }
        source->kind = TileSource::Kind::Network;
        source->address = tiles;
        return true;
    }
    // Any other scheme is refused rather than read as a relative folder name.
    if (tiles.contains(QLatin1String("://"))) {
        CLogWriter::GetInstance()->Write(
            2, "cartolo.ini: map type %d: only folders and http or https addresses serve tiles",
            source->value);
        return false;
    }
    const QString folder = QDir(iniFolder).absoluteFilePath(tiles);
    // canonicalFilePath resolves links and ".." and is empty when nothing exists at the path.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isDir()) {
        CLogWriter::GetInstance()->Write(2, "cartolo.ini: map type %d: no tile folder %s",
                                         source->value, folder.toUtf8().constData());
        return false;
    }
    source->kind = TileSource::Kind::Folder;
    source->folder = canonical;
    return true;
}

}  // namespace

std::string CartoloConfig::FindFile() {
    const std::string own = XdgConfigFolder() + "cartolo.ini";
    if (FileExists(own))
        return own;
    // Otherwise the file is looked for in the library's own folder, found from the address of one
    // of its functions.
    return GetModuleFolder(reinterpret_cast<const void*>(&CartoloConfig::FindFile)) + "cartolo.ini";
}

CartoloConfig CartoloConfig::Load() {
    return LoadFile(FindFile());
}

CartoloConfig CartoloConfig::LoadFile(const std::string& path) {
    CartoloConfig config;
    config.m_path = path;
    IniFile ini;
    if (!ini.Load(path))
        return config;
    // Out-of-range settings are clamped, not refused: the cache is 0 to 65536 megabytes and the
    // timeout is 1 to 600 seconds.
    config.m_cacheMegabytes =
        std::clamp(ini.GetInt("NETWORK", "CACHEMB", kDefaultCacheMegabytes), 0, 65536);
    config.m_timeoutSeconds =
        std::clamp(ini.GetInt("NETWORK", "TIMEOUT", kDefaultTimeoutSeconds), 1, 600);
    const QString iniFolder = QFileInfo(QString::fromStdString(path)).absolutePath();
    for (const std::string& section : ini.Sections()) {
        TileSource source;
        if (!ParseSectionValue(section, &source.value))
            continue;
        source.name = QString::fromStdString(ini.GetString(section, "NAME", "")).trimmed();
        source.maxZoom =
            mapprojection::ClampZoom(ini.GetInt(section, "MAXZOOM", mapprojection::kMaxZoom));
        const QString tiles = QString::fromStdString(ini.GetString(section, "TILES", "")).trimmed();
        // A failed TILES leaves the kind None, but the source is still stored, so its name and
        // MAXZOOM still count.
        if (!tiles.isEmpty())
            ResolveTiles(tiles, iniFolder, &source);
        // Sections naming the same number, such as MAP_1 and MAP_01, overwrite one another, so the
        // last in Sections() order wins.
        config.m_sources[source.value] = source;
    }
    return config;
}

TileSource CartoloConfig::Source(int value) const {
    const auto found = m_sources.find(value);
    if (found != m_sources.end())
        return found->second;
    TileSource none;
    none.value = value;
    return none;
}

QString CartoloConfig::Caption(int value) const {
    const TileSource source = Source(value);
    if (!source.name.isEmpty())
        return source.name;
    // This is the fallback caption, for example "Map 3" for an unnamed type 3.
    return QStringLiteral("Map %1").arg(value);
}
