#pragma once

// libcartolo: the map library. A map is a Qt widget inside a host widget of the caller,
// with vehicles, tracks and a toolbar; its background is drawn from map tiles when a tile
// source is configured in cartolo.ini, and as a coordinate grid otherwise.
//
// Every function returns 0 on success and 1 on failure. Texts are NUL-terminated UTF-16;
// coordinates given as texts are decimal numbers in the C form ("116.3912345"), the same in
// every locale. A text that is missing, not a number, not finite or out of range (longitude
// beyond ±180, latitude beyond ±90) fails its call, which then changes nothing.
//
// The functions belong to the thread of the QApplication, which must exist: a call from any
// other thread fails, as does every call but MAP_Initialize before MAP_Initialize or after
// MAP_UnInitialize, and every call naming an unknown map, vehicle or track or a map whose
// host widget has gone. Failures are logged.
//
// Map handles and track ids are non-zero numbers the library hands out; vehicle ids are the
// caller's, per map. The reserved arguments (MAP_InitMap's 0, "default" and 1, the last
// argument of MAP_SetCenter and MAP_UpdateVehicle) have no effect. The library's few texts
// are English whatever MAP_InitLangague names.

#include <cstdint>

#define MAP_API extern "C" __attribute__((visibility("default")))

// Marker callback: `kind` 1 when the operator chose a map type in the toolbar's chooser,
// `text` its value in decimal, the two numbers 0. Called on the UI thread.
extern "C" typedef void (*MAP_MARKER_CALLBACK)(int32_t kind, const char16_t* text, int32_t value1,
                                               int32_t value2, void* user);

MAP_API int32_t MAP_Initialize();
// Frees every map still there.
MAP_API int32_t MAP_UnInitialize();
MAP_API int32_t MAP_InitLangague(const char16_t* name);

// Makes a map of `mapType` in `parent`, a QWidget* of the caller: an ordinary child that
// fills it (follows its size; MAP_MoveWnd fits it again), so snapshots of the host show it.
// `zoom` 0 (the world) to 19 (streets), clamped; the centre as coordinate texts. `typeList`
// names the map types the toolbar's chooser offers, "0,1,3"; captions and tile sources come
// from cartolo.ini. The map's handle goes to *handle.
MAP_API int32_t MAP_InitMap(int32_t mapType, void* parent, int32_t zoom, const char16_t* longitude,
                            const char16_t* latitude, int32_t reserved1, const char16_t* reserved2,
                            int32_t reserved3, const char16_t* typeList, int32_t* handle);
// 0 once the map exists (its tiles follow on their own).
MAP_API int32_t MAP_IsLoadComplete(int32_t handle);
// Shows the toolbar `margin` pixels from the map's top-left corner; the map-type chooser
// with it when `showTypes` is not 0.
MAP_API int32_t MAP_ShowToolbar(int32_t handle, int32_t margin, int32_t showTypes);
MAP_API int32_t MAP_SetMapMarkerCB(int32_t handle, void* user, MAP_MARKER_CALLBACK callback);
MAP_API int32_t MAP_SetCenter(int32_t handle, const char16_t* longitude, const char16_t* latitude,
                              int32_t zoom, int32_t reserved);
// Fits the map to its host again.
MAP_API int32_t MAP_MoveWnd(int32_t handle);
// Removes the map with its vehicles and tracks; the handle is unknown afterwards.
MAP_API int32_t MAP_FreeMap(int32_t handle);

// Fails for an id the map already has.
MAP_API int32_t MAP_InsertVehicle(int32_t handle, int32_t id);
MAP_API int32_t MAP_SetVehicleName(int32_t handle, int32_t id, const char16_t* name);
// Places the vehicle. `direction` is its sector: 0 north, then clockwise in steps of 45°,
// taken modulo 8. `label` and `label2` are drawn beside it; `popupHtml` is the rich text
// (Qt's subset of HTML, ".b" bold) shown while the vehicle is selected; it loads no picture
// or other resource.
MAP_API int32_t MAP_UpdateVehicle(int32_t handle, int32_t id, const char16_t* longitude,
                                  const char16_t* latitude, int32_t direction, int32_t reserved,
                                  const char16_t* label, const char16_t* label2,
                                  const char16_t* popupHtml);
// Selects the vehicle: its popup shows (a click on a vehicle selects or unselects it too).
MAP_API int32_t MAP_SelectVehicle(int32_t handle, int32_t id);
MAP_API int32_t MAP_DeleteVehicle(int32_t handle, int32_t id);

// A track is a line through the points pushed to it; pushed points show once drawn.
MAP_API int32_t MAP_TKInsertTrack(int32_t handle, int32_t* track);
MAP_API int32_t MAP_TKDeleteTrack(int32_t track);
MAP_API int32_t MAP_TKPushPoint(int32_t track, const char16_t* longitude, const char16_t* latitude);
MAP_API int32_t MAP_TKDrawPoint(int32_t track);

// The tiles are WGS-84: both give checked coordinates back unchanged (finite, longitude
// within ±180, latitude within ±90), whatever the two systems named.
MAP_API int32_t MAP_FixGps(double longitude, double latitude, double* fixedLongitude,
                           double* fixedLatitude);
MAP_API int32_t MAP_ConvertGps(int32_t from, double longitude, double latitude, int32_t to,
                               double* convertedLongitude, double* convertedLatitude);
