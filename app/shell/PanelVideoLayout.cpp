/*
 * Computes the panel's rectangles from the client area inset by kMargin. Height is split first,
 * with the curve strip at the bottom. Width is then split between the video, the picker column and
 * the map above it. Sized and Edges clamp negative sizes to zero, so a small client gives empty
 * rectangles instead of inverted ones.
 */
#include "PanelVideoLayout.h"

#include <algorithm>

namespace {

// A rectangle from its edges; one whose far edge lies before its near edge is empty there.
QRect Edges(int left, int top, int right, int bottom) {
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

QRect Sized(int x, int y, int width, int height) {
    return QRect(x, y, std::max(0, width), std::max(0, height));
}

}  // namespace

PanelVideoLayout PanelVideoLayout::Compute(const PanelVideoLayoutInput& in) {
    PanelVideoLayout out;
    if (in.fullScreen) {
        out.fullScreen = true;
        out.video = in.client;
        return out;
    }
    const int left = in.client.left() + kMargin;
    const int top = in.client.top() + kMargin;
    const int right = in.client.left() + in.client.width() - kMargin;
    const int bottom = in.client.top() + in.client.height() - kMargin;
    const int height = bottom - top;
    const int width = right - left;

    out.curveShown = in.showCurve == 1;
    // The curve takes 30% of the inner height. For a height of 600 that is 180, with the curve
    // drawn 4 pixels lower at a height of 176.
    const int curveHeight = out.curveShown ? static_cast<int>(0.3 * height) : 0;
    out.curve = Sized(left, bottom - curveHeight + 4, width, curveHeight - 4);
    const int chartsTop = bottom - curveHeight;

    const int picker = in.hidePicker == 1 ? 0 : kPickerWidth;
    const bool unfolded = in.pickerShown != 0;
    out.mapShown = in.showMap == 1;
    int video;
    // With the map shown, the video keeps 60% of the width whether or not the picker is unfolded.
    // Without the map, it fills the width, less the picker when unfolded.
    if (out.mapShown)
        video = static_cast<int>(0.6 * width);
    else
        video = unfolded ? width - picker : width;

    out.pickerArea = Edges(left + video, top, left + video + picker, chartsTop);
    // The picker sits 20 pixels in from the column's left edge and 8 from its right, with 3 pixels
    // at the top and bottom.
    out.picker = Sized(left + video + 20, top + 3, picker - 28, chartsTop - top - 6);
    out.video = Sized(left, top, video, chartsTop - top);

    // When the column is folded, the map starts 7 pixels past the video instead of past the
    // column.
    const int mapEdge = unfolded ? left + video + picker : left + video + 7;
    out.map = Sized(mapEdge + 5, top, right - mapEdge - 5, chartsTop - top);

    const QRect& area = out.pickerArea;
    const int areaBottom = area.top() + area.height();
    // The button is centred vertically; 4 is half its height of 8.
    out.foldButton =
        QRect(area.left() + 1, (area.top() + areaBottom) / 2 - 4, kFoldWidth, kFoldHeight);
    return out;
}
