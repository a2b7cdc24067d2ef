#pragma once

#include <cstdint>

// Web-Mercator as the tile servers use it: the world is a square of 256 << zoom pixels,
// x growing east from longitude -180, y growing south from latitude +85.0511 (the latitude
// at which the square closes). Positions in that square are "world pixels".
namespace mapprojection {

constexpr int kTileSize = 256;
constexpr int kMinZoom = 0;
constexpr int kMaxZoom = 19;
constexpr double kMaxLatitude = 85.0511287798066;

struct WorldPoint {
    double x = 0;
    double y = 0;
};

struct GeoPoint {
    double longitude = 0;
    double latitude = 0;
};

struct TileIndex {
    int zoom = 0;
    int x = 0;
    int y = 0;
    bool operator==(const TileIndex&) const = default;
};

// Side of the world square at `zoom`, in pixels.
double WorldSize(int zoom);
// Tiles per side at `zoom`.
int TileCount(int zoom);
int ClampZoom(int zoom);

// Longitude brought into [-180, 180).
double WrapLongitude(double longitude);
// Latitude clamped to the square's ±85.0511°.
double ClampLatitude(double latitude);

// Longitude wrapped and latitude clamped first, so the result always lies in the square
// (x in [0, size), y in [0, size]).
WorldPoint ToWorld(GeoPoint point, int zoom);
// Inverse of ToWorld; x outside the square wraps, y outside it is clamped.
GeoPoint ToGeo(WorldPoint point, int zoom);

// The tile that holds a world pixel: x wrapped around the world, y clamped into it.
TileIndex TileAt(WorldPoint point, int zoom);
// Pixel inside that tile, each coordinate in [0, 256).
WorldPoint PixelInTile(WorldPoint point, int zoom);

// x brought to the copy of the world nearest `reference` (for drawing across 180°).
double NearestWrappedX(double x, double reference, int zoom);

// Direction sector (0 north, then clockwise in steps of 45°) taken modulo 8, as degrees
// clockwise from north.
double SectorAngle(int32_t sector);

}  // namespace mapprojection
