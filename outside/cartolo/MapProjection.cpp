/*
 * Converts between longitude and latitude, world pixels, tile indices and pixels inside a tile in
 * the Web-Mercator square. Every function passes the zoom through ClampZoom, so a zoom outside 0
 * to 19 behaves as the nearer bound. WrapLongitude and ClampLatitude turn non-finite degrees into
 * 0, which keeps ToWorld's result inside the square for any input.
 */
#include "MapProjection.h"

#include <algorithm>
#include <cmath>

namespace mapprojection {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

double WorldSize(int zoom) {
    // ldexp(256, zoom) is 256 · 2^zoom; zoom 19 gives 134217728.
    return std::ldexp(static_cast<double>(kTileSize), ClampZoom(zoom));
}

int TileCount(int zoom) {
    // At most 1 << 19 = 524288, which fits in an int.
    return 1 << ClampZoom(zoom);
}

int ClampZoom(int zoom) {
    return std::clamp(zoom, kMinZoom, kMaxZoom);
}

double WrapLongitude(double longitude) {
    if (!std::isfinite(longitude))
        return 0;
    // fmod keeps the dividend's sign, so negative results get 360 added: -190 gives -10, then 350,
    // then 170, and +180 gives 0, then -180.
    double wrapped = std::fmod(longitude + 180.0, 360.0);
    if (wrapped < 0)
        wrapped += 360.0;
    return wrapped - 180.0;
}

double ClampLatitude(double latitude) {
    if (!std::isfinite(latitude))
        return 0;
    return std::clamp(latitude, -kMaxLatitude, kMaxLatitude);
}

WorldPoint ToWorld(GeoPoint point, int zoom) {
    const double size = WorldSize(zoom);
    const double longitude = WrapLongitude(point.longitude);
    const double latitude = ClampLatitude(point.latitude) * kPi / 180.0;
    WorldPoint world;
    world.x = (longitude + 180.0) / 360.0 * size;
    // The Mercator y: kMaxLatitude makes asinh(tan) equal π, giving y = 0, and -kMaxLatitude gives
    // y = size.
    world.y = (1.0 - std::asinh(std::tan(latitude)) / kPi) / 2.0 * size;
    // Keeping x just below size means TileAt never computes a column equal to the tile count.
    world.x = std::clamp(world.x, 0.0, std::nextafter(size, 0.0));
    world.y = std::clamp(world.y, 0.0, size);
    return world;
}

GeoPoint ToGeo(WorldPoint point, int zoom) {
    const double size = WorldSize(zoom);
    GeoPoint geo;
    geo.longitude = WrapLongitude(point.x / size * 360.0 - 180.0);
    const double y = std::clamp(point.y, 0.0, size);
    // The inverse of the formula above: y = 0 gives atan(sinh(π)), which is kMaxLatitude.
    geo.latitude = ClampLatitude(std::atan(std::sinh(kPi * (1.0 - 2.0 * y / size))) * 180.0 / kPi);
    return geo;
}

TileIndex TileAt(WorldPoint point, int zoom) {
    const int count = TileCount(zoom);
    TileIndex tile;
    tile.zoom = ClampZoom(zoom);
    // C++ % keeps the sign, so column -1 at zoom 2 gives -1 % 4 = -1, then 3: the column left of 0
    // is the last one.
    long long x = static_cast<long long>(std::floor(point.x / kTileSize)) % count;
    if (x < 0)
        x += count;
    tile.x = static_cast<int>(x);
    tile.y = static_cast<int>(std::clamp(static_cast<long long>(std::floor(point.y / kTileSize)),
                                         0LL, static_cast<long long>(count - 1)));
    return tile;
}

WorldPoint PixelInTile(WorldPoint point, int zoom) {
    const double size = WorldSize(zoom);
    double x = std::fmod(point.x, size);
    if (x < 0)
        x += size;
    // Clamping y below size maps the bottom edge into the last row of tiles rather than into a row
    // that does not exist.
    const double y = std::clamp(point.y, 0.0, std::nextafter(size, 0.0));
    return WorldPoint{std::fmod(x, kTileSize), std::fmod(y, kTileSize)};
}

double NearestWrappedX(double x, double reference, int zoom) {
    const double size = WorldSize(zoom);
    // Shifts x by whole world widths: with size 256, x 10 and reference 250, round(0.9375) = 1
    // gives 266.
    return x + std::round((reference - x) / size) * size;
}

double SectorAngle(int32_t sector) {
    // The double modulo handles negative sectors: -1 gives 7, which is 315°.
    const int s = ((sector % 8) + 8) % 8;
    return s * 45.0;
}

}  // namespace mapprojection
