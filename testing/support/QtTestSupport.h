#pragma once

#include <QString>

class QImage;
class QWidget;

namespace testsupport {

// The folder screenshots go to (build/test-shots/, from KORVANE_TEST_SHOTS), created when
// missing.
QString TestShotFolder();
// Writes the widget as it is drawn now to build/test-shots/<name>.png; on the xcb platform
// the window is taken from the screen, so native children the engine draws into are in it
// (each display test runs on an X server of its own, so no other program's window covers it).
// Returns the file's path, empty when it could not be written.
QString SaveTestShot(QWidget* widget, const QString& name);
// Writes a picture to build/test-shots/<name>.png.
QString SaveTestShot(const QImage& image, const QString& name);

// How far two pictures lie apart: the sum, over the pixels both have, of the differences of
// their red, green and blue values (0 for the same pixels).
long PixelDistance(const QImage& a, const QImage& b);

}  // namespace testsupport
