// The map widget through the MAP_* calls: tiles, grid, vehicles, popups, tracks, toolbar,
// mouse, and the host it lives in.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>
#include <ostream>

#include "MapGrid.h"
#include "MapLibrary.h"
#include "MapTestFixture.h"
#include "MapToolbar.h"
#include "MapWidget.h"
#include "PopupDocument.h"
#include "TileStore.h"

namespace {

using namespace mapprojection;
using namespace maptest;

// Where a position lies on a host of kSide pixels centred on `center`, computed from the
// projection alone.
QPointF Expected(GeoPoint point, GeoPoint center, int zoom) {
    // Both points go to world pixels at `zoom`. The point's x is taken from the world copy nearest
    // the centre, so positions across the date line still land near it, and the centre maps to
    // (256, 256). A point equal to the centre yields exactly (256, 256).
    const WorldPoint p = ToWorld(point, zoom);
    const WorldPoint c = ToWorld(center, zoom);
    return QPointF(NearestWrappedX(p.x, c.x, zoom) - c.x + MapFixture::kSide / 2.0,
                   p.y - c.y + MapFixture::kSide / 2.0);
}

QColor PixelAt(const QImage& image, QPointF point) {
    // Flooring picks the pixel that contains the point, rather than rounding to a neighbour.
    return image.pixelColor(static_cast<int>(std::floor(point.x())),
                            static_cast<int>(std::floor(point.y())));
}

class MapWidgetTest : public MapFixture {
protected:
    // The tile folder lives in the test's temporary folder, so parallel tests never share tiles.
    QString TileFolder() const { return QString::fromStdString(m_dir.path()) + "tiles"; }
    // The configuration names one map type reading from the generated folder; MAXZOOM defaults to
    // 19.
    std::string FolderConfig(int maxZoom = 19) const {
        return "[MAP_0]\nNAME=Generated\nTILES=" + TileFolder().toStdString() +
               "\nMAXZOOM=" + std::to_string(maxZoom) + "\n";
    }
    // The label is always "12.5 km/h" and the second label empty; RefusedCoordinatesChangeNothing
    // relies on that label.
    void Place(int32_t map, int32_t id, GeoPoint at, int sector, const char16_t* popup = u"") {
        const std::u16string lon = CoordinateText(at.longitude);
        const std::u16string lat = CoordinateText(at.latitude);
        ASSERT_EQ(MAP_UpdateVehicle(map, id, lon.c_str(), lat.c_str(), sector, 0, u"12.5 km/h", u"",
                                    popup),
                  0);
    }
};

struct TilePositionCase {
    const char* name;
    GeoPoint position;
};

// Prints only the case name in failure messages instead of the struct's raw bytes.
void PrintTo(const TilePositionCase& c, std::ostream* os) {
    *os << c.name;
}

class TilePixel : public MapWidgetTest, public ::testing::WithParamInterface<TilePositionCase> {};

TEST_P(TilePixel, HasTheColourOfTheTileThePositionLiesIn) {
    // Writes zooms 0 to 3: 1 + 4 + 16 + 64 = 85 tiles.
    WriteTileFolder(TileFolder(), 3);
    Start(FolderConfig());
    const GeoPoint center{10, 45};
    const int32_t map = MakeMap(0, 3, center.longitude, center.latitude);
    ASSERT_NE(map, 0);
    const GeoPoint at = GetParam().position;
    const QPointF screen = Expected(at, center, 3);
    // The sampled pixel must lie inside the host, between y 60 and y 482.
    ASSERT_TRUE(QRectF(0, 60, kSide, kSide - 90).contains(screen)) << "outside the test's view";
    const WorldPoint world = ToWorld(at, 3);
    // A point within 3 pixels of a tile edge is refused, because a one-pixel shift could sample
    // the neighbouring tile.
    const WorldPoint inTile = PixelInTile(world, 3);
    ASSERT_TRUE(inTile.x > 3 && inTile.x < 253 && inTile.y > 3 && inTile.y < 253)
        << "too near a tile's edge to tell";
    const QColor expected = TileColor(TileAt(world, 3));
    // Tiles load asynchronously, so the host is grabbed again on each poll until the colour
    // appears.
    EXPECT_TRUE(WaitFor([&] { return Near(PixelAt(Shot(), screen), expected); }))
        << PixelAt(Shot(), screen).name().toStdString() << " instead of "
        << expected.name().toStdString();
}

// Each case name becomes the instance name through CaseName.
INSTANTIATE_TEST_SUITE_P(Positions, TilePixel,
                         ::testing::Values(TilePositionCase{"centre", {10, 45}},
                                           TilePositionCase{"west", {-20, 50}},
                                           TilePositionCase{"east", {40, 40}},
                                           TilePositionCase{"south", {15, 25}},
                                           TilePositionCase{"north", {3, 60}}),
                         [](const auto& info) { return testsupport::CaseName(info.param.name); });

// The source stops at zoom 2, so at zoom 5 each of its pixels is stretched 2^(5-2) = 8 times.
TEST_F(MapWidgetTest, ZoomsDeeperThanTheSourceEnlargeItsDeepestTiles) {
    WriteTileFolder(TileFolder(), 2);
    Start(FolderConfig(2));
    const GeoPoint center{10, 45};
    const int32_t map = MakeMap(0, 5, center.longitude, center.latitude);
    ASSERT_NE(map, 0);
    // Zoom 5 shows parts of zoom-2 tiles: the pixel at a position has the colour of the
    // zoom-2 tile it lies in.
    for (GeoPoint at : {GeoPoint{10, 45}, GeoPoint{5, 40}, GeoPoint{14, 48}}) {
        const QPointF screen = Expected(at, center, 5);
        // The expected colour comes from the zoom-2 tile holding the position, not from a zoom-5
        // index.
        const QColor expected = TileColor(TileAt(ToWorld(at, 2), 2));
        EXPECT_TRUE(WaitFor([&] { return Near(PixelAt(Shot(), screen), expected); }))
            << at.longitude << "," << at.latitude;
    }
}

TEST_F(MapWidgetTest, MissingAndBrokenTilesShowTheGrid) {
    const GeoPoint center{10, 45};
    // `missing` is the tile under the centre and is never written. `broken` is its east neighbour,
    // written as a file that is no PNG.
    const TileIndex missing = TileAt(ToWorld(center, 3), 3);
    const TileIndex broken{3, missing.x + 1, missing.y};
    WriteTileFolder(TileFolder(), 3, [&](TileIndex t) { return t == missing; });
    QFile garbage(QStringLiteral("%1/3/%2/%3.png").arg(TileFolder()).arg(broken.x).arg(broken.y));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("no picture in here");
    garbage.close();
    Start(FolderConfig());
    const int32_t map = MakeMap(0, 3, center.longitude, center.latitude);
    ASSERT_NE(map, 0);
    // A neighbour that exists arrives; the store has finished with the others by then.
    const TileIndex present{3, missing.x, missing.y - 1};
    // `origin` is the world pixel at the host's top-left corner. A tile's square then starts at
    // t.x * 256 - origin.x, clipped to the host.
    const WorldPoint origin{ToWorld(center, 3).x - kSide / 2.0, ToWorld(center, 3).y - kSide / 2.0};
    auto tileRect = [&](TileIndex t) {
        return QRect(static_cast<int>(t.x * 256 - origin.x), static_cast<int>(t.y * 256 - origin.y),
                     256, 256)
            .intersected(QRect(0, 0, kSide, kSide));
    };
    // Returns the fraction of the area's pixels within 2 of `color`; an area of 256 by 100 pixels
    // with 23040 matches gives 0.9.
    auto share = [&](const QImage& shot, QRect area, QColor color) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += Near(shot.pixelColor(x, y), color, 2) ? 1 : 0;
        return count / static_cast<double>(area.width() * area.height());
    };
    // The present tile being 90% its own colour shows its image arrived.
    ASSERT_TRUE(
        WaitFor([&] { return share(Shot(), tileRect(present), TileColor(present)) > 0.9; }));
    // Once nothing is pending, the missing and broken tiles have been tried, so their squares show
    // their final state.
    ASSERT_TRUE(WaitFor([&] { return CMapLibrary::Instance().Store()->PendingCount() == 0; }));
    const QImage shot = Shot();
    for (TileIndex t : {missing, broken}) {
        const QRect area = tileRect(t);
        ASSERT_FALSE(area.isEmpty());
        // Grid squares are mostly land colour with some line pixels, and never the tile's own
        // colour.
        EXPECT_GT(share(shot, area, mapgrid::kLandColor), 0.8) << t.x;
        EXPECT_GT(share(shot, area, mapgrid::kLineColor), 0.0) << "grid lines in tile " << t.x;
        EXPECT_EQ(share(shot, area, TileColor(t)), 0.0);
    }
}

