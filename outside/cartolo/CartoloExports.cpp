// The MAP_* functions: argument checks, then the library's state and maps.

#include <QApplication>
#include <QWidget>
#include <exception>

#include "Cartolo.h"
#include "LogWriter.h"
#include "MapArguments.h"
#include "MapLibrary.h"
#include "MapWidget.h"

namespace {

using namespace maparguments;
using mapprojection::GeoPoint;

// Every MAP_* result is one of these two, and a body's true becomes kOk.
constexpr int32_t kOk = 0;
constexpr int32_t kFail = 1;

// Runs a call's body on the UI thread of an initialised library; anything else fails.
template <class Body>
int32_t Guarded(const char* call, Body&& body, bool needsInitialized = true) {
    // The thread is checked first, so even MAP_Initialize fails off the UI thread. Only
    // MAP_Initialize passes needsInitialized as false.
    if (!CMapLibrary::OnUiThread()) {
        CMapLibrary::Refuse(call, "not called on the UI thread");
        return kFail;
    }
    if (needsInitialized && !CMapLibrary::Instance().Initialized()) {
        CMapLibrary::Refuse(call, "the library is not initialised");
        return kFail;
    }
    // Exceptions end here, logged and turned into kFail, so none crosses the extern "C" boundary.
    try {
        return body() ? kOk : kFail;
    } catch (const std::exception& e) {
        CLogWriter::GetInstance()->Write(2, "%s failed: %s", call, e.what());
    } catch (...) {
        CLogWriter::GetInstance()->Write(2, "%s failed", call);
    }
    return kFail;
}

// Logs the refusal and returns false, so a body can return it directly or chain it after a failing
// call with ||.
bool Refused(const char* call, const char* why) {
    CMapLibrary::Refuse(call, why);
    return false;
}

bool ReadPosition(const char* call, const char16_t* longitude, const char16_t* latitude,
                  GeoPoint* point) {
    if (!ParseLongitude(longitude, &point->longitude) || !ParseLatitude(latitude, &point->latitude))
        return Refused(call, "coordinates are no numbers within range");
    return true;
}

// True when `host` is a widget that exists now (compared by address, never touched before).
bool IsLiveWidget(const void* host) {
    // A null host is not a widget. Otherwise the address is only compared with every existing
    // widget, never dereferenced, so a stale or foreign pointer fails before the static_cast in
    // MAP_InitMap.
    if (!host)
        return false;
    const QWidgetList widgets = QApplication::allWidgets();
    for (const QWidget* widget : widgets) {
        if (widget == host)
            return true;
    }
    return false;
}

}  // namespace

MAP_API int32_t MAP_Initialize() {
    return Guarded(
        "MAP_Initialize",
        [] {
            // The module name is set before Initialize so that its log lines carry it.
            CLogWriter::GetInstance()->SetModuleName("cartolo");
            return CMapLibrary::Instance().Initialize();
        },
        false);
}

MAP_API int32_t MAP_UnInitialize() {
    return Guarded("MAP_UnInitialize", [] {
        CMapLibrary::Instance().UnInitialize();
        return true;
    });
}

MAP_API int32_t MAP_InitLangague(const char16_t* name) {
    return Guarded("MAP_InitLangague", [name] {
        QString text;
        // A null name, or one over kNameChars units, fails and leaves the language as it was.
        if (!ReadText(name, kNameChars, &text))
            return Refused("MAP_InitLangague", "no language name");
        CMapLibrary::Instance().SetLanguage(text);
        return true;
    });
}

MAP_API int32_t MAP_InitMap(int32_t mapType, void* parent, int32_t zoom, const char16_t* longitude,
                            const char16_t* latitude, int32_t, const char16_t*, int32_t,
                            const char16_t* typeList, int32_t* handle) {
    constexpr const char* call = "MAP_InitMap";
    // The lambda captures by copy. The pointer arguments stay the caller's and are only used
    // during this call.
    return Guarded(call, [=] {
        if (!handle)
            return Refused(call, "no place for the handle");
        if (!IsLiveWidget(parent))
            return Refused(call, "the parent is no widget");
        GeoPoint center;
        if (!ReadPosition(call, longitude, latitude, &center))
            return false;
        std::vector<int> types;
        // A null list is allowed and gives no types, but a non-null list that does not parse fails
        // the call.
        if (typeList && !ParseTypeList(typeList, &types))
            return Refused(call, "the map-type list is no list of numbers");
        const int32_t made = CMapLibrary::Instance().CreateMap(static_cast<QWidget*>(parent),
                                                               mapType, types, zoom, center);
        // CreateMap signals that no handle is free by returning 0, which is why handles the caller
        // sees are non-zero.
        if (made == 0)
            return Refused(call, "no map handle is free");
        *handle = made;
        return true;
    });
}

