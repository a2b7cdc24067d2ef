// Tiles from a server on the loopback interface: good tiles shown and cached, every bad
// answer leaving the grid, nothing blocking the UI thread, fetches dropped with their view.

#include <QDirIterator>
#include <QTest>
#include <QTimer>
#include <map>

#include "LoopbackTileServer.h"
#include "MapGrid.h"
#include "MapLibrary.h"
#include "MapTestFixture.h"
#include "PathUtil.h"
#include "TileStore.h"

namespace {

using namespace mapprojection;
using namespace maptest;
using Answer = LoopbackTileServer::Answer;

// A map at zoom 2 centred on 0°, 0° shows tiles 1 and 2 of both columns and rows, each a
// quarter of the host.
const TileIndex kTopLeft{2, 1, 1}, kTopRight{2, 2, 1}, kBottomLeft{2, 1, 2}, kBottomRight{2, 2, 2};

QRect Quarter(TileIndex tile) {
    return QRect((tile.x - 1) * 256, (tile.y - 1) * 256, 256, 256);
}

double Share(const QImage& shot, QRect area, QColor color) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += Near(shot.pixelColor(x, y), color, 2) ? 1 : 0;
    return count / static_cast<double>(area.width() * area.height());
}

int CachedFiles() {
    int count = 0;
    QDirIterator it(QString::fromStdString(XdgCacheFolder() + "tiles"), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

class TileServer : public MapFixture {
protected:
    void Serve(std::map<std::pair<int, int>, Answer> answers, int timeoutSeconds = 15) {
        m_server = std::make_unique<LoopbackTileServer>([answers](TileIndex tile) {
            const auto found = answers.find({tile.x, tile.y});
            return found == answers.end() ? Answer::Silence : found->second;
        });
        m_config = "[MAP_0]\nTILES=" + m_server->Template().toStdString() +
                   "\n[NETWORK]\nTIMEOUT=" + std::to_string(timeoutSeconds) + "\n";
        Start(m_config);
        m_map = MakeMap(0, 2, 0, 0);
        ASSERT_NE(m_map, 0);
    }
    bool ShowsTile(TileIndex tile) const {
        return Share(Shot(), Quarter(tile), TileColor(tile)) > 0.95;
    }
    bool ShowsGrid(TileIndex tile) const {
        const QImage shot = Shot();
        return Share(shot, Quarter(tile), mapgrid::kLandColor) > 0.8 &&
               Share(shot, Quarter(tile), mapgrid::kLineColor) > 0;
    }
    static int Pending() { return CMapLibrary::Instance().Store()->PendingCount(); }

    std::unique_ptr<LoopbackTileServer> m_server;
    std::string m_config;
    int32_t m_map = 0;
};

TEST_F(TileServer, GoodTilesShowAndAre404GarbageAndHugePicturesLeaveTheGrid) {
    Serve({{{1, 1}, Answer::Tile},
           {{2, 1}, Answer::NotFound},
           {{1, 2}, Answer::Garbage},
           {{2, 2}, Answer::HugePicture}});
    EXPECT_TRUE(WaitFor([&] { return ShowsTile(kTopLeft); }));
    ASSERT_TRUE(WaitFor([&] { return Pending() == 0; }));
    for (TileIndex tile : {kTopRight, kBottomLeft, kBottomRight})
        EXPECT_TRUE(ShowsGrid(tile)) << tile.x << "," << tile.y;
    // Each tile was asked for once: failures are not fetched again on every repaint.
    for (int i = 0; i < 5; ++i)
        Shot();
    QStringList paths = m_server->Paths();
    paths.sort();
    EXPECT_EQ(paths, QStringList({"/2/1/1.png", "/2/1/2.png", "/2/2/1.png", "/2/2/2.png"}));
    EXPECT_EQ(m_server->LastUserAgent(), QByteArray("korvane/" KORVANE_TEST_VERSION));
    EXPECT_GT(CachedFiles(), 0) << "the good tile went into the disk cache";
}

TEST_F(TileServer, OversizeRepliesAndSilenceLeaveTheGridWhileTheUiThreadRuns) {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    // A transfer time-out that a good tile's answer never reaches on a busy machine, and that
    // the silent server's request waits out.
    constexpr int kTimeoutSeconds = 10;
    Serve({{{1, 1}, Answer::OversizeReply},
           {{2, 1}, Answer::Silence},
           {{1, 2}, Answer::Tile},
           {{2, 2}, Answer::NotFound}},
          kTimeoutSeconds);
    EXPECT_TRUE(WaitFor([&] { return ShowsTile(kBottomLeft); }));
    // The silent server's tile is given up after the transfer time-out; meanwhile the UI
    // thread's timer goes on.
    int firstPending = -1;
    int lastPending = -1;
    ASSERT_TRUE(WaitFor(
        [&] {
            if (Pending() == 0)
                return true;
            if (firstPending < 0)
                firstPending = ticks;
            lastPending = ticks;
            return false;
        },
        (kTimeoutSeconds + 50) * 1000));
    EXPECT_GE(lastPending - firstPending, 3) << "the timer stalled while a request hung";
    for (TileIndex tile : {kTopLeft, kTopRight, kBottomRight})
        EXPECT_TRUE(ShowsGrid(tile)) << tile.x << "," << tile.y;
    EXPECT_LE(m_server->Requests(), LoopbackTileServer::kMaxRequests);
    EXPECT_EQ(m_server->Refused(), 0);
}

TEST_F(TileServer, CachedTilesStillShowWithTheServerGone) {
    Serve({{{1, 1}, Answer::Tile}, {{2, 2}, Answer::Tile}});
    ASSERT_TRUE(WaitFor([&] { return ShowsTile(kTopLeft) && ShowsTile(kBottomRight); }));
    // The server lets its tiles be kept for a second; past that the cached copies are
    // stale, and still better than the grid when the server is gone.
    QTest::qWait(2100);
    // A fresh start: nothing in memory, the server gone.
    ASSERT_EQ(MAP_UnInitialize(), 0);
    m_server->Close();
    m_server.reset();
    Start(m_config);
    m_map = MakeMap(0, 2, 0, 0);
    ASSERT_NE(m_map, 0);
    EXPECT_TRUE(WaitFor([&] { return ShowsTile(kTopLeft) && ShowsTile(kBottomRight); }));
    ASSERT_TRUE(WaitFor([&] { return Pending() == 0; }, 30000));
    EXPECT_TRUE(ShowsGrid(kTopRight));
}

TEST_F(TileServer, FetchesOfTilesThatLeftTheViewAreDropped) {
    Serve({}, 60);
    ASSERT_TRUE(WaitFor([&] { return m_server->Requests() == 4; }));
    const int droppedBefore = CMapLibrary::Instance().Store()->DroppedCount();
    ASSERT_EQ(MAP_SetCenter(m_map, u"100", u"-40", 9, 0), 0);
    EXPECT_TRUE(WaitFor([&] { return m_server->SilentClosed() >= 4; }, 30000))
        << m_server->SilentClosed() << " of 4 connections closed";
    EXPECT_GE(CMapLibrary::Instance().Store()->DroppedCount() - droppedBefore, 4);
}

}  // namespace
