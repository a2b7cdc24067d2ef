#pragma once

#include <QFont>

#include "StaticObject.h"

// The three fonts the skin shares: "Tahoma" at 11 px, the same bold, and 18 px bold (where
// Tahoma is not installed, fontconfig substitutes a sans-serif face). Made on first use, which
// must come after the QApplication.
class CGlobalFont : public CStaticObject<CGlobalFont> {
public:
    CGlobalFont();
    const QFont& GetNormalFont() const { return m_normal; }
    const QFont& GetBoldFont() const { return m_bold; }
    const QFont& GetBigBoldFont() const { return m_bigBold; }

private:
    QFont m_normal;
    QFont m_bold;
    QFont m_bigBold;
};
