// Drawing and placing helpers: the button row for one to four buttons and rows that do not
// fit, the combo helpers, fills, lines, gradients and rounded corners.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

#include "DrawHelpers.h"

namespace {

// One row layout case: the parent's width, each button's width, and the x each button must end at.
// An empty expectedX means the row does not fit and every button must stay where the test put it.
struct RowCase {
    const char* name;
    int parentWidth;
    std::vector<int> widths;
    std::vector<int> expectedX;  // empty: nothing moves
};

// Makes gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.name;
}

class ButtonRow : public testing::TestWithParam<RowCase> {};

// Every button starts at (3,4) with height 26 in a parent 174 high. With a bottom margin of 12, a
// placed row sits at y = 174 - 12 - 26 = 136. Sizes must never change, whether the row moves or
// not.
TEST_P(ButtonRow, PlacesTheButtonsCentredAboveTheFoot) {
    const RowCase& c = GetParam();
    QWidget parent;
    parent.resize(c.parentWidth, 174);
    std::vector<QWidget*> buttons;
    for (int w : c.widths) {
        auto* b = new QPushButton(&parent);
        b->setGeometry(3, 4, w, 26);
        buttons.push_back(b);
    }
    LayoutButtonRow(buttons.data(), int(buttons.size()), &parent, 12);
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i]->size(), QSize(c.widths[i], 26)) << "button " << i;
        if (c.expectedX.empty()) {
            EXPECT_EQ(buttons[i]->pos(), QPoint(3, 4)) << "button " << i;
        } else {
            EXPECT_EQ(buttons[i]->pos(), QPoint(c.expectedX[i], 174 - 12 - 26)) << "button " << i;
        }
    }
}

// The gap shrinks with the count: 30 for two, 15 for three, 5 for four. Four 80-wide buttons take
// 4*80 + 3*5 = 335, so (400-335)/2 = 32 leads to 32, 117, 202, 287. Three of 100 in 330 total
// exactly 330, and that width still counts as not fitting.
INSTANTIATE_TEST_SUITE_P(
    Rows, ButtonRow,
    testing::Values(RowCase{"one", 300, {80}, {110}},
                    RowCase{"two_30_apart", 300, {80, 80}, {55, 165}},
                    RowCase{"three_15_apart", 300, {80, 80, 80}, {15, 110, 205}},
                    RowCase{"four_5_apart", 400, {80, 80, 80, 80}, {32, 117, 202, 287}},
                    RowCase{"mixed_widths", 300, {60, 100}, {55, 145}},
                    RowCase{"four_that_do_not_fit", 300, {80, 80, 80, 80}, {}},
                    RowCase{"three_just_not_fitting", 330, {100, 100, 100}, {}},
                    RowCase{"one_wider_than_the_parent", 50, {80}, {}}),
    [](const testing::TestParamInfo<RowCase>& i) { return std::string(i.param.name); });

// The list form of the helper must match the row rule. Two 80-wide buttons with a 30 gap take 190
// of 420, which leaves 115 on each side, so the left and right margins come out equal.
TEST(ButtonRow, TwoCentredButtonsAre30ApartAnd12AboveTheFoot) {
    QWidget parent;
    parent.resize(420, 200);
    QPushButton ok(&parent), cancel(&parent);
    ok.resize(80, 26);
    cancel.resize(80, 26);
    CenterButtonsAtBottom(&parent, {&ok, &cancel});
    EXPECT_EQ(cancel.x() - (ok.x() + ok.width()), 30);
    EXPECT_EQ(200 - (ok.y() + ok.height()), 12);
    EXPECT_EQ(ok.y(), cancel.y());
    EXPECT_EQ(ok.x(), 420 - (cancel.x() + cancel.width()));
}

// The add and insert helpers return the new index, and an index past the end (99) appends, so
// "last" lands at 3 after first, a, b. Select with false only looks the index up. Select with true
// also moves the current item. An unknown value or a null combo gives -1 and leaves the selection
// alone.
TEST(Combo, ItemsCarryTheirNumbers) {
    QComboBox combo;
    EXPECT_EQ(ComboAddItemWithData(&combo, "a", 10), 0);
    EXPECT_EQ(ComboAddItemWithData(&combo, "b", 20), 1);
    EXPECT_EQ(ComboInsertItemWithData(&combo, 0, "first", 30), 0);
    EXPECT_EQ(ComboInsertItemWithData(&combo, 99, "last", 40), 3);
    EXPECT_EQ(combo.itemText(3), "last");
    combo.setCurrentIndex(0);
    EXPECT_EQ(ComboSelectByItemData(&combo, 20, false), 2);
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(ComboSelectByItemData(&combo, 20, true), 2);
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(ComboSelectByItemData(&combo, 77, true), -1);
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(ComboSelectByItemData(nullptr, 1, true), -1);
    EXPECT_EQ(ComboAddItemWithData(nullptr, "x", 1), -1);
}

