#include "QtTestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace testsupport {

QString TestShotFolder()
{
    QString folder = qEnvironmentVariable("KORVANE_TEST_SHOTS");
    if (folder.isEmpty())
        folder = QDir::temp().filePath(QStringLiteral("test-shots"));
    QDir().mkpath(folder);
    return folder;
}

QString SaveTestShot(const QImage& image, const QString& name)
{
    const QString path = QDir(TestShotFolder()).filePath(name + QStringLiteral(".png"));
    return image.save(path, "PNG") ? path : QString();
}

QString SaveTestShot(QWidget* widget, const QString& name)
{
    if (!widget)
        return {};
    QPixmap picture;
    if (QGuiApplication::platformName() == QLatin1String("xcb") && widget->isVisible()) {
        QScreen* screen = widget->screen();
        if (screen)
            picture = screen->grabWindow(widget->winId());
    }
    if (picture.isNull())
        picture = widget->grab();
    return SaveTestShot(picture.toImage(), name);
}

}  // namespace testsupport
