#pragma once

// The calls of the export library the GPS export makes: the program uses the library it
// links; tests may hand a table bound to another copy of it.

#include "Trackout.h"

using GpsExportCalls = GpsDataExportCalls;

// The linked library's calls.
inline GpsExportCalls LinkedGpsExportCalls() {
    GpsExportCalls calls;
    calls.Initialize = &GpsDataExport_Initialize;
    calls.UnInitialize = &GpsDataExport_UnInitialize;
    calls.OpenFile = &GpsDataExport_OpenFile;
    calls.ExportFile = &GpsDataExport_ExportFile;
    calls.GetFilePath = &GpsDataExport_GetFilePath;
    calls.GetErrorText = &GpsDataExport_GetErrorText;
    calls.SetBFrameCallBack = &GpsDataExport_SetBFrameCallBack;
    calls.SetEndCallBack = &GpsDataExport_SetEndCallBack;
    calls.Start = &GpsDataExport_Start;
    calls.Stop = &GpsDataExport_Stop;
    calls.CloseFile = &GpsDataExport_CloseFile;
    return calls;
}