TEST_F(MapWidgetTest, WithoutSourceTheMapIsAGridWithDegreeLabels) {
    Start();
    const int32_t map = MakeMap(0, 3, 10, 45);
    ASSERT_NE(map, 0);
    const QImage shot = Shot();
    int land = 0, line = 0, label = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const QColor c = shot.pixelColor(x, y);
            // The bool results add as 0 or 1, counting matching pixels.
            land += Near(c, mapgrid::kLandColor, 2);
            line += Near(c, mapgrid::kLineColor, 2);
            // Label pixels get tolerance 30, since antialiased text blends into the land colour.
            label += Near(c, mapgrid::kLabelColor, 30);
        }
    }
    // More than half the host is land, and line pixels exceed two full rows' worth.
    EXPECT_GT(land, kSide * kSide / 2);
    EXPECT_GT(line, 2 * kSide);
    EXPECT_GT(label, 50) << "degree labels";
    EXPECT_EQ(mapgrid::LongitudeLabel(30, 30), QStringLiteral("30°E"));
    // -180 prints as 180° with no hemisphere letter.
    EXPECT_EQ(mapgrid::LongitudeLabel(-180, 30), QStringLiteral("180°"));
    EXPECT_EQ(mapgrid::LatitudeLabel(-12.5, 0.5), QStringLiteral("12.5°S"));
    // Zero latitude has no hemisphere letter.
    EXPECT_EQ(mapgrid::LatitudeLabel(0, 0.5), QStringLiteral("0°"));
}

