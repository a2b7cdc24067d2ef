/*
 * Saves test screenshots to a folder taken from the environment or under the temporary directory,
 * and measures how far two pictures differ.
 */
#include "QtTestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <cstdlib>

namespace testsupport {

QString TestShotFolder() {
    QString folder = qEnvironmentVariable("KORVANE_TEST_SHOTS");
    if (folder.isEmpty())
        folder = QDir::temp().filePath(QStringLiteral("test-shots"));
    QDir().mkpath(folder);
    return folder;
}

QString SaveTestShot(const QImage& image, const QString& name) {
    const QString path = QDir(TestShotFolder()).filePath(name + QStringLiteral(".png"));
    return image.save(path, "PNG") ? path : QString();
}

QString SaveTestShot(QWidget* widget, const QString& name) {
    if (!widget)
        return {};
    QPixmap picture;
    // The screen is only grabbed for a shown window on xcb. If that yields nothing, or on any
    // other platform, the widget paints itself into the pixmap.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && widget->isVisible()) {
        QScreen* screen = widget->screen();
        if (screen)
            picture = screen->grabWindow(widget->winId());
    }
    if (picture.isNull())
        picture = widget->grab();
    return SaveTestShot(picture.toImage(), name);
}

long PixelDistance(const QImage& a, const QImage& b) {
    long distance = 0;
    // Only the overlap of the two sizes counts, and alpha is ignored. For example, pixels
    // (10,20,30) and (13,20,25) add 3+0+5=8.
    for (int y = 0; y < a.height() && y < b.height(); ++y)
        for (int x = 0; x < a.width() && x < b.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            distance += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                        std::abs(qBlue(p) - qBlue(q));
        }
    return distance;
}

}  // namespace testsupport