MAP_API int32_t MAP_IsLoadComplete(int32_t handle) {
    return Guarded("MAP_IsLoadComplete", [handle] {
        // Succeeds as soon as the handle names a map, without waiting for any tile.
        return CMapLibrary::Instance().FindMap(handle, "MAP_IsLoadComplete") != nullptr;
    });
}

MAP_API int32_t MAP_ShowToolbar(int32_t handle, int32_t margin, int32_t showTypes) {
    return Guarded("MAP_ShowToolbar", [=] {
        CMapWidget* map = CMapLibrary::Instance().FindMap(handle, "MAP_ShowToolbar");
        if (!map)
            return false;
        // Any non-zero showTypes shows the chooser.
        map->ShowToolbar(margin, showTypes != 0);
        return true;
    });
}

MAP_API int32_t MAP_SetMapMarkerCB(int32_t handle, void* user, MAP_MARKER_CALLBACK callback) {
    return Guarded("MAP_SetMapMarkerCB", [=] {
        CMapWidget* map = CMapLibrary::Instance().FindMap(handle, "MAP_SetMapMarkerCB");
        if (!map)
            return false;
        map->SetMarkerCallback(callback, user);
        return true;
    });
}

MAP_API int32_t MAP_SetCenter(int32_t handle, const char16_t* longitude, const char16_t* latitude,
                              int32_t zoom, int32_t) {
    constexpr const char* call = "MAP_SetCenter";
    return Guarded(call, [=] {
        CMapWidget* map = CMapLibrary::Instance().FindMap(handle, call);
        GeoPoint center;
        // The map is looked up before the coordinates are parsed, so an unknown handle fails
        // without reading them.
        if (!map || !ReadPosition(call, longitude, latitude, &center))
            return false;
        map->SetCenter(center, zoom);
        return true;
    });
}

MAP_API int32_t MAP_MoveWnd(int32_t handle) {
    return Guarded("MAP_MoveWnd", [handle] {
        CMapWidget* map = CMapLibrary::Instance().FindMap(handle, "MAP_MoveWnd");
        if (!map)
            return false;
        map->FitHost();
        return true;
    });
}

MAP_API int32_t MAP_FreeMap(int32_t handle) {
    return Guarded("MAP_FreeMap",
                   [handle] { return CMapLibrary::Instance().FreeMap(handle, "MAP_FreeMap"); });
}

MAP_API int32_t MAP_InsertVehicle(int32_t handle, int32_t id) {
    return Guarded("MAP_InsertVehicle", [=] {
        CMapWidget* map = CMapLibrary::Instance().FindMap(handle, "MAP_InsertVehicle");
        if (!map)
            return false;
        // A false from InsertVehicle means the id is already on this map, and it is logged as
        // such.
        return map->InsertVehicle(id) || Refused("MAP_InsertVehicle", "the vehicle exists");
    });
}

MAP_API int32_t MAP_SetVehicleName(int32_t handle, int32_t id, const char16_t* name) {
    constexpr const char* call = "MAP_SetVehicleName";
    return Guarded(call, [=] {
        CMapWidget* map = CMapLibrary::Instance().FindMap(handle, call);
        QString text;
        // Both the map and the name are checked before anything changes.
        if (!map)
            return false;
        if (!ReadText(name, kNameChars, &text))
            return Refused(call, "no name");
        return map->SetVehicleName(id, text) || Refused(call, "unknown vehicle");
    });
}

MAP_API int32_t MAP_UpdateVehicle(int32_t handle, int32_t id, const char16_t* longitude,
                                  const char16_t* latitude, int32_t direction, int32_t,
                                  const char16_t* label, const char16_t* label2,
                                  const char16_t* popupHtml) {
    constexpr const char* call = "MAP_UpdateVehicle";
    return Guarded(call, [=] {
        CMapWidget* map = CMapLibrary::Instance().FindMap(handle, call);
        if (!map)
            return false;
        // The vehicle, the position and all three texts are checked before UpdateVehicle, so a bad
        // label or popup leaves the vehicle unchanged. A null label fails the call rather than
        // clearing it.
        if (!map->FindVehicle(id))
            return Refused(call, "unknown vehicle");
        GeoPoint position;
        if (!ReadPosition(call, longitude, latitude, &position))
            return false;
        QString first, second, popup;
        if (!ReadText(label, kLabelChars, &first) || !ReadText(label2, kLabelChars, &second) ||
            !ReadText(popupHtml, kPopupChars, &popup))
            return Refused(call, "a label or the popup is missing or too long");
        // UpdateVehicle's own result is returned without an added refusal.
        return map->UpdateVehicle(id, position, direction, first, second, popup);
    });
}

