/*
 * Gives map tests colours they can predict and a fresh library for each test. TileColor derives a
 * colour from a tile's index; WriteTileFolder paints whole z/x/y PNG trees in those colours, and
 * tests compare screen pixels to them with Near. MapFixture's SetUp sends XDG config and cache
 * folders into the test's temporary folder and shows a square host. TearDown uninitialises the
 * library, destroys the host, removes cartolo.ini and runs pending deferred deletions. Start must
 * come before any MAP_ call in a test; MakeMap and Widget then create maps and look them up by
 * handle.
 */
#include "MapTestFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "FileUtil.h"
#include "MapLibrary.h"
#include "MapWidget.h"
#include "PathUtil.h"

namespace maptest {

using mapprojection::TileIndex;

QColor TileColor(TileIndex tile) {
    // Spread over hues so neighbours differ, saturated so no tile looks like the grid.
    const int hue = (tile.x * 67 + tile.y * 149 + tile.zoom * 31) % 360;
    // Value stays between 150 and 249; for tile (3, 4) it is (39 + 28) % 100 + 150 = 217.
    const int value = 150 + (tile.x * 13 + tile.y * 7) % 100;
    return QColor::fromHsv(hue, 210, value).toRgb();
}

void WriteTileFolder(const QString& folder, int maxZoom,
                     const std::function<bool(TileIndex)>& skip) {
    for (int z = 0; z <= maxZoom; ++z) {
        // Zoom z has 1 << z tiles per side; zoom 3 gives an 8 by 8 grid of 64 tiles.
        const int count = 1 << z;
        for (int x = 0; x < count; ++x) {
            const QString column = QStringLiteral("%1/%2/%3").arg(folder).arg(z).arg(x);
            // The column folder is created even when `skip` leaves out all its tiles.
            QDir().mkpath(column);
            for (int y = 0; y < count; ++y) {
                const TileIndex tile{z, x, y};
                // An empty `skip` is tested first, since calling an empty std::function throws.
                if (skip && skip(tile))
                    continue;
                QImage image(256, 256, QImage::Format_RGB32);
                image.fill(TileColor(tile));
                image.save(QStringLiteral("%1/%2.png").arg(column).arg(y), "PNG");
            }
        }
    }
}

std::u16string CoordinateText(double value) {
    char text[64];
    // Seven fixed decimals: 116.3975 becomes "116.3975000".
    std::snprintf(text, sizeof text, "%.7f", value);
    return QString::fromLatin1(text).toStdU16String();
}

bool Near(QColor actual, QColor expected, int tolerance) {
    // Each channel is checked on its own and alpha is ignored; with tolerance 6, (100,100,100) is
    // near (106,94,100) but not (107,100,100).
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

void MapFixture::SetUp() {
    // The tests of one program run side by side in separate processes: each keeps its
    // settings and tile cache in its own folder, or one test's server replaces another's.
    setenv("XDG_CONFIG_HOME", m_dir.file("config").c_str(), 1);
    setenv("XDG_CACHE_HOME", m_dir.file("cache").c_str(), 1);
    m_host = std::make_unique<QWidget>();
    m_host->resize(kSide, kSide);
    m_host->show();
}

void MapFixture::TearDown() {
    // The library is uninitialised while the host still exists; resetting the host then deletes
    // any child widgets left in it.
    MAP_UnInitialize();
    m_host.reset();
    // Removes the configuration Start wrote, so a later Start writes a new one.
    std::remove((XdgConfigFolder() + "cartolo.ini").c_str());
    // Maps freed during the test go away with the events they left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void MapFixture::Start(const std::string& config) {
    // A failed ASSERT here returns only from Start; the calling test goes on with the failure
    // recorded.
    ASSERT_TRUE(CreateFolderPath(XdgConfigFolder()));
    ASSERT_TRUE(testsupport::WriteFileText(XdgConfigFolder() + "cartolo.ini", config));
    ASSERT_EQ(MAP_Initialize(), 0);
}

int32_t MapFixture::MakeMap(int type, int zoom, double longitude, double latitude,
                            const char16_t* types) {
    int32_t handle = 0;
    const std::u16string lon = CoordinateText(longitude);
    const std::u16string lat = CoordinateText(latitude);
    // A handle of 0 stands for failure; by default only map type "0" is offered.
    if (MAP_InitMap(type, m_host.get(), zoom, lon.c_str(), lat.c_str(), 0, u"default", 1, types,
                    &handle) != 0)
        return 0;
    return handle;
}

CMapWidget* MapFixture::Widget(int32_t handle) const {
    return CMapLibrary::Instance().FindMap(handle, "test");
}

QImage MapFixture::Shot() const {
    // grab draws the host with its child widgets; RGB32 drops alpha so pixel colours compare
    // directly.
    return m_host->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool MapFixture::WaitFor(const std::function<bool()>& done, int ms) {
    // qWaitFor runs the event loop between checks and returns whether `done` held before the time
    // ran out.
    return QTest::qWaitFor(done, ms);
}

}  // namespace maptest
