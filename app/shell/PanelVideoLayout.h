#pragma once

// Where the video panel puts its parts for a client size and the settings that show or hide
// them: the video view at the left, the picker column beside it, the map frame at the right,
// the curve dialog along the bottom and the fold button at the picker column's left edge.
// A pure function, so the panel and its tests share it.

#include <QRect>

struct PanelVideoLayoutInput {
    QRect client;             // the panel's client rectangle
    bool fullScreen = false;  // the video view alone takes the client area
    int showMap = 1;          // "VIDEO" "ShowMap"
    int showCurve = 1;        // "VIDEO" "ShowCurve"
    int hidePicker = 0;       // "Picker" "HidePicker": no picker column at all
    int pickerShown = 1;      // "Picker" "ShowPicker": the column is unfolded
};

struct PanelVideoLayout {
    static constexpr int kMargin = 5;
    static constexpr int kPickerWidth = 120;
    static constexpr int kFoldWidth = 9;
    static constexpr int kFoldHeight = 8;

    // In full screen only `video` is set; the other parts keep their places.
    bool fullScreen = false;
    QRect video;
    bool curveShown = false;
    QRect curve;
    // The picker column, painted by the panel, and the picker inside it.
    QRect pickerArea;
    QRect picker;
    bool mapShown = false;
    QRect map;
    QRect foldButton;

    static PanelVideoLayout Compute(const PanelVideoLayoutInput& in);
};
