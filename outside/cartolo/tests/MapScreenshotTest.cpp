// A map as the operator sees it, on the X server: generated tiles (one left out, so the
// grid shows in its place), a vehicle with its name, label and popup, a track, the toolbar.

#include <QDir>
#include <QPainter>
#include <QTest>

#include "MapLibrary.h"
#include "MapTestFixture.h"
#include "MapWidget.h"
#include "QtTestSupport.h"
#include "TileStore.h"

namespace {

using namespace mapprojection;
using namespace maptest;

// A tile that looks like one: its colour, lighter "blocks" between "streets", its numbers.
void WriteTile(const QString& folder, TileIndex tile) {
    // Each tile is 256 pixels square, the size the tile-rectangle arithmetic in the widget tests
    // also assumes for the map's tiles.
    QImage image(256, 256, QImage::Format_RGB32);
    // lighter(150) makes the fill half again as bright as TileColor gives, so these tiles are
    // paler than ones WriteTileFolder writes for the same index.
    const QColor base = TileColor(tile).lighter(150);
    image.fill(base);
    QPainter painter(&image);
    painter.setPen(QPen(QColor(255, 255, 255), 6));
    // White 6-pixel streets run at 32, 96, 160 and 224 both ways, leaving 64-pixel blocks inside
    // and 32-pixel ones along the edges.
    for (int i = 32; i < 256; i += 64) {
        painter.drawLine(i, 0, i, 256);
        painter.drawLine(0, i, 256, i);
    }
    // A translucent black outline marks each tile's border, so seams between neighbouring tiles
    // show in the shot.
    painter.setPen(QColor(0, 0, 0, 90));
    painter.drawRect(0, 0, 255, 255);
    painter.drawText(QRect(0, 0, 256, 256), Qt::AlignCenter,
                     QStringLiteral("%1/%2/%3").arg(tile.zoom).arg(tile.x).arg(tile.y));
    painter.end();
    // The zoom/x folder is made first, because saving the PNG does not create missing folders.
    QDir().mkpath(QStringLiteral("%1/%2/%3").arg(folder).arg(tile.zoom).arg(tile.x));
    // The format follows from the .png suffix, giving the <folder>/<z>/<x>/<y>.png layout the
    // TILES entry points at.
    image.save(
        QStringLiteral("%1/%2/%3/%4.png").arg(folder).arg(tile.zoom).arg(tile.x).arg(tile.y));
}

class MapScreenshot : public MapFixture {};

TEST_F(MapScreenshot, MapWithVehiclePopupAndTrackOnTiles) {
    constexpr int kZoom = 15;
    const GeoPoint center{116.3975, 39.9087};
    m_host->resize(800, 600);
    m_host->setWindowTitle(QStringLiteral("Map"));
    const QString folder = QString::fromStdString(m_dir.path()) + "tiles";
    // Half of the 800 by 600 window on each side of the centre gives the corner tiles, so the loop
    // writes every tile the window can show.
    const WorldPoint c = ToWorld(center, kZoom);
    const TileIndex first = TileAt(WorldPoint{c.x - 400, c.y - 300}, kZoom);
    const TileIndex last = TileAt(WorldPoint{c.x + 400, c.y + 300}, kZoom);
    // This tile lies 300 pixels right of and 200 below the centre, inside the window, so its
    // square shows the grid.
    const TileIndex missing = TileAt(WorldPoint{c.x + 300, c.y + 200}, kZoom);
    for (int x = first.x; x <= last.x; ++x)
        for (int y = first.y; y <= last.y; ++y)
            if (!(TileIndex{kZoom, x, y} == missing))
                WriteTile(folder, TileIndex{kZoom, x, y});
    // MAP_0 gets the tile folder. MAP_1 is only named, which gives the chooser a second label.
    Start("[MAP_0]\nNAME=Streets\nTILES=" + folder.toStdString() + "\n[MAP_1]\nNAME=Satellite\n");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_host.get()));
    int32_t map = 0;
    const std::u16string lon = CoordinateText(center.longitude);
    const std::u16string lat = CoordinateText(center.latitude);
    // The map opens at zoom 15 on the centre, with types 0, 1 and 3 offered in the chooser.
    ASSERT_EQ(MAP_InitMap(0, m_host.get(), kZoom, lon.c_str(), lat.c_str(), 0, u"default", 1,
                          u"0,1,3", &map),
              0);
    // The toolbar sits 8 pixels in from the corner, with the chooser shown.
    ASSERT_EQ(MAP_ShowToolbar(map, 8, 1), 0);
    int32_t track = 0;
    ASSERT_EQ(MAP_TKInsertTrack(map, &track), 0);
    // The track starts 0.012° west and 0.006° south of the centre. Twelve steps of 0.0011° east,
    // and six of 0.0009° plus six of 0.0001° north, end it 0.0012° east of the centre on the
    // centre's latitude.
    GeoPoint at{center.longitude - 0.012, center.latitude - 0.006};
    for (int i = 0; i < 12; ++i) {
        at.longitude += 0.0011;
        at.latitude += (i < 6 ? 0.0009 : 0.0001);
        const std::u16string x = CoordinateText(at.longitude), y = CoordinateText(at.latitude);
        ASSERT_EQ(MAP_TKPushPoint(track, x.c_str(), y.c_str()), 0);
        // Each point is drawn right after it is pushed, because pushed points do not appear until
        // MAP_TKDrawPoint.
        ASSERT_EQ(MAP_TKDrawPoint(track), 0);
    }
    // The vehicle must be inserted before naming it, since MAP_SetVehicleName fails on an unknown
    // id.
    ASSERT_EQ(MAP_InsertVehicle(map, 0), 0);
    ASSERT_EQ(MAP_SetVehicleName(map, 0, u"A 12345"), 0);
    // The vehicle is placed on the track's last point, so the track leads up to it.
    const std::u16string x = CoordinateText(at.longitude), y = CoordinateText(at.latitude);
    // Class 'b' captions come out bold, and the escaped &lt;b&gt; shows as text rather than
    // starting bold.
    const std::u16string popup =
        u"<span class ='b'>Time:</span>2024-05-17 14:03:27<br/>"
        u"<span class ='b'>Speed:</span>45.30 km/h(North-east)<br/>"
        u"<span class ='b'>Driver:</span>J. Doe &lt;b&gt;<br/>"
        u"<span class ='b'>Position:</span>" +
        x + u", " + y + u"<br/><span class ='b'>Status:</span>ACC on<br/>&nbsp;";
    ASSERT_EQ(
        MAP_UpdateVehicle(map, 0, x.c_str(), y.c_str(), 1, 0, u"45.3 km/h", u"", popup.c_str()), 0);
    // Selecting the vehicle shows its popup in the shot.
    ASSERT_EQ(MAP_SelectVehicle(map, 0), 0);
    // Repainting on each poll, the wait ends when the tile store has no request left pending.
    ASSERT_TRUE(WaitFor([&] {
        m_host->repaint();
        return CMapLibrary::Instance().Store()->PendingCount() == 0;
    }));
    QTest::qWait(200);
    const QString shot = testsupport::SaveTestShot(m_host.get(), QStringLiteral("cartolo_map"));
    EXPECT_FALSE(shot.isEmpty());
}

TEST_F(MapScreenshot, MapWithoutTileSourceShowsTheGrid) {
    m_host->resize(640, 480);
    m_host->setWindowTitle(QStringLiteral("Map"));
    Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_host.get()));
    int32_t map = 0;
    ASSERT_EQ(
        MAP_InitMap(0, m_host.get(), 13, u"-0.1276", u"51.5072", 0, u"default", 1, u"0", &map), 0);
    ASSERT_EQ(MAP_ShowToolbar(map, 8, 0), 0);
    ASSERT_EQ(MAP_InsertVehicle(map, 0), 0);
    ASSERT_EQ(MAP_SetVehicleName(map, 0, u"LK-4021"), 0);
    ASSERT_EQ(MAP_UpdateVehicle(map, 0, u"-0.1301", u"51.5059", 6, 0, u"12.0 km/h", u"ACC on", u""),
              0);
    // Without a tile source there is nothing to load, so a short wait for painting is enough.
    QTest::qWait(100);
    const QString shot = testsupport::SaveTestShot(m_host.get(), QStringLiteral("cartolo_grid"));
    EXPECT_FALSE(shot.isEmpty());
}

}  // namespace
