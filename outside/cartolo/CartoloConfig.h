#pragma once

#include <QString>
#include <map>
#include <string>

// Where a map type's background comes from.
struct TileSource {
    enum class Kind { None, Folder, Network };
    int value = 0;
    QString name;  // the chooser's caption; empty when the file gives none
    Kind kind = Kind::None;
    QString folder;    // Folder: absolute, canonical; tiles are <z>/<x>/<y>.png or .jpg in it
    QString address;   // Network: an http or https address with {z}, {x} and {y}
    int maxZoom = 19;  // deeper zooms scale the tiles of this one
};

// The library's own settings, cartolo.ini: $XDG_CONFIG_HOME/korvane/cartolo.ini when that
// exists, else the one beside the library.
//   [MAP_<value>]  NAME, TILES (folder relative to the file, or address template), MAXZOOM
//   [NETWORK]      CACHEMB (disk cache bound, 0 for none), TIMEOUT (seconds per transfer)
class CartoloConfig {
public:
    static constexpr int kDefaultCacheMegabytes = 100;
    static constexpr int kDefaultTimeoutSeconds = 15;

    // Reads the file found as above; a missing file gives no sources.
    static CartoloConfig Load();
    static CartoloConfig LoadFile(const std::string& path);
    // The file Load reads.
    static std::string FindFile();

    // The source of a map type; one of kind None when the file names none.
    TileSource Source(int value) const;
    // The chooser's caption of a map type.
    QString Caption(int value) const;
    int CacheMegabytes() const { return m_cacheMegabytes; }
    int TimeoutSeconds() const { return m_timeoutSeconds; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::map<int, TileSource> m_sources;
    int m_cacheMegabytes = kDefaultCacheMegabytes;
    int m_timeoutSeconds = kDefaultTimeoutSeconds;
};
