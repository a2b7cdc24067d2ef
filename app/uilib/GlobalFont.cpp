/*
 * Builds the skin's shared fonts from the application's font with family, style hint, pixel size
 * and weight replaced, so other attributes follow the desktop.
 */
#include "GlobalFont.h"

#include <QApplication>

namespace {

QFont MakeFont(int pixelSize, QFont::Weight weight) {
    QFont font = QApplication::font();  // the desktop's font, as a starting point
    font.setFamily(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

}  // namespace

CGlobalFont::CGlobalFont()
    : m_normal(MakeFont(11, QFont::Normal)),
      m_bold(MakeFont(11, QFont::Bold)),
      m_bigBold(MakeFont(18, QFont::Bold)) {
    Q_ASSERT(qApp);
}
