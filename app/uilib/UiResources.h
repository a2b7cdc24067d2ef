#pragma once

#include <QCursor>
#include <QIcon>
#include <QImage>

// Pictures compiled into the program (drawn by the theme generator at build time).

// The program's icon (resource 128), at 16, 32, 48 and 256 px.
QIcon AppIcon();
// The check-box state strip of the check tree (bitmap 186): four 13 x 13 images side by side,
// 0 unused, 1 unchecked, 2 partial, 3 checked; white is its mask colour.
QImage CheckStateBitmap();
// The cursor over the progress bar, the volume slider and the picker slider (cursor 164).
QCursor SliderCursor();
