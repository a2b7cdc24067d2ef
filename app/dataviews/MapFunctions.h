#pragma once

#include "Cartolo.h"

// The map library's functions as CGMap calls them: the ones of libcartolo, which the program
// links, or stand-ins of a test.
struct MapFunctions {
    decltype(&::MAP_InitLangague) InitLangague;
    decltype(&::MAP_InitMap) InitMap;
    decltype(&::MAP_IsLoadComplete) IsLoadComplete;
    decltype(&::MAP_ShowToolbar) ShowToolbar;
    decltype(&::MAP_SetMapMarkerCB) SetMapMarkerCB;
    decltype(&::MAP_SetCenter) SetCenter;
    decltype(&::MAP_MoveWnd) MoveWnd;
    decltype(&::MAP_FreeMap) FreeMap;
    decltype(&::MAP_InsertVehicle) InsertVehicle;
    decltype(&::MAP_SetVehicleName) SetVehicleName;
    decltype(&::MAP_UpdateVehicle) UpdateVehicle;
    decltype(&::MAP_SelectVehicle) SelectVehicle;
    decltype(&::MAP_DeleteVehicle) DeleteVehicle;
    decltype(&::MAP_TKInsertTrack) TKInsertTrack;
    decltype(&::MAP_TKDeleteTrack) TKDeleteTrack;
    decltype(&::MAP_TKPushPoint) TKPushPoint;
    decltype(&::MAP_TKDrawPoint) TKDrawPoint;
    decltype(&::MAP_FixGps) FixGps;
    decltype(&::MAP_ConvertGps) ConvertGps;
};

// libcartolo's own functions.
const MapFunctions& LinkedMapFunctions();
