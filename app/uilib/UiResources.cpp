/*
 * Builds the program's icon, the check-state image and the slider cursor from compiled-in
 * resources. The cursor falls back to Qt's pointing hand when its picture does not load.
 */
#include "UiResources.h"

#include <QPixmap>
#include <QStringList>

QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 256})
        icon.addFile(QStringLiteral(":/korvane/icon_128_%1.png").arg(size), QSize(size, size));
    return icon;
}

QImage CheckStateBitmap() {
    return QImage(QStringLiteral(":/korvane/bitmap_186.bmp"));
}

QCursor SliderCursor() {
    const QImage image(QStringLiteral(":/korvane/cursor_164.png"));
    if (image.isNull())
        return QCursor(Qt::PointingHandCursor);
    // The hot spot travels in the picture's "hotspot" text as "x,y".
    const QStringList hot = image.text(QStringLiteral("hotspot")).split(QLatin1Char(','));
    // A hotspot text that is not exactly two comma-separated parts puts the hot spot at 0,0, and a
    // part that is no number also reads as 0.
    const int x = hot.size() == 2 ? hot[0].toInt() : 0;
    const int y = hot.size() == 2 ? hot[1].toInt() : 0;
    return QCursor(QPixmap::fromImage(image), x, y);
}
