#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "CartoloConfig.h"
#include "MapProjection.h"

class CMapWidget;
class CTileStore;
class QWidget;

// The library's state behind the MAP_* calls: its settings, the tile store, and the tables
// that turn map handles and track ids into maps. Used on the UI thread only.
class CMapLibrary {
public:
    static CMapLibrary& Instance();

    // Reads cartolo.ini and makes the tile store; true also when already initialised.
    bool Initialize();
    // Frees every map and the store.
    void UnInitialize();
    bool Initialized() const { return m_initialized; }
    void SetLanguage(const QString& name) { m_language = name; }
    const CartoloConfig& Config() const { return m_config; }
    CTileStore* Store() const { return m_store.get(); }

    // Makes a map in `host`; its handle, 0 when no handle is free.
    int32_t CreateMap(QWidget* host, int type, const std::vector<int>& types, int zoom,
                      mapprojection::GeoPoint center);
    // The map of a handle; null (logged with `call`) for an unknown handle or a map whose
    // host has gone.
    CMapWidget* FindMap(int32_t handle, const char* call);
    // Removes the map and its tracks. False when the handle is unknown or its host has gone
    // (the entry is dropped all the same).
    bool FreeMap(int32_t handle, const char* call);

    // A new track on a map; 0 when no id is free.
    int32_t AddTrack(int32_t handle);
    // The map a track lies on and the track is on; null (logged) for an unknown track or a
    // map that has gone.
    CMapWidget* FindTrack(int32_t track, const char* call);
    void RemoveTrack(int32_t track);

    // True on the thread of the QApplication (false when there is none).
    static bool OnUiThread();
    static void Refuse(const char* call, const char* why);

private:
    CMapLibrary() = default;
    int32_t NextId(int32_t* counter, const std::map<int32_t, int32_t>& taken) const;

    bool m_initialized = false;
    QString m_language;
    CartoloConfig m_config;
    std::unique_ptr<CTileStore> m_store;
    std::map<int32_t, QPointer<CMapWidget>> m_maps;
    std::map<int32_t, int32_t> m_mapIds;  // handle -> handle, for NextId
    std::map<int32_t, int32_t> m_tracks;  // track id -> map handle
    int32_t m_nextMap = 0;
    int32_t m_nextTrack = 0;
};
