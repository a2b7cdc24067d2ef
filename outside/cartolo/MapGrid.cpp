/*
 * Draws the coordinate grid shown when no tile is available. GridStep walks a fixed ladder of
 * round degree steps and takes the first one whose spacing at the zoom reaches a pixel minimum.
 * DrawGrid fills the land colour, then draws meridians and parallels at multiples of that step and
 * labels them through LongitudeLabel and LatitudeLabel. Both label functions use DegreeLabel,
 * which takes its decimal places from the step, so each label shows just the precision its step
 * needs. DrawGrid clips to the part of the view inside the world's vertical extent and restores
 * the painter state, so callers can draw it for one tile at a time.
 */
#include "MapGrid.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace mapgrid {

using namespace mapprojection;

namespace {

// The ladder ends at 90, which GridStep also returns when no step reaches the minimum spacing.
constexpr double kSteps[] = {0.0001, 0.0002, 0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,
                             0.2,    0.5,    1,      2,     5,     10,    15,   30,   45,   90};

// Multiplies by ten until the value is whole within 1e-9, at most six times: 0.05 gives 2, 15
// gives 0, 0.0002 gives 4.
int Decimals(double step) {
    int decimals = 0;
    double scaled = step;
    while (decimals < 6 && std::fabs(scaled - std::round(scaled)) > 1e-9) {
        scaled *= 10;
        ++decimals;
    }
    return decimals;
}

QString DegreeLabel(double value, double step, char positive, char negative) {
    const int decimals = Decimals(step);
    // Rounding to the step's decimals first makes 3 * 0.1 = 0.30000000000000004 print as 0.3, and
    // lets a value that is almost zero fall to the bare "0°" without a hemisphere letter.
    const double rounded = std::round(value * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
    if (rounded == 0)
        return QStringLiteral("0") + QChar(0x00b0);
    // Only the magnitude is printed and the sign becomes the letter, so -12.5 with step 0.5 gives
    // "12.5°W".
    QString text = QString::number(std::fabs(rounded), 'f', decimals) + QChar(0x00b0);
    if (rounded > 0)
        text += QLatin1Char(positive);
    else if (rounded < 0)
        text += QLatin1Char(negative);
    return text;
}

}  // namespace

double GridStep(int zoom, double minPixels) {
    // Example: zoom 3 is 2048 pixels wide, about 5.69 px per degree; 15° gives 85.3 px, which is
    // under 90, so 30° (170.7 px) is chosen. At zoom 0 even 90° gives only 64 px, so the fallback
    // 90 is returned.
    const double pixelsPerDegree = WorldSize(zoom) / 360.0;
    for (double step : kSteps) {
        if (step * pixelsPerDegree >= minPixels)
            return step;
    }
    return 90;
}

QString LongitudeLabel(double longitude, double step) {
    const double wrapped = WrapLongitude(longitude);
    // Both ends of the wrapped range stand for the same meridian, and WrapLongitude turns +180
    // into -180, so it gets one label without E or W.
    if (std::fabs(std::fabs(wrapped) - 180.0) < 1e-9)
        return QStringLiteral("180") + QChar(0x00b0);
    return DegreeLabel(wrapped, step, 'E', 'W');
}

QString LatitudeLabel(double latitude, double step) {
    return DegreeLabel(latitude, step, 'N', 'S');
}

void DrawGrid(QPainter* painter, const QRectF& view, WorldPoint origin, int zoom) {
    const double size = WorldSize(zoom);
    // The view's rows, clamped to the world's vertical extent in widget pixels; rows above or
    // below the world keep the caller's fill.
    const double top = std::max(view.top(), -origin.y);
    const double bottom = std::min(view.bottom(), size - origin.y);
    if (bottom <= top || view.width() <= 0)
        return;
    painter->save();
    const QRectF area(view.left(), top, view.width(), bottom - top);
    painter->setClipRect(area, Qt::IntersectClip);
    painter->fillRect(area, kLandColor);
    const double step = GridStep(zoom);
    const QFontMetricsF metrics(painter->font());
    const QPen line(kLineColor, 1);

    // Meridians, labelled along the area's bottom edge.
    const double westEdge = (origin.x + view.left()) / size * 360.0 - 180.0;
    const double eastEdge = (origin.x + view.right()) / size * 360.0 - 180.0;
    // Running from floor to ceil also draws a meridian just past each edge; the clip hides what
    // falls outside.
    for (double k = std::floor(westEdge / step); k <= std::ceil(eastEdge / step); ++k) {
        const double longitude = k * step;
        // Rounding and then adding 0.5 puts the 1-pixel line on a pixel centre, so it stays sharp
        // instead of blurring over two columns.
        const double x = std::round((longitude + 180.0) / 360.0 * size - origin.x) + 0.5;
        painter->setPen(line);
        painter->drawLine(QPointF(x, top), QPointF(x, bottom));
        const QString label = LongitudeLabel(longitude, step);
        // A label is drawn only if its whole text fits between the view's left and right edges.
        if (x + 3 < view.left() || x + 3 + metrics.horizontalAdvance(label) > view.right())
            continue;  // a label cut by the edge reads as another number
        painter->setPen(kLabelColor);
        painter->drawText(QPointF(x + 3, bottom - metrics.descent() - 3), label);
    }

    // Parallels, labelled along the area's right edge.
    const double north = ToGeo(WorldPoint{0, origin.y + top}, zoom).latitude;
    const double south = ToGeo(WorldPoint{0, origin.y + bottom}, zoom).latitude;
    for (double k = std::floor(south / step); k <= std::ceil(north / step); ++k) {
        const double latitude = k * step;
        // Multiples of a large step can lie beyond the square, for example ±90 with step 90; those
        // have no row.
        if (std::fabs(latitude) > kMaxLatitude)
            continue;
        // Rows come from the Mercator projection, so parallels at an equal step spread further
        // apart toward the poles.
        const double y = std::round(ToWorld(GeoPoint{0, latitude}, zoom).y - origin.y) + 0.5;
        if (y < top || y > bottom)
            continue;
        painter->setPen(line);
        painter->drawLine(QPointF(view.left(), y), QPointF(view.right(), y));
        const QString label = LatitudeLabel(latitude, step);
        // Labels sit above their line; one whose text would rise above the area's top is left out,
        // but its line is still drawn.
        if (y - metrics.height() < top)
            continue;
        painter->setPen(kLabelColor);
        painter->drawText(
            QPointF(view.right() - metrics.horizontalAdvance(label) - 4, y - metrics.descent() - 2),
            label);
    }
    painter->restore();
}

}  // namespace mapgrid