struct ArrowCase {
    int sector;
    QPointF inside;   // from the position, in the arrow
    QPointF outside;  // from the position, behind the arrow's notch
};

void PrintTo(const ArrowCase& c, std::ostream* os) {
    *os << "sector " << c.sector;
}

class VehicleArrow : public MapWidgetTest, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(VehicleArrow, LiesAtItsProjectedPositionPointingAlongItsSector) {
    Start();
    const GeoPoint center{116.39, 39.91};
    const int32_t map = MakeMap(0, 16, center.longitude, center.latitude);
    ASSERT_NE(map, 0);
    const GeoPoint at{116.3912345, 39.9093};
    ASSERT_EQ(MAP_InsertVehicle(map, 7), 0);
    Place(map, 7, at, GetParam().sector);
    const QPointF screen = Expected(at, center, 16);
    const QImage shot = Shot();
    // The position itself and a point 6 pixels along the sector are vehicle colour. The point
    // behind the notch must fail even the looser tolerance of 60.
    EXPECT_TRUE(Near(PixelAt(shot, screen), CMapWidget::kVehicleColor, 30));
    EXPECT_TRUE(Near(PixelAt(shot, screen + GetParam().inside), CMapWidget::kVehicleColor, 30));
    EXPECT_FALSE(Near(PixelAt(shot, screen + GetParam().outside), CMapWidget::kVehicleColor, 60));
    ASSERT_EQ(MAP_SelectVehicle(map, 7), 0);
    // Selection repaints the arrow in the selected colour.
    EXPECT_TRUE(Near(PixelAt(Shot(), screen), CMapWidget::kSelectedVehicleColor, 30));
}

// Sector 0 points up, 2 right, 4 down and 6 left. Sector 10 draws like 2 and -2 like 6, so sectors
// are taken modulo 8.
INSTANTIATE_TEST_SUITE_P(
    Sectors, VehicleArrow,
    ::testing::Values(ArrowCase{0, {0, -6}, {0, 8}}, ArrowCase{2, {6, 0}, {-8, 0}},
                      ArrowCase{4, {0, 6}, {0, -8}}, ArrowCase{6, {-6, 0}, {8, 0}},
                      ArrowCase{10, {6, 0}, {-8, 0}}, ArrowCase{-2, {-6, 0}, {8, 0}}),
    [](const auto& info) {
        const int s = info.param.sector;
        // Instance names may hold only letters, digits and underscores, so a minus sign is spelled
        // out.
        return s < 0 ? "sector_minus_" + std::to_string(-s) : "sector_" + std::to_string(s);
    });

