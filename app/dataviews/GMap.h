#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "MapFunctions.h"

class QWidget;

// One map of the map library in a host window: the main dialog's map panel moves a vehicle
// along the playing recording's GPS fixes with it, the picture sheet shows where a picture
// was taken. Every operation that needs the map does nothing while there is none (handle 0);
// the results of the library's calls are not looked at unless said. UI thread only.
//
// Coordinates pass as decimal texts in the C form ("116.3912345"). A null QString is "no
// text" where an operation tells a missing text from an empty one.
class CGMap {
public:
    explicit CGMap(const MapFunctions& functions = LinkedMapFunctions());
    // Does not free the map: FreeMap does.
    virtual ~CGMap();
    CGMap(const CGMap&) = delete;
    CGMap& operator=(const CGMap&) = delete;

    // Once at start-up, with the language file's name; nothing for a null name.
    void InitLanguage(const QString& name);
    // Makes the map in `parent` (a host widget it fills); true when the library made it.
    bool InitMap(int mapType, QWidget* parent, int zoom, const QString& longitude,
                 const QString& latitude);
    // The VALUEs of MapType.ini's [MAP_n] for n below [CONFIG] COUNT, joined by ","; "0,1,3"
    // when that gives none.
    static QString GetMapTypeList();
    // True once the map is there (polled on a timer after InitMap).
    bool IsLoadComplete() const;
    // The toolbar 8 pixels from the corner, with the map-type chooser when MapType.ini
    // names more than one type.
    bool ShowToolbar();
    // The library calls `callback` with this object as its user value.
    void SetMarkerCallback(MAP_MARKER_CALLBACK callback);
    // Centres at zoom 16.
    void SetCenter(const QString& longitude, const QString& latitude);
    // After the host moved or changed size.
    void MoveWnd();
    // Frees the map; its vehicle and track go with it.
    void FreeMap();

    // Removes the shown vehicle: the library's result, or the handle when none is shown.
    int32_t DeleteVehicle(int32_t id);
    // Makes a track when there is none.
    void InsertTrack();
    void DeleteTrack();
    // After a seek.
    void ClearTrack() { DeleteTrack(); }

    // Moves the vehicle to a fix: inserted, named and selected on first use; with a track,
    // the fix also becomes the track's next point. `popupHtml` is the popup the main dialog
    // built for the fix.
    void UpdateVehicle(int32_t id, const QString& name, const QString& longitude,
                       const QString& latitude, const QString& label, int direction,
                       const QString& popupHtml);
    // Shows the vehicle at a place (picture sheet; no track): `textA` and `textB` are the
    // label lines (empty when null), the popup is BuildPopupHtml(textB, none, textA).
    void ShowVehicle(int32_t id, const QString& name, const QString& longitude,
                     const QString& latitude, const QString& textA, const QString& textB,
                     int direction);
    // Up to three rows "<span class='b'>caption:</span>text<br/>" with the captions of
    // language texts 10153, 11180 and 11181, a row for each text that is not null. Captions
    // and texts are escaped: a recorder's text never becomes markup.
    static QString BuildPopupHtml(const QString& text1, const QString& text2, const QString& text3);

    bool FixGps(double longitude, double latitude, double* fixedLongitude,
                double* fixedLatitude) const;
    bool ConvertGps(int32_t from, double longitude, double latitude, int32_t to,
                    double* convertedLongitude, double* convertedLatitude) const;

    // Keeps the page path in the 8-bit form (at most 259 bytes; a longer one is refused,
    // never cut); the library is not told.
    bool SetMapPage(const QString& path);
    const std::string& MapPage() const { return m_page; }

    int32_t Handle() const { return m_handle; }
    int32_t TrackId() const { return m_trackId; }
    int32_t VehicleId() const { return m_vehicleId; }

private:
    // The vehicle to a place: inserted and named first and selected after on its first use;
    // `withTrack`: the place is also the track's next point, when there is a track.
    void PlaceVehicle(int32_t id, const QString& name, const std::u16string& longitude,
                      const std::u16string& latitude, int direction, const QString& label,
                      const QString& label2, const QString& popupHtml, bool withTrack);

    const MapFunctions& m_map;
    int32_t m_handle = 0;
    int32_t m_trackId = -1;
    int32_t m_vehicleId = -1;
    std::string m_page;
};
