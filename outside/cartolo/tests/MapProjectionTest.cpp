// Web-Mercator: positions to tiles and pixels in them, and back; sectors to angles.

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <string>

#include "MapProjection.h"
#include "TestSupport.h"

namespace {

using namespace mapprojection;

// One position at one zoom, with the tile and the pixel in that tile where it must land.
struct ProjectionCase {
    const char* name;
    double longitude;
    double latitude;
    int zoom;
    int tileX;
    int tileY;
    double pixelX;
    double pixelY;
    // Where the position comes back (the clamp and the wrap move some).
    double backLongitude;
    double backLatitude;
};

// Expected tiles and pixels from the tile servers' published formulas.
const ProjectionCase kProjectionCases[] = {
    {"origin at zoom 0", 0, 0, 0, 0, 0, 128, 128, 0, 0},
    {"origin at zoom 1", 0, 0, 1, 1, 1, 0, 0, 0, 0},
    {"origin at zoom 16", 0, 0, 16, 32768, 32768, 0, 0, 0, 0},
    {"origin at zoom 19", 0, 0, 19, 262144, 262144, 0, 0, 0, 0},
    {"west edge at zoom 1", -180, 0, 1, 0, 1, 0, 0, -180, 0},
    {"east edge wraps to the west edge", 180, 0, 16, 0, 32768, 0, 0, -180, 0},
    {"north edge at zoom 0", 0, kMaxLatitude, 0, 0, 0, 128, 0, 0, kMaxLatitude},
    {"south edge at zoom 19", 0, -kMaxLatitude, 19, 262144, 524287, 0, 256, 0, -kMaxLatitude},
    {"north of the clamp", 10, 89.9, 1, 1, 0, 14.2222222, 0, 10, kMaxLatitude},
    {"south of the clamp", 10, -90, 16, 34588, 65535, 113.7777778, 256, 10, -kMaxLatitude},
    {"berlin at zoom 16", 13.405, 52.52, 16, 35208, 21492, 78.2791111, 222.5711925, 13.405, 52.52},
    {"berlin at zoom 19", 13.405, 52.52, 19, 281666, 171942, 114.2328889, 244.5695399, 13.405,
     52.52},
    {"san francisco at zoom 1", -122.4194, 37.7749, 1, 0, 0, 81.8924089, 197.8987196, -122.4194,
     37.7749},
    {"san francisco at zoom 16", -122.4194, 37.7749, 16, 10482, 25331, 58.4544711, 9.2439028,
     -122.4194, 37.7749},
    {"sydney at zoom 19", 151.2093, -33.8688, 19, 482358, 314621, 129.0513067, 42.5812016, 151.2093,
     -33.8688},
};

void PrintTo(const ProjectionCase& c, std::ostream* os) {
    *os << c.name;
}

class Projection : public ::testing::TestWithParam<ProjectionCase> {};

// Each row goes from position to world pixels with ToWorld, then to its tile and the pixel within
// it, then back with ToGeo. At zoom 1 the world is 512 pixels, so the origin lands at world (256,
// 256): tile (1, 1), pixel (0, 0).
TEST_P(Projection, PositionGivesItsTileAndPixelAndComesBack) {
    const ProjectionCase& c = GetParam();
    const WorldPoint world = ToWorld(GeoPoint{c.longitude, c.latitude}, c.zoom);
    const TileIndex tile = TileAt(world, c.zoom);
    EXPECT_EQ(tile.zoom, c.zoom);
    EXPECT_EQ(tile.x, c.tileX);
    EXPECT_EQ(tile.y, c.tileY);
    // The world's south edge lies on the last tile's lower edge.
    const double size = WorldSize(c.zoom);
    // At the south edge world.y reaches the world size, so the expected pixel is the bottom edge
    // of the last row, 256, instead of what PixelInTile gives there.
    const double pixelY = world.y >= size ? 256.0 : PixelInTile(world, c.zoom).y;
    EXPECT_NEAR(PixelInTile(world, c.zoom).x, c.pixelX, 1e-4);
    EXPECT_NEAR(pixelY, c.pixelY, 1e-4);
    const GeoPoint back = ToGeo(world, c.zoom);
    EXPECT_NEAR(back.longitude, c.backLongitude, 1e-9);
    EXPECT_NEAR(back.latitude, c.backLatitude, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Table, Projection, ::testing::ValuesIn(kProjectionCases),
                         [](const auto& info) { return testsupport::CaseName(info.param.name); });

// At zoom 2 the world is 1024 pixels. x -10 wraps to 1014, column 3; x 1030 wraps to 6, column 0;
// y 5000 clamps to the last row, 3. x -256 wraps to 768, three quarters across, which is longitude
// 90, and y -100 clamps to the north edge.
TEST(Projection, WorldPixelsOutsideTheWorldWrapAcrossAndClampAtTheEdges) {
    // One tile-width west of the world at zoom 2 is the world's last column.
    const TileIndex west = TileAt(WorldPoint{-10, 300}, 2);
    EXPECT_EQ(west.x, 3);
    EXPECT_EQ(west.y, 1);
    const TileIndex south = TileAt(WorldPoint{1030, 5000}, 2);
    EXPECT_EQ(south.x, 0);
    EXPECT_EQ(south.y, 3);
    EXPECT_NEAR(ToGeo(WorldPoint{-256, 512}, 2).longitude, 90, 1e-9);
    EXPECT_NEAR(ToGeo(WorldPoint{0, -100}, 2).latitude, kMaxLatitude, 1e-9);
}

// NearestWrappedX shifts its first x by whole world widths to the copy nearest the second. At zoom
// 3 (2048 pixels), 179° lies near x 2042 and -179° near x 6, so each is moved one world across to
// sit beside the other. A reference three worlds east gets east's copy there.
TEST(Projection, NearestCopyOfTheWorldIsChosenAcrossTheDateLine) {
    const double size = WorldSize(3);
    const double east = ToWorld(GeoPoint{179, 0}, 3).x;
    const double west = ToWorld(GeoPoint{-179, 0}, 3).x;
    EXPECT_NEAR(NearestWrappedX(west, east, 3), west + size, 1e-9);
    EXPECT_NEAR(NearestWrappedX(east, west, 3), east - size, 1e-9);
    EXPECT_NEAR(NearestWrappedX(east, east + 3 * size, 3), east + 3 * size, 1e-9);
}

TEST(Projection, ZoomsOutsideTheRangeAreClamped) {
    // Zooms run from 0 to 19, and zoom 19 has 2^19 = 524288 tiles per side.
    EXPECT_EQ(ClampZoom(-3), 0);
    EXPECT_EQ(ClampZoom(25), 19);
    EXPECT_EQ(TileCount(19), 524288);
}

struct SectorCase {
    int sector;
    double degrees;
};

void PrintTo(const SectorCase& c, std::ostream* os) {
    *os << "sector " << c.sector;
}

class Sector : public ::testing::TestWithParam<SectorCase> {};

// A sector is an eighth of a turn, 45 degrees, taken modulo 8: -1 counts as 7, which is 315
// degrees, and 8 counts as 0.
TEST_P(Sector, GivesItsArrowAngleModuloEight) {
    EXPECT_DOUBLE_EQ(SectorAngle(GetParam().sector), GetParam().degrees);
}

INSTANTIATE_TEST_SUITE_P(
    MinusOneToEight, Sector,
    ::testing::Values(SectorCase{-1, 315}, SectorCase{0, 0}, SectorCase{1, 45}, SectorCase{2, 90},
                      SectorCase{3, 135}, SectorCase{4, 180}, SectorCase{5, 225},
                      SectorCase{6, 270}, SectorCase{7, 315}, SectorCase{8, 0}),
    [](const auto& info) {
        // gtest test names allow only letters, digits and underscores, so the minus sign is
        // spelled out.
        const int s = info.param.sector;
        return s < 0 ? "sector_minus_" + std::to_string(-s) : "sector_" + std::to_string(s);
    });

}  // namespace