TEST_F(MapWidgetTest, APopupLoadsNoPictureItNames) {
    Start();
    const QString red = QString::fromStdString(m_dir.file("red.png"));
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(red, "PNG"));
    const QString html = QStringLiteral(
                             "<span class ='b'>Speed:</span>12.5 km/h<br/>"
                             "<img src=\"file://%1\" width=\"60\" height=\"60\"/>"
                             "<img src=\"%1\"/><img src=\"red.png\"/>")
                             .arg(red);
    const std::u16string popup = html.toStdU16String();
    const int32_t map = MakeMap(0, 12, 10, 45);
    ASSERT_EQ(MAP_InsertVehicle(map, 1), 0);
    Place(map, 1, GeoPoint{10, 44.99}, 0, popup.c_str());
    ASSERT_EQ(MAP_SelectVehicle(map, 1), 0);
    const QImage shot = Shot();
    int reds = 0, white = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const QColor c = shot.pixelColor(x, y);
            // A strongly red pixel anywhere would mean the picture was drawn.
            reds += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            // White pixels count the popup's background; 254 grey is accepted within 1.
            white += c == QColor(Qt::white) || Near(c, QColor(254, 254, 254), 1);
        }
    }
    EXPECT_EQ(reds, 0) << "the picture was loaded";
    EXPECT_GT(white, 1000) << "no popup drawn";

    CPopupDocument document(html);
    // Asking for the size lays the document out, which is when it asks for the pictures and
    // refuses them.
    document.size();
    EXPECT_GT(document.RefusedCount(), 0);
}

TEST_F(MapWidgetTest, PopupCaptionsOfClassBAreBold) {
    CPopupDocument document(QStringLiteral("<span class ='b'>Time:</span>12:00<br/>"));
    QTextCursor cursor(&document);
    // Position 2 lies inside "Time:"; position 8 lies in "12:00", after the caption's five
    // characters.
    cursor.setPosition(2);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    cursor.setPosition(8);
    EXPECT_NE(cursor.charFormat().fontWeight(), QFont::Bold);
}

