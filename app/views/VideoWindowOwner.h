#pragma once

// What the channel windows and the configuration dialog need of the video view (CDlgVideo):
// the window-count choices, and for each channel window the selection, the layout toggle, the
// play state and the engine player's per-channel calls. The view implements both; tests give
// their own.

#include "ShellFunctions.h"
#include "VideoWindowCount.h"

class IVideoWindowOwner : public IVideoWindowCount {
public:
    // A click on channel window `index` highlights it (and moves the sound to it).
    virtual void SelectWindow(int index) = 0;
    virtual int GetSelectedWindow() const = 0;
    // A double click: one window enlarged, or back to the split view.
    virtual void ToggleSingle(int index) = 0;
    // Every channel window places its picture again and the engine follows the windows.
    virtual void RefreshAllWindows() = 0;

    // Whether a player is open, and the recording (file group) it plays; false when none.
    virtual bool IsPlayerOpen() const = 0;
    virtual bool GetShownGroup(FileGroupCopy* group) const = 0;
    // The engine's picture size of a channel; false when it does not know it.
    virtual bool GetVideoSize(int channel, int* width, int* height) const = 0;
    // Zoom and pan of a channel's picture (per-mille positions, zoom in percent).
    virtual void SetZoom(int channel, int x, int y, int percent) = 0;
    virtual void SetOffsetStart(int channel, int pressed, int x, int y) = 0;
    virtual void SetOffsetEnd(int channel, int x, int y) = 0;

    // Mirrored pictures: one channel, and all channels of the recording together.
    virtual bool IsMirrored(int channel) const = 0;
    virtual bool IsAllMirrored() const = 0;
    virtual void ToggleMirror(int channel) = 0;
    virtual void MirrorAll() = 0;

    // The main window's full screen.
    virtual bool IsFullScreen() const = 0;
    virtual void SwitchFullScreen() = 0;
};
