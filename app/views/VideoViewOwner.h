#pragma once

// What the video view (CDlgVideo) asks of the windows around it: the main dialog (map,
// frame information, file information, full screen) and the video panel (picker, sensor,
// speed and input/output curves). The main dialog implements it; tests give a recording one.
// Every call comes on the UI thread.

#include <cstdint>
#include <vector>

#include "AVPlay.h"
#include "ShellFunctions.h"

class CAVPlayer;

class IVideoViewOwner {
public:
    virtual ~IVideoViewOwner() = default;

    // After a recording opened: centre the map on the player's first GPS fix (nothing without
    // a valid one).
    virtual void CenterMapOnFirstGps(CAVPlayer* player) = 0;
    // After play stopped: the map's vehicle and track go.
    virtual void ClearMapVehicle() = 0;
    // After a seek: the map's track goes (the vehicle stays).
    virtual void ClearMapTrack() = 0;
    // The file information of the recording that opened.
    virtual void SetCurrentFileGroup(const PlayInfo& info) = 0;
    // The frame-information callback and its user value (a receiver id) registered at every
    // open; a null function registers none.
    virtual AVPLAY_BFrameCallBack GetFrameCallBack(uintptr_t* user) = 0;
    // The main window's full screen on or off.
    virtual void SwitchFullScreen() = 0;

    // The picker shows entry `index` of the play list as the one playing.
    virtual void SelectPickerItem(int index) = 0;
    // The sensor curve: its samples cleared (a new entry plays), and the date of the
    // recording it shows.
    virtual void ClearSensorCurve() = 0;
    virtual void SetSensorDate(const SYSTEMTIME& date) = 0;
    // The speed and input/output curves lose their samples after `secondOfDay` (a seek).
    virtual void CutCurvesAfter(int secondOfDay) = 0;

    // The view no longer shows these entries (its list was replaced, or it is going): their
    // preview pictures are the thumbnail cache's to keep or delete.
    virtual void ReleasePreviews(const std::vector<FileGroupCopy>& entries) = 0;
};
