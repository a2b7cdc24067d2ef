/*
 * Holds the library's single state object. Initialize loads the config and builds the tile store.
 * CreateMap gives out a handle and builds a CMapWidget for it, and FindMap, FreeMap and FindTrack
 * turn handles and track ids back into widgets. Maps are held through QPointer, so an entry whose
 * widget has been destroyed reads as null and is refused, with the reason logged by Refuse. Each
 * track id records the handle of its map, so freeing a map drops its tracks and FindTrack checks
 * the map as well. Handles and track ids come from separate counters through NextId.
 */
#include "MapLibrary.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

#include "LogWriter.h"
#include "MapWidget.h"
#include "TileStore.h"

// A function-local static, built on the first call and kept until the program exits.
CMapLibrary& CMapLibrary::Instance() {
    static CMapLibrary library;
    return library;
}

bool CMapLibrary::OnUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    // False when there is no application object, or when it is only a QCoreApplication, which
    // cannot host widgets.
    return app && qobject_cast<const QApplication*>(app) &&
           QThread::currentThread() == app->thread();
}

void CMapLibrary::Refuse(const char* call, const char* why) {
    CLogWriter::GetInstance()->Write(2, "%s refused: %s", call, why);
}

bool CMapLibrary::Initialize() {
    // A second call returns early, without reloading the config or replacing the store that
    // existing maps use.
    if (m_initialized)
        return true;
    m_config = CartoloConfig::Load();
    m_store = std::make_unique<CTileStore>(m_config);
    m_initialized = true;
    return true;
}

void CMapLibrary::UnInitialize() {
    if (!m_initialized)
        return;
    // Both tables are emptied before any widget is deleted, so lookups made while a widget is
    // being destroyed find no entry for it. Deleting a null QPointer target has no effect.
    const auto maps = m_maps;
    m_maps.clear();
    m_mapIds.clear();
    m_tracks.clear();
    for (const auto& [handle, map] : maps)
        delete map.data();
    // The store is reset only after the widgets, because their destructors call into it through
    // the pointer they were given.
    m_store.reset();
    m_initialized = false;
}

// Advances the counter and wraps from INT32_MAX to 1, so 0 and negative ids are never issued; the
// first id is 1. Ids still in `taken` are skipped. After a million tries it returns 0, which
// callers treat as failure.
int32_t CMapLibrary::NextId(int32_t* counter, const std::map<int32_t, int32_t>& taken) const {
    for (int tries = 0; tries < 1000000; ++tries) {
        *counter = *counter == INT32_MAX ? 1 : *counter + 1;
        if (!taken.count(*counter))
            return *counter;
    }
    return 0;
}

int32_t CMapLibrary::CreateMap(QWidget* host, int type, const std::vector<int>& types, int zoom,
                               mapprojection::GeoPoint center) {
    const int32_t handle = NextId(&m_nextMap, m_mapIds);
    if (handle == 0)
        return 0;
    std::vector<TileSource> sources;
    // A value already in the list is skipped, so the first occurrence keeps its place and caption.
    auto add = [&](int value) {
        for (const TileSource& s : sources) {
            if (s.value == value)
                return;
        }
        TileSource source = m_config.Source(value);
        source.name = m_config.Caption(value);
        sources.push_back(source);
    };
    for (int value : types)
        add(value);
    // The current type is added last, so the listed types keep their order and the current one is
    // appended only when it is missing.
    add(type);
    auto* map = new CMapWidget(host, handle, m_store.get(), std::move(sources), type, zoom, center);
    m_maps[handle] = map;
    // NextId takes a map from int to int, so this mirror of m_maps' keys serves as its `taken`
    // set.
    m_mapIds[handle] = handle;
    return handle;
}

CMapWidget* CMapLibrary::FindMap(int32_t handle, const char* call) {
    const auto found = m_maps.find(handle);
    if (found == m_maps.end()) {
        Refuse(call, "unknown map handle");
        return nullptr;
    }
    // A null QPointer means the widget was already destroyed, as when its host window deleted its
    // children.
    if (!found->second) {
        Refuse(call, "the map's host window has gone");
        return nullptr;
    }
    return found->second.data();
}

bool CMapLibrary::FreeMap(int32_t handle, const char* call) {
    CMapWidget* map = FindMap(handle, call);
    // The entries are dropped even when FindMap refused the handle, so a handle whose host has
    // gone is still released.
    m_maps.erase(handle);
    m_mapIds.erase(handle);
    for (auto it = m_tracks.begin(); it != m_tracks.end();) {
        if (it->second == handle)
            it = m_tracks.erase(it);
        else
            ++it;
    }
    if (!map)
        return false;
    // The caller may be inside one of the map's own signals (the marker callback).
    map->hide();
    // Destruction is deferred to the event loop; hiding first makes the map disappear at once.
    map->deleteLater();
    return true;
}

int32_t CMapLibrary::AddTrack(int32_t handle) {
    // Track ids have their own counter; the map handle is stored as given, without a check here.
    const int32_t track = NextId(&m_nextTrack, m_tracks);
    if (track != 0)
        m_tracks[track] = handle;
    return track;
}

CMapWidget* CMapLibrary::FindTrack(int32_t track, const char* call) {
    const auto found = m_tracks.find(track);
    if (found == m_tracks.end()) {
        Refuse(call, "unknown track");
        return nullptr;
    }
    // The same call name is logged whether the track or its map is unknown.
    return FindMap(found->second, call);
}

void CMapLibrary::RemoveTrack(int32_t track) {
    // This removes only the id table entry; the widget's own Track entry is left in place.
    m_tracks.erase(track);
}