TEST_F(MapWidgetTest, ClickOnAVehicleShowsAndHidesItsPopup) {
    Start();
    const GeoPoint center{10, 45};
    const int32_t map = MakeMap(0, 14, center.longitude, center.latitude);
    ASSERT_EQ(MAP_InsertVehicle(map, 3), 0);
    Place(map, 3, GeoPoint{10.01, 45.01}, 0, u"<b>hello</b>");
    CMapWidget* widget = Widget(map);
    const QPoint at = Expected(GeoPoint{10.01, 45.01}, center, 14).toPoint();
    // Press and release are sent straight to the widget, with no real mouse.
    auto click = [&](QPoint point) {
        QMouseEvent press(QEvent::MouseButtonPress, point, widget->mapToGlobal(point),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, point, widget->mapToGlobal(point),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
    };
    // A click on the vehicle selects it, a second click deselects it, and a click 100 pixels off
    // selects nothing.
    click(at);
    EXPECT_EQ(widget->Selected(), 3);
    click(at);
    EXPECT_FALSE(widget->Selected());
    click(at + QPoint(100, 100));
    EXPECT_FALSE(widget->Selected());
}

TEST_F(MapWidgetTest, WheelZoomKeepsThePlaceUnderTheCursor) {
    Start();
    const int32_t map = MakeMap(0, 10, 10, 45);
    CMapWidget* widget = Widget(map);
    const QPointF cursor(100, 380);
    const WorldPoint c = ToWorld(widget->Center(), 10);
    // `under` is the place under the cursor before any zoom, derived from the widget's centre.
    const GeoPoint under =
        ToGeo(WorldPoint{c.x - kSide / 2.0 + cursor.x(), c.y - kSide / 2.0 + cursor.y()}, 10);
    // The deltas sum to zero, and the map ends at zoom 10 again.
    for (int delta : {120, 240, -360}) {
        QWheelEvent wheel(cursor, widget->mapToGlobal(cursor), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
        const QPointF now = widget->ScreenPosition(under);
        EXPECT_NEAR(now.x(), cursor.x(), 1.0) << delta;
        EXPECT_NEAR(now.y(), cursor.y(), 1.0) << delta;
    }
    EXPECT_EQ(widget->Zoom(), 10);
}

TEST_F(MapWidgetTest, ZoomStaysWithinItsRange) {
    Start();
    // Zoom 25 is clamped to 19 and -3 to 0; the buttons and signals cannot leave 0 to 19.
    const int32_t map = MakeMap(0, 25, 10, 45);
    CMapWidget* widget = Widget(map);
    EXPECT_EQ(widget->Zoom(), 19);
    emit widget->Toolbar()->ZoomIn();
    EXPECT_EQ(widget->Zoom(), 19);
    EXPECT_EQ(MAP_SetCenter(map, u"10", u"45", -3, 0), 0);
    EXPECT_EQ(widget->Zoom(), 0);
    widget->Toolbar()->ZoomOutButton()->click();
    EXPECT_EQ(widget->Zoom(), 0);
    widget->Toolbar()->ZoomInButton()->click();
    EXPECT_EQ(widget->Zoom(), 1);
}

// Drags the map with the left button from `from` by `by`.
void Drag(QWidget* widget, QPoint from, QPoint by) {
    QMouseEvent press(QEvent::MouseButtonPress, from, widget->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    for (int step = 1; step <= 4; ++step) {
        // The last step equals `by`, so the release lands where the moves end.
        const QPoint at = from + by * step / 4;
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, from + by, widget->mapToGlobal(from + by),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

TEST_F(MapWidgetTest, DraggingMovesTheMapWithTheMouse) {
    Start();
    const int32_t map = MakeMap(0, 12, 10, 45);
    CMapWidget* widget = Widget(map);
    // The place lies 40 pixels east of and 30 above the centre at zoom 12.
    const GeoPoint place = ToGeo(
        WorldPoint{ToWorld(GeoPoint{10, 45}, 12).x + 40, ToWorld(GeoPoint{10, 45}, 12).y - 30}, 12);
    const QPointF before = widget->ScreenPosition(place);
    Drag(widget, QPoint(200, 200), QPoint(90, 70));
    const QPointF after = widget->ScreenPosition(place);
    EXPECT_NEAR(after.x() - before.x(), 90, 1.0);
    EXPECT_NEAR(after.y() - before.y(), 70, 1.0);
}

TEST_F(MapWidgetTest, DraggingWrapsLongitudesAndStopsAtTheWorldsEdge) {
    Start();
    // At zoom 2 the world is 4 × 256 = 1024 pixels wide.
    const int32_t map = MakeMap(0, 2, 170, 80);
    CMapWidget* widget = Widget(map);
    // Dragging 300 left moves the centre 300 pixels (about 105.5°) east, past 180° to about
    // -84.5°. Dragging 300 down pushes it north beyond the world's edge, where latitude stops at
    // kMaxLatitude.
    Drag(widget, QPoint(400, 100), QPoint(-300, 300));
    // 300 pixels of a 1024-pixel world east of 170°.
    EXPECT_NEAR(widget->Center().longitude, 170 + 300 / 1024.0 * 360 - 360, 1e-6);
    EXPECT_LE(widget->Center().latitude, kMaxLatitude);
    EXPECT_NEAR(widget->Center().latitude, kMaxLatitude, 1e-6);
}

TEST_F(MapWidgetTest, TracksShowTheirPointsOnceDrawn) {
    Start();
    const GeoPoint center{10, 45};
    const int32_t map = MakeMap(0, 14, center.longitude, center.latitude);
    int32_t track = 0;
    ASSERT_EQ(MAP_TKInsertTrack(map, &track), 0);
    ASSERT_NE(track, 0);
    // `a` and `b` lie symmetric about the centre, so their midpoint is the host's centre.
    const GeoPoint a{9.99, 44.995}, b{10.01, 45.005};
    for (GeoPoint p : {a, b}) {
        const std::u16string lon = CoordinateText(p.longitude), lat = CoordinateText(p.latitude);
        ASSERT_EQ(MAP_TKPushPoint(track, lon.c_str(), lat.c_str()), 0);
    }
    CMapWidget* widget = Widget(map);
    // Pushed points stay hidden until MAP_TKDrawPoint.
    EXPECT_TRUE(widget->TrackPoints(track).empty());
    const QPointF middle = (Expected(a, center, 14) + Expected(b, center, 14)) / 2;
    EXPECT_FALSE(Near(PixelAt(Shot(), middle), CMapWidget::kTrackColor, 30));
    ASSERT_EQ(MAP_TKDrawPoint(track), 0);
    EXPECT_EQ(widget->TrackPoints(track).size(), 2u);
    EXPECT_TRUE(Near(PixelAt(Shot(), middle), CMapWidget::kTrackColor, 30));
    // An unparsable longitude is refused with 1.
    EXPECT_EQ(MAP_TKPushPoint(track, u"abc", u"45"), 1);
    EXPECT_EQ(MAP_TKDeleteTrack(track), 0);
    EXPECT_FALSE(Near(PixelAt(Shot(), middle), CMapWidget::kTrackColor, 30));
    EXPECT_EQ(MAP_TKDrawPoint(track), 1) << "deleted";
}

TEST_F(MapWidgetTest, ATrackAcrossTheDateLineTakesTheShortWay) {
    Start();
    // The two points are 0.02° apart across the date line. Only the short way passes the centre
    // pixel; the long way would circle the world.
    const int32_t map = MakeMap(0, 12, 180, 0);
    int32_t track = 0;
    ASSERT_EQ(MAP_TKInsertTrack(map, &track), 0);
    ASSERT_EQ(MAP_TKPushPoint(track, u"179.99", u"0"), 0);
    ASSERT_EQ(MAP_TKPushPoint(track, u"-179.99", u"0"), 0);
    ASSERT_EQ(MAP_TKDrawPoint(track), 0);
    EXPECT_TRUE(Near(Shot().pixelColor(kSide / 2, kSide / 2), CMapWidget::kTrackColor, 30));
}

TEST_F(MapWidgetTest, RefusedCoordinatesChangeNothing) {
    Start();
    const int32_t map = MakeMap(0, 12, 10, 45);
    CMapWidget* widget = Widget(map);
    ASSERT_EQ(MAP_InsertVehicle(map, 1), 0);
    Place(map, 1, GeoPoint{10.5, 45.5}, 2);
    // The inputs are empty, letters, NaN, infinity, an overflow, a longitude beyond 180 and a
    // decimal comma; each is refused with 1.
    for (const char16_t* bad : {u"", u"abc", u"nan", u"inf", u"1e400", u"200", u"12,5"}) {
        EXPECT_EQ(MAP_SetCenter(map, bad, u"45", 3, 0), 1);
        EXPECT_EQ(MAP_SetCenter(map, u"10", bad, 3, 0), 1);
        EXPECT_EQ(MAP_UpdateVehicle(map, 1, bad, u"1", 4, 0, u"x", u"", u""), 1);
    }
    EXPECT_DOUBLE_EQ(widget->Center().longitude, 10);
    EXPECT_DOUBLE_EQ(widget->Center().latitude, 45);
    // The zoom of 3 passed with the bad centres was not applied.
    EXPECT_EQ(widget->Zoom(), 12);
    const CMapWidget::Vehicle* vehicle = widget->FindVehicle(1);
    EXPECT_DOUBLE_EQ(vehicle->position.longitude, 10.5);
    EXPECT_EQ(vehicle->sector, 2);
    EXPECT_EQ(vehicle->label, QStringLiteral("12.5 km/h"));
    int32_t none = 0;
    // An empty latitude fails MAP_InitMap, leaves the handle 0 and adds no widget.
    EXPECT_EQ(MAP_InitMap(0, m_host.get(), 3, u"10", u"", 0, u"default", 1, u"0", &none), 1);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(m_host->findChildren<CMapWidget*>().size(), 1);
}

TEST_F(MapWidgetTest, VehiclesAreInsertedOnceAndNamedUpdatedSelectedAndDeletedByTheirId) {
    Start();
    const int32_t map = MakeMap(0, 12, 10, 45);
    CMapWidget* widget = Widget(map);
    // Naming an id that was never inserted fails, and inserting an id twice fails.
    EXPECT_EQ(MAP_SetVehicleName(map, 0, u"A 123"), 1) << "not inserted";
    ASSERT_EQ(MAP_InsertVehicle(map, 0), 0);
    EXPECT_EQ(MAP_InsertVehicle(map, 0), 1);
    EXPECT_EQ(MAP_SetVehicleName(map, 0, u"A 123"), 0);
    EXPECT_EQ(widget->FindVehicle(0)->name, QStringLiteral("A 123"));
    EXPECT_EQ(MAP_UpdateVehicle(map, 0, u"10", u"45", 9, 0, u"one", u"two", u"<b>p</b>"), 0);
    // Sector 9 is stored as 1, modulo 8.
    EXPECT_EQ(widget->FindVehicle(0)->sector, 1);
    EXPECT_EQ(widget->FindVehicle(0)->label2, QStringLiteral("two"));
    // A null label is refused with 1.
    EXPECT_EQ(MAP_UpdateVehicle(map, 0, u"10", u"45", 1, 0, nullptr, u"", u""), 1);
    EXPECT_EQ(MAP_SelectVehicle(map, 0), 0);
    EXPECT_EQ(MAP_SelectVehicle(map, 5), 1);
    EXPECT_EQ(MAP_DeleteVehicle(map, 0), 0);
    // Deleting the selected vehicle clears the selection.
    EXPECT_FALSE(widget->Selected());
    EXPECT_EQ(MAP_DeleteVehicle(map, 0), 1);
    EXPECT_EQ(MAP_UpdateVehicle(map, 0, u"10", u"45", 1, 0, u"", u"", u""), 1);
}

// Records the last marker callback's arguments; a nonzero `freeOnCall` is a map handle the
// callback frees.
struct Marker {
    int calls = 0;
    int32_t kind = -1;
    QString text;
    int32_t value1 = -1;
    int32_t value2 = -1;
    int32_t freeOnCall = 0;
};

void RecordMarker(int32_t kind, const char16_t* text, int32_t value1, int32_t value2, void* user) {
    auto* marker = static_cast<Marker*>(user);
    ++marker->calls;
    marker->kind = kind;
    marker->text = QString::fromUtf16(text);
    marker->value1 = value1;
    marker->value2 = value2;
    if (marker->freeOnCall)
        MAP_FreeMap(marker->freeOnCall);
}

TEST_F(MapWidgetTest, TheChooserOffersTheListedTypesAndReportsAChoice) {
    // Only MAP_1 is named, so types 0 and 3 get "Map N" labels.
    Start("[MAP_1]\nNAME=Satellite\n");
    const int32_t map = MakeMap(0, 5, 10, 45, u"0,1,3");
    CMapWidget* widget = Widget(map);
    Marker marker;
    ASSERT_EQ(MAP_SetMapMarkerCB(map, &marker, RecordMarker), 0);
    EXPECT_FALSE(widget->Toolbar()->isVisible());
    ASSERT_EQ(MAP_ShowToolbar(map, 8, 1), 0);
    EXPECT_TRUE(widget->Toolbar()->isVisible());
    EXPECT_EQ(widget->Toolbar()->pos(), QPoint(8, 8));
    QComboBox* chooser = widget->Toolbar()->Chooser();
    EXPECT_TRUE(chooser->isVisible());
    ASSERT_EQ(chooser->count(), 3);
    EXPECT_EQ(chooser->itemText(0), QStringLiteral("Map 0"));
    EXPECT_EQ(chooser->itemText(1), QStringLiteral("Satellite"));
    EXPECT_EQ(chooser->itemText(2), QStringLiteral("Map 3"));
    EXPECT_EQ(chooser->currentIndex(), 0);
    // The third item is type 3; the callback reports kind 1, text "3" and both values 0, and the
    // map switches to that type.
    emit chooser->activated(2);
    EXPECT_EQ(marker.calls, 1);
    EXPECT_EQ(marker.kind, 1);
    EXPECT_EQ(marker.text, QStringLiteral("3"));
    EXPECT_EQ(marker.value1, 0);
    EXPECT_EQ(marker.value2, 0);
    EXPECT_EQ(widget->MapType(), 3);
    // Offset 20 moves the toolbar, and 0 hides the chooser.
    ASSERT_EQ(MAP_ShowToolbar(map, 20, 0), 0);
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(widget->Toolbar()->pos(), QPoint(20, 20));
}

TEST_F(MapWidgetTest, TheMarkerCallbackMayFreeItsMap) {
    Start();
    const int32_t map = MakeMap(0, 5, 10, 45, u"0,1");
    Marker marker;
    marker.freeOnCall = map;
    ASSERT_EQ(MAP_SetMapMarkerCB(map, &marker, RecordMarker), 0);
    ASSERT_EQ(MAP_ShowToolbar(map, 8, 1), 0);
    emit Widget(map)->Toolbar()->Chooser()->activated(1);
    EXPECT_EQ(marker.calls, 1);
    // For a freed map, MAP_IsLoadComplete returns 1.
    EXPECT_EQ(MAP_IsLoadComplete(map), 1) << "freed";
    // The freed widget goes away only once deferred deletions run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_host->findChildren<CMapWidget*>().isEmpty());
}

TEST_F(MapWidgetTest, TheMapFillsItsHostAndFollowsIt) {
    Start();
    const int32_t map = MakeMap(0, 5, 10, 45);
    // A live map reports 0.
    ASSERT_EQ(MAP_IsLoadComplete(map), 0);
    CMapWidget* widget = Widget(map);
    EXPECT_EQ(widget->parentWidget(), m_host.get());
    EXPECT_EQ(widget->geometry(), m_host->rect());
    m_host->resize(300, 200);
    EXPECT_EQ(widget->geometry(), QRect(0, 0, 300, 200));
    // MAP_MoveWnd makes the widget fill its host again after its geometry was changed.
    widget->setGeometry(0, 0, 10, 10);
    EXPECT_EQ(MAP_MoveWnd(map), 0);
    EXPECT_EQ(widget->geometry(), QRect(0, 0, 300, 200));
    // A snapshot of the host shows the map.
    EXPECT_TRUE(Near(m_host->grab().toImage().pixelColor(150, 150), mapgrid::kLandColor, 2) ||
                Near(m_host->grab().toImage().pixelColor(150, 150), mapgrid::kLineColor, 2));
}

TEST_F(MapWidgetTest, CallsOnAMapWhoseHostHasGoneFail) {
    Start();
    const int32_t map = MakeMap(0, 5, 10, 45);
    int32_t track = 0;
    ASSERT_EQ(MAP_TKInsertTrack(map, &track), 0);
    ASSERT_EQ(MAP_InsertVehicle(map, 1), 0);
    // Destroying the host makes every later call on the map or its track return 1, including
    // freeing it.
    m_host.reset();
    EXPECT_EQ(MAP_IsLoadComplete(map), 1);
    EXPECT_EQ(MAP_SetCenter(map, u"1", u"2", 5, 0), 1);
    EXPECT_EQ(MAP_UpdateVehicle(map, 1, u"1", u"2", 0, 0, u"", u"", u""), 1);
    EXPECT_EQ(MAP_TKPushPoint(track, u"1", u"2"), 1);
    EXPECT_EQ(MAP_MoveWnd(map), 1);
    EXPECT_EQ(MAP_FreeMap(map), 1);
    EXPECT_EQ(MAP_TKDrawPoint(track), 1) << "freed with its map";
    EXPECT_EQ(MAP_FreeMap(map), 1);
}

TEST_F(MapWidgetTest, FreeingAMapForgetsItAndItsTracks) {
    Start();
    const int32_t map = MakeMap(0, 5, 10, 45);
    const int32_t other = MakeMap(0, 5, 10, 45);
    ASSERT_NE(map, other);
    int32_t track = 0;
    ASSERT_EQ(MAP_TKInsertTrack(map, &track), 0);
    // Freeing a map twice fails the second time, and its track goes with it, while the other map
    // stays.
    EXPECT_EQ(MAP_FreeMap(map), 0);
    EXPECT_EQ(MAP_FreeMap(map), 1);
    EXPECT_EQ(MAP_TKDeleteTrack(track), 1);
    EXPECT_EQ(MAP_IsLoadComplete(other), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // After the deferred deletions one widget, the other map's, remains.
    EXPECT_EQ(m_host->findChildren<CMapWidget*>().size(), 1);
}

}  // namespace
