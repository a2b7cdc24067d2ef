/*
 * Fills the map function table with the linked library's functions, once.
 */
#include "MapFunctions.h"

const MapFunctions& LinkedMapFunctions() {
    // Aggregate initialisation: each function must stay at the position of its field in
    // MapFunctions.
    static const MapFunctions functions{
        MAP_InitLangague,   MAP_InitMap,        MAP_IsLoadComplete, MAP_ShowToolbar,
        MAP_SetMapMarkerCB, MAP_SetCenter,      MAP_MoveWnd,        MAP_FreeMap,
        MAP_InsertVehicle,  MAP_SetVehicleName, MAP_UpdateVehicle,  MAP_SelectVehicle,
        MAP_DeleteVehicle,  MAP_TKInsertTrack,  MAP_TKDeleteTrack,  MAP_TKPushPoint,
        MAP_TKDrawPoint,    MAP_FixGps,         MAP_ConvertGps};
    return functions;
}