// QRect(2,2,3,3) fills pixels 2..4, so (5,5) stays white. The line is one pixel thick, so y=11
// stays white. The gradient runs over y 20..39, so y=30 is about 10/19*255, which is 134. A
// zero-width rectangle and a null painter must draw nothing.
TEST(Drawing, FillLineAndGradient) {
    QImage image(20, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    DrawFillRect(&p, QRect(2, 2, 3, 3), RGB(10, 20, 30));
    DrawLine(&p, QPoint(0, 10), QPoint(19, 10), RGB(200, 0, 0));
    DrawGradientRect(&p, QRect(0, 20, 20, 20), RGB(0, 0, 0), RGB(255, 255, 255));
    DrawGradientRect(&p, QRect(0, 0, 0, 5), RGB(255, 0, 0), RGB(255, 0, 0));
    DrawGradientRect(nullptr, QRect(0, 0, 5, 5), 0, 0);
    p.end();
    EXPECT_EQ(image.pixel(2, 2), qRgb(10, 20, 30));
    EXPECT_EQ(image.pixel(4, 4), qRgb(10, 20, 30));
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(7, 10), qRgb(200, 0, 0));
    EXPECT_EQ(image.pixel(7, 11), qRgb(255, 255, 255));
    EXPECT_LT(qRed(image.pixel(5, 20)), 12) << "top colour at the top";
    EXPECT_GT(qRed(image.pixel(5, 39)), 240) << "bottom colour at the bottom";
    EXPECT_NEAR(qRed(image.pixel(5, 30)), 134, 12);
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255)) << "an empty rectangle draws nothing";
}

// RGB packs red into the low byte, and ColorRefToQColor unpacks it the same way. Out-of-range
// parts keep their low byte: 300 becomes 44, -1 becomes 255, 256 becomes 0.
TEST(Drawing, ColorRefIsRedInTheLowByte) {
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412u);
    EXPECT_EQ(ColorRefToQColor(0xC56A31), QColor(0x31, 0x6A, 0xC5));
    EXPECT_EQ(RGB(300, -1, 256), RGB(44, 255, 0));
}

// With 6x6 corners, the corner pixels fall outside the region while points 3 in from a corner
// along an edge stay inside. kRoundTop and kRoundBottom round only that pair of corners, and the
// default rounds all four. RoundWindowCorners applies the same idea as the widget's mask.
TEST(Drawing, RoundedCornersLeaveTheCornerPixelsOut) {
    const QRegion all = RoundedRegion(QRect(0, 0, 50, 30), 6, 6);
    EXPECT_FALSE(all.contains(QPoint(0, 0)));
    EXPECT_FALSE(all.contains(QPoint(49, 29)));
    EXPECT_TRUE(all.contains(QPoint(3, 0)));
    EXPECT_TRUE(all.contains(QPoint(0, 3)));
    EXPECT_TRUE(all.contains(QPoint(25, 15)));
    EXPECT_TRUE(all.contains(QPoint(49, 15)));
    const QRegion top = RoundedRegion(QRect(0, 0, 50, 30), 6, 6, kRoundTop);
    EXPECT_FALSE(top.contains(QPoint(49, 0)));
    EXPECT_TRUE(top.contains(QPoint(0, 29)));
    EXPECT_TRUE(top.contains(QPoint(49, 29)));
    const QRegion bottom = RoundedRegion(QRect(0, 0, 50, 30), 6, 6, kRoundBottom);
    EXPECT_TRUE(bottom.contains(QPoint(0, 0)));
    EXPECT_FALSE(bottom.contains(QPoint(0, 29)));

    QWidget window;
    window.resize(60, 40);
    RoundWindowCorners(&window);
    EXPECT_FALSE(window.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(window.mask().contains(QPoint(30, 20)));
    EXPECT_TRUE(window.mask().contains(QPoint(59, 20)));
}

}  // namespace
