#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

#include "MapProjection.h"

class QPainter;

// The coordinate grid drawn where no tile is at hand: meridians and parallels at a round
// degree step that keeps them some way apart, labelled in degrees.
namespace mapgrid {

inline const QColor kLandColor{0xf2, 0xef, 0xe9};
inline const QColor kLineColor{0xc9, 0xc3, 0xb8};
inline const QColor kLabelColor{0x6b, 0x65, 0x5a};
// Beyond the world's top and bottom edge.
inline const QColor kOutsideColor{0xd6, 0xd2, 0xca};

// The degree step at `zoom`: the smallest round step whose meridians lie at least
// `minPixels` apart.
double GridStep(int zoom, double minPixels = 90.0);
// "0°", "12.5°E", "30°S", "180°".
QString LongitudeLabel(double longitude, double step);
QString LatitudeLabel(double latitude, double step);

// Draws the grid over the part `view` (widget pixels) of a map whose top-left corner lies
// at world pixel `origin` (x unwrapped), with labels along the part's bottom and right edge.
void DrawGrid(QPainter* painter, const QRectF& view, mapprojection::WorldPoint origin, int zoom);

}  // namespace mapgrid