MAP_API int32_t MAP_SelectVehicle(int32_t handle, int32_t id) {
    return Guarded("MAP_SelectVehicle", [=] {
        CMapWidget* map = CMapLibrary::Instance().FindMap(handle, "MAP_SelectVehicle");
        if (!map)
            return false;
        return map->SelectVehicle(id) || Refused("MAP_SelectVehicle", "unknown vehicle");
    });
}

MAP_API int32_t MAP_DeleteVehicle(int32_t handle, int32_t id) {
    return Guarded("MAP_DeleteVehicle", [=] {
        CMapWidget* map = CMapLibrary::Instance().FindMap(handle, "MAP_DeleteVehicle");
        if (!map)
            return false;
        return map->DeleteVehicle(id) || Refused("MAP_DeleteVehicle", "unknown vehicle");
    });
}

MAP_API int32_t MAP_TKInsertTrack(int32_t handle, int32_t* track) {
    constexpr const char* call = "MAP_TKInsertTrack";
    return Guarded(call, [=] {
        CMapLibrary& library = CMapLibrary::Instance();
        CMapWidget* map = library.FindMap(handle, call);
        if (!map)
            return false;
        // The map and the output pointer are checked before AddTrack, so a failing call uses up no
        // track id.
        if (!track)
            return Refused(call, "no place for the track id");
        // The library hands out the id and links it to this handle, and only then does the map get
        // the track.
        const int32_t made = library.AddTrack(handle);
        if (made == 0)
            return Refused(call, "no track id is free");
        map->InsertTrack(made);
        *track = made;
        return true;
    });
}

MAP_API int32_t MAP_TKDeleteTrack(int32_t track) {
    return Guarded("MAP_TKDeleteTrack", [track] {
        CMapLibrary& library = CMapLibrary::Instance();
        // The owning map is found before the id is removed from the library. The id is removed
        // even when no map is found, and in that case the call fails.
        CMapWidget* map = library.FindTrack(track, "MAP_TKDeleteTrack");
        library.RemoveTrack(track);
        return map && map->DeleteTrack(track);
    });
}

MAP_API int32_t MAP_TKPushPoint(int32_t track, const char16_t* longitude,
                                const char16_t* latitude) {
    constexpr const char* call = "MAP_TKPushPoint";
    return Guarded(call, [=] {
        // Track calls name no map: the library finds the map from the track id alone.
        CMapWidget* map = CMapLibrary::Instance().FindTrack(track, call);
        GeoPoint point;
        if (!map || !ReadPosition(call, longitude, latitude, &point))
            return false;
        return map->PushPoint(track, point);
    });
}

MAP_API int32_t MAP_TKDrawPoint(int32_t track) {
    return Guarded("MAP_TKDrawPoint", [track] {
        CMapWidget* map = CMapLibrary::Instance().FindTrack(track, "MAP_TKDrawPoint");
        return map && map->DrawPoints(track);
    });
}

MAP_API int32_t MAP_FixGps(double longitude, double latitude, double* fixedLongitude,
                           double* fixedLatitude) {
    return Guarded("MAP_FixGps", [=] {
        // Both outputs must exist and the input must be in range. The coordinates then come back
        // unchanged, since no datum shift is applied.
        if (!fixedLongitude || !fixedLatitude || !ValidCoordinates(longitude, latitude))
            return Refused("MAP_FixGps", "coordinates out of range or nowhere to put them");
        *fixedLongitude = longitude;
        *fixedLatitude = latitude;
        return true;
    });
}

MAP_API int32_t MAP_ConvertGps(int32_t, double longitude, double latitude, int32_t,
                               double* convertedLongitude, double* convertedLatitude) {
    // The two system numbers are ignored, and once checked the result equals the input.
    return Guarded("MAP_ConvertGps", [=] {
        if (!convertedLongitude || !convertedLatitude || !ValidCoordinates(longitude, latitude))
            return Refused("MAP_ConvertGps", "coordinates out of range or nowhere to put them");
        *convertedLongitude = longitude;
        *convertedLatitude = latitude;
        return true;
    });
}
