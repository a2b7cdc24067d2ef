#pragma once

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "CartoloConfig.h"
#include "MapProjection.h"

class CMapToolbar;
class CTileStore;

// The marker callback of the library's header (kind, text, two numbers, user value).
using MapMarkerCallback = void (*)(int32_t, const char16_t*, int32_t, int32_t, void*);

// One map: an ordinary child widget that fills its host. Web-Mercator, zooms 0 to 19, wheel
// zoom about the cursor, drag to pan; the background is the map type's tiles where they are
// at hand and a coordinate grid elsewhere; vehicles with their arrow, name, labels and the
// selected one's popup; tracks as lines; a toolbar.
class CMapWidget : public QWidget {
    Q_OBJECT
public:
    inline static const QColor kVehicleColor{0x15, 0x65, 0xc0};
    inline static const QColor kSelectedVehicleColor{0xef, 0x6c, 0x00};
    inline static const QColor kTrackColor{0x8e, 0x24, 0xaa};

    struct Vehicle {
        QString name;
        bool placed = false;  // has a position (after its first update)
        mapprojection::GeoPoint position;
        int sector = 0;
        QString label;
        QString label2;
        QString popup;  // rich text
    };

    // `sources`: the map types the chooser offers, in order, with their captions as names;
    // the map's own type is added when missing.
    CMapWidget(QWidget* host, int handle, CTileStore* store, std::vector<TileSource> sources,
               int type, int zoom, mapprojection::GeoPoint center);
    ~CMapWidget() override;

    int Handle() const { return m_handle; }
    int MapType() const { return m_type; }
    int Zoom() const { return m_zoom; }
    mapprojection::GeoPoint Center() const { return m_center; }

    // Fills the host again (after it moved or changed size).
    void FitHost();
    void SetCenter(mapprojection::GeoPoint center, int zoom);
    void ShowToolbar(int margin, bool showTypes);
    CMapToolbar* Toolbar() const { return m_toolbar; }
    void SetMarkerCallback(MapMarkerCallback callback, void* user);

    // Vehicles by the caller's id; false for an id that is taken (insert) or unknown.
    bool InsertVehicle(int32_t id);
    bool SetVehicleName(int32_t id, const QString& name);
    bool UpdateVehicle(int32_t id, mapprojection::GeoPoint position, int sector,
                       const QString& label, const QString& label2, const QString& popup);
    bool SelectVehicle(int32_t id);
    bool DeleteVehicle(int32_t id);
    const Vehicle* FindVehicle(int32_t id) const;
    std::optional<int32_t> Selected() const { return m_selected; }

    // Tracks by the library's id: points are pushed, then drawn.
    void InsertTrack(int32_t track);
    bool DeleteTrack(int32_t track);
    bool PushPoint(int32_t track, mapprojection::GeoPoint point);
    bool DrawPoints(int32_t track);
    // The drawn points of a track (tests).
    std::vector<mapprojection::GeoPoint> TrackPoints(int32_t track) const;

    // Where a position is drawn, in widget pixels (the copy of the world nearest the centre).
    QPointF ScreenPosition(mapprojection::GeoPoint point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Track {
        std::vector<mapprojection::GeoPoint> drawn;
        std::vector<mapprojection::GeoPoint> pushed;
    };

    mapprojection::WorldPoint Origin() const;
    void ZoomAbout(int newZoom, QPointF anchor);
    void ChooseType(int value);
    const TileSource& Source() const;
    void DrawTiles(QPainter* painter, mapprojection::WorldPoint origin);
    void DrawTracks(QPainter* painter, mapprojection::WorldPoint origin);
    void DrawVehicle(QPainter* painter, const Vehicle& vehicle, bool selected);
    void DrawPopup(QPainter* painter, const Vehicle& vehicle);
    std::optional<int32_t> VehicleAt(QPointF point) const;

    QPointer<QWidget> m_host;
    int m_handle;
    QPointer<CTileStore> m_store;
    std::vector<TileSource> m_sources;
    int m_type;
    int m_zoom;
    mapprojection::GeoPoint m_center;
    CMapToolbar* m_toolbar;
    int m_toolbarMargin = 8;
    MapMarkerCallback m_callback = nullptr;
    void* m_callbackUser = nullptr;
    std::map<int32_t, Vehicle> m_vehicles;
    std::optional<int32_t> m_selected;
    std::map<int32_t, Track> m_tracks;
    // Mouse: where a press started and the centre then (world pixels, x unwrapped).
    std::optional<QPointF> m_pressAt;
    mapprojection::WorldPoint m_pressCenter;
    bool m_dragging = false;
    int m_wheelRemainder = 0;
};
