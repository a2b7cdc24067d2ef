#pragma once

// What the chart tests share: settings and language from a home of the test's own, pictures
// drawn into fixed images, and the colour found at a pixel.

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include "Language.h"
#include "PathManager.h"
#include "ScopedXdgHome.h"
#include "Setting.h"
#include "TestSupport.h"

namespace curvetest {

// The settings and the English language file beside the built executable, in a fresh home.
class ChartHome {
public:
    ChartHome() {
        CSetting::Release();
        CSetting* setting = CSetting::Instance();
        setting->SetExecutablePath(QString::fromStdString(testsupport::BinDir() + "korvane"));
        setting->Load({QStringLiteral("korvane")});
        CPathManager::Instance().Load(QString::fromStdString(testsupport::BinDir()));
        CLanguage::Instance()->SetFile(
            QString::fromStdString(testsupport::BinDir() + "language/english"));
    }
    ~ChartHome() { CSetting::Release(); }

private:
    testsupport::ScopedXdgHome m_home;
};

// A white image of the size, to draw into.
inline QImage WhiteImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// True when a pixel within `radius` of (x, y) has exactly the colour.
inline bool ColourNear(const QImage& image, int x, int y, const QColor& colour, int radius = 1) {
    for (int dx = -radius; dx <= radius; ++dx)
        for (int dy = -radius; dy <= radius; ++dy) {
            const QPoint p(x + dx, y + dy);
            if (image.rect().contains(p) && image.pixelColor(p) == colour)
                return true;
        }
    return false;
}

// True when some pixel of the image has exactly the colour.
inline bool HasColour(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

inline void ProcessPosted() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

}  // namespace curvetest
