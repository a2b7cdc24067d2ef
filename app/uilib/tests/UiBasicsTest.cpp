// The compiled-in pictures, the shared fonts and the dialog tooltips.
#include <gtest/gtest.h>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "GlobalFont.h"
#include "TipSmart.h"
#include "UiResources.h"

namespace {

TEST(Resources, IconAtEverySize) {
    const QIcon icon = AppIcon();
    ASSERT_FALSE(icon.isNull());
    for (int s : {16, 32, 48, 256})
        EXPECT_TRUE(icon.availableSizes().contains(QSize(s, s))) << s;
    EXPECT_FALSE(icon.pixmap(32).isNull());
}

// The strip holds four 13 px images side by side, 52 × 13. Image i starts at x = i × 13, so image
// 2's inside point is (28, 2). Masking with 0xFFFFFF drops the alpha, so only the colour is
// compared against the white mask.
TEST(Resources, CheckStatesAreFourImagesWithAWhiteMask) {
    const QImage strip = CheckStateBitmap();
    ASSERT_EQ(strip.size(), QSize(52, 13));
    EXPECT_EQ(strip.pixel(6, 6) & 0xFFFFFF, 0xFFFFFFu) << "image 0 is unused: all mask";
    for (int i = 1; i < 4; ++i) {
        EXPECT_NE(strip.pixel(i * 13, 0) & 0xFFFFFF, 0xFFFFFFu) << "box edge of image " << i;
        EXPECT_NE(strip.pixel(i * 13 + 2, 2) & 0xFFFFFF, 0xFFFFFFu) << "inside of image " << i;
    }
}

TEST(Resources, SliderCursorWithItsHotSpot) {
    const QCursor cursor = SliderCursor();
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.hotSpot(), QPoint(11, 3));
    EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
}

// The last check compares addresses across two calls, so Instance returns one shared object.
TEST(GlobalFont, ThreeSharedFonts) {
    const CGlobalFont& fonts = CGlobalFont::Instance();
    EXPECT_EQ(fonts.GetNormalFont().pixelSize(), 11);
    EXPECT_EQ(fonts.GetNormalFont().weight(), QFont::Normal);
    EXPECT_EQ(fonts.GetBoldFont().pixelSize(), 11);
    EXPECT_EQ(fonts.GetBoldFont().weight(), QFont::Bold);
    EXPECT_EQ(fonts.GetBigBoldFont().pixelSize(), 18);
    EXPECT_EQ(fonts.GetBigBoldFont().weight(), QFont::Bold);
    EXPECT_EQ(fonts.GetNormalFont().family(), "Tahoma");
    EXPECT_EQ(&CGlobalFont::Instance(), &fonts);
}

// SetDialog gives each push button its caption as tooltip; a blank button and a label get none.
// AddTool sets an explicit text, and a null widget is accepted.
TEST(TipSmart, EveryButtonShowsItsCaption) {
    QDialog dialog;
    auto* ok = new QPushButton("OK", &dialog);
    auto* blank = new QPushButton(&dialog);
    auto* label = new QLabel("label", &dialog);
    auto* other = new QPushButton("later", &dialog);
    CTipSmart tip;
    tip.SetDialog(&dialog);
    EXPECT_EQ(ok->toolTip(), "OK");
    EXPECT_EQ(blank->toolTip(), "");
    EXPECT_EQ(label->toolTip(), "");
    tip.AddTool(other, "Another text");
    EXPECT_EQ(other->toolTip(), "Another text");
    tip.AddTool(nullptr, "nothing");
}

}  // namespace
