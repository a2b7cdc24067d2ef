#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "Cartolo.h"
#include "MapProjection.h"
#include "TestSupport.h"

class CMapWidget;

namespace maptest {

// The colour of a generated tile: each tile of a folder its own.
QColor TileColor(mapprojection::TileIndex tile);
// Writes <folder>/<z>/<x>/<y>.png for every tile of zooms 0 to maxZoom, each filled with its
// own colour, leaving out those `skip` names.
void WriteTileFolder(const QString& folder, int maxZoom,
                     const std::function<bool(mapprojection::TileIndex)>& skip = {});
// A coordinate as the program passes it ("%.7f").
std::u16string CoordinateText(double value);
// Close to a colour, allowing for rounding in drawing.
bool Near(QColor actual, QColor expected, int tolerance = 6);

// A host window of 512 x 512 on the UI thread; cartolo.ini written for each test; the
// library initialised by Start and uninitialised after every test.
class MapFixture : public ::testing::Test {
public:
    static constexpr int kSide = 512;

protected:
    void SetUp() override;
    void TearDown() override;

    // Writes $XDG_CONFIG_HOME/korvane/cartolo.ini, then MAP_Initialize.
    void Start(const std::string& config = std::string());
    // A map in the host; 0 when MAP_InitMap failed.
    int32_t MakeMap(int type, int zoom, double longitude, double latitude,
                    const char16_t* types = u"0");
    CMapWidget* Widget(int32_t handle) const;
    // The host as drawn now, map included.
    QImage Shot() const;
    // Waits (running the event loop) until `done` holds or `ms` passed.
    static bool WaitFor(const std::function<bool()>& done, int ms = 30000);

    testsupport::TempDir m_dir;
    std::unique_ptr<QWidget> m_host;
};

}  // namespace maptest
