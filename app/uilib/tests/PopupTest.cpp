// The popup dialog base, offscreen: the hit-test table, dragging by the body and the title
// strip by hand (the offscreen platform has no window manager to ask), resizing by hand, the
// close button acting as Cancel, the flat and rounded skins, the control background.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "CxButton.h"
#include "DlgPopupBase.h"
#include "PathManager.h"
#include "TestSupport.h"
#include "WindowPlacement.h"
#include "WndChildBase.h"
#include "WndPopoTitle.h"

namespace {

using Hit = CDlgPopupBase::HitCode;

// One row of the hit-test table: whether the dialog resizes, the band width `bw` and height `bh`,
// a point inside a 100x80 dialog, and the HitCode it must give, compared as an int.
struct HitCase {
    const char* name;
    bool resizable;
    int bw, bh;
    QPoint point;
    int expected;
};

// gtest finds this overload and prints a failing case by its name instead of dumping the struct's
// bytes.
void PrintTo(const HitCase& c, std::ostream* os) {
    *os << c.name;
}

class PopupHitTest : public testing::TestWithParam<HitCase> {};

TEST_P(PopupHitTest, BandsAndCaption) {
    const HitCase& c = GetParam();
    // Every case uses a 100x80 dialog, so the far edges are x 99 and y 79. With `bw` 6 the right
    // band covers x 94 to 99, so 94 reads as right and 93 as body; with one band size 0 a corner
    // falls into the other side's band, and with both 0 every point is body.
    EXPECT_EQ(CDlgPopupBase::HitTestBands(QSize(100, 80), c.point, c.resizable, c.bw, c.bh),
              c.expected);
}

// A fixed dialog answers caption even on its edges and corners, so the whole window drags. The
// last argument names each generated test after its row's `name`.
INSTANTIATE_TEST_SUITE_P(
    Points, PopupHitTest,
    testing::Values(
        HitCase{"fixed_corner_is_caption", false, 6, 6, {0, 0}, Hit::kHitCaption},
        HitCase{"fixed_edge_is_caption", false, 6, 6, {99, 40}, Hit::kHitCaption},
        HitCase{"fixed_middle_is_caption", false, 6, 6, {50, 40}, Hit::kHitCaption},
        HitCase{"top_left", true, 6, 6, {0, 0}, Hit::kHitTopLeft},
        HitCase{"top_left_inner", true, 6, 6, {5, 5}, Hit::kHitTopLeft},
        HitCase{"top_right", true, 6, 6, {94, 3}, Hit::kHitTopRight},
        HitCase{"top", true, 6, 6, {50, 0}, Hit::kHitTop},
        HitCase{"left", true, 6, 6, {0, 40}, Hit::kHitLeft},
        HitCase{"bottom_left", true, 6, 6, {2, 74}, Hit::kHitBottomLeft},
        HitCase{"bottom", true, 6, 6, {50, 79}, Hit::kHitBottom},
        HitCase{"bottom_right", true, 6, 6, {99, 79}, Hit::kHitBottomRight},
        HitCase{"right", true, 6, 6, {94, 40}, Hit::kHitRight},
        HitCase{"just_inside_the_right_band_is_body", true, 6, 6, {93, 40}, Hit::kHitCaption},
        HitCase{"just_inside_the_top_left_is_body", true, 6, 6, {6, 6}, Hit::kHitCaption},
        HitCase{"no_height_top_left_is_left", true, 6, 0, {0, 0}, Hit::kHitLeft},
        HitCase{"no_height_bottom_right_is_right", true, 6, 0, {99, 79}, Hit::kHitRight},
        HitCase{"no_height_top_is_body", true, 6, 0, {50, 0}, Hit::kHitCaption},
        HitCase{"no_width_top_left_is_top", true, 0, 6, {0, 0}, Hit::kHitTop},
        HitCase{"no_width_bottom_left_is_bottom", true, 0, 6, {0, 79}, Hit::kHitBottom},
        HitCase{"no_width_left_is_body", true, 0, 6, {0, 40}, Hit::kHitCaption},
        HitCase{"no_bands_at_all", true, 0, 0, {0, 0}, Hit::kHitCaption}),
    [](const testing::TestParamInfo<HitCase>& i) { return std::string(i.param.name); });

// Each test loads the path manager from the test binary folder and restores the default data root
// afterwards, so a skin loaded by one test cannot leak into the next.
class Popup : public testing::Test {
protected:
    void SetUp() override {
        CPathManager::Instance().Load(QString::fromStdString(testsupport::BinDir()));
    }
    void TearDown() override { CPathManager::Instance().Load(CPathManager::DefaultDataRoot()); }

    // A skin of our own: the colours given, flat or not.
    void UseSkin(const char* colors) {
        // Creates Theme/Default under the temporary folder, writes the colour file there and loads
        // that folder as the data root; a second call overwrites the same file and reloads.
        QDir().mkpath(QString::fromStdString(skin.file("Theme/Default")));
        testsupport::WriteFileText(skin.file("Theme/Default/color_config.ini"), colors);
        CPathManager::Instance().Load(QString::fromStdString(skin.path()));
    }
    // Temporary folder that holds the skin and lives as long as the fixture.
    testsupport::TempDir skin;
};

// Presses at `from` of `w`, moves by `by` in two steps and lets go.
void DragBy(QWidget* w, QPoint from, QPoint by) {
    // The press is the only point given in the widget's own coordinates; every event keeps `from`
    // as its local position and only the global position moves, so the result depends on the
    // handler following global positions.
    const QPoint global = w->mapToGlobal(from);
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button,
                    Qt::MouseButtons buttons) {
        // Arguments are the local position, the global position, the button that changed and the
        // buttons held.
        QMouseEvent e(type, QPointF(from), QPointF(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, global, Qt::LeftButton, Qt::LeftButton);
    // Two moves instead of one: with `by` (40,30) the mouse passes +20,+15 before reaching
    // +40,+30.
    send(QEvent::MouseMove, global + by / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, global + by, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, global + by, Qt::LeftButton, Qt::NoButton);
}

TEST_F(Popup, TheTitleStripSitsAlongTheTop) {
    CDlgPopupBase dialog;
    dialog.resize(300, 200);
    dialog.show();
    ASSERT_NE(dialog.GetTitle(), nullptr);
    // A 1-pixel inset on a 300x200 dialog gives a title strip at (1,1), 298 wide and 30 tall.
    EXPECT_EQ(dialog.GetTitle()->geometry(), QRect(1, 1, 298, 30));
    CCxButton* close = dialog.GetTitle()->GetCloseButton();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->size(), QSize(22, 22)) << "the button takes its picture's size";
    // The button sits 5 pixels in from the strip's right end, at 298 - 22 - 5 = 271, and 4 pixels
    // down.
    EXPECT_EQ(close->pos(), QPoint(298 - 22 - 5, 4));
    dialog.SetResizable(true);
    // Once the dialog is resizable the inset grows to 3, so the strip shrinks to 294 by 28.
    EXPECT_EQ(dialog.GetTitle()->geometry(), QRect(3, 3, 294, 28));
    auto* bottom = new QWidget;
    dialog.SetBottomStrip(bottom);
    bottom->show();
    // The bottom strip takes the title's left inset and width; its top is 11 pixels above the
    // dialog's bottom.
    EXPECT_EQ(bottom->geometry(), QRect(3, 200 - 11, 294, 10));
}

TEST_F(Popup, DraggedByItsBodyAndItsTitleByHand) {
    CDlgPopupBase dialog;
    dialog.resize(300, 200);
    dialog.move(100, 100);
    dialog.show();
    // (150,120) is body, so it acts as caption: from (100,100) a drag of (40,30) lands at
    // (140,130). The title strip then passes its own drag of (-20,10) on to the dialog, reaching
    // (120,140).
    DragBy(&dialog, QPoint(150, 120), QPoint(40, 30));
    EXPECT_EQ(dialog.pos(), QPoint(140, 130));
    DragBy(dialog.GetTitle(), QPoint(60, 15), QPoint(-20, 10));
    EXPECT_EQ(dialog.pos(), QPoint(120, 140));
}

TEST_F(Popup, ALabelLeavesTheDragToTheDialogAButtonDoesNot) {
    CDlgPopupBase dialog;
    dialog.resize(300, 200);
    dialog.move(100, 100);
    auto* label = new QLabel("label", &dialog);
    label->setGeometry(20, 60, 100, 20);
    auto* button = new QPushButton("button", &dialog);
    button->setGeometry(150, 60, 100, 30);
    dialog.show();
    // A label does not take the mouse, so the press reaches the dialog behind it.
    DragBy(label, QPoint(10, 10), QPoint(15, 5));
    EXPECT_EQ(dialog.pos(), QPoint(115, 105));
    // The button takes the press itself, so the dialog stays where the label's drag left it.
    DragBy(button, QPoint(10, 10), QPoint(15, 5));
    EXPECT_EQ(dialog.pos(), QPoint(115, 105));
}

TEST_F(Popup, ResizedByItsBandsByHand) {
    CDlgPopupBase dialog;
    dialog.SetResizable(true);
    dialog.setMinimumSize(120, 90);
    dialog.setGeometry(100, 100, 300, 200);
    dialog.show();
    // The press at (299,199) is the bottom-right corner: 300x200 grows by (50,40) to 350x240 with
    // the origin unchanged. A press at (0,100) is the left band, so the left edge moves 20 right
    // and the width falls to 330.
    DragBy(&dialog, QPoint(299, 199), QPoint(50, 40));
    EXPECT_EQ(dialog.geometry(), QRect(100, 100, 350, 240));
    DragBy(&dialog, QPoint(0, 100), QPoint(20, 0));
    EXPECT_EQ(dialog.geometry(), QRect(120, 100, 330, 240));
    // A drag on the top-left corner by 400 would make the size negative, so it stops at the
    // minimum 120x90 while the bottom-right corner stays at 120 + 330 - 1 = 449 and 100 + 240 - 1
    // = 339.
    DragBy(&dialog, QPoint(2, 2), QPoint(400, 400));
    EXPECT_EQ(dialog.size(), QSize(120, 90)) << "no smaller than its minimum";
    EXPECT_EQ(dialog.geometry().bottomRight(), QPoint(449, 339));
}

TEST_F(Popup, CloseButtonClosesAsCancel) {
    CDlgPopupBase dialog;
    dialog.resize(300, 200);
    // -1 is neither Accepted nor Rejected, so it shows whether `finished` fired at all.
    int result = -1;
    QObject::connect(&dialog, &QDialog::finished, [&](int r) { result = r; });
    dialog.show();
    dialog.GetTitle()->GetCloseButton()->click();
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(Popup, FlatSkinSetsNoRegionsOthersRoundTheCorners) {
    // The first value of m_nFlatDesign selects flat (1) or rounded (0). The braces destroy the
    // flat dialog before the rounded skin is loaded.
    UseSkin("[COLOR]\nm_nFlatDesign=1,0,0\n");
    {
        CDlgPopupBase dialog;
        dialog.resize(300, 200);
        dialog.show();
        EXPECT_TRUE(dialog.mask().isEmpty());
        EXPECT_TRUE(dialog.GetTitle()->mask().isEmpty());
    }
    UseSkin("[COLOR]\nm_nFlatDesign=0,0,0\n");
    CDlgPopupBase dialog;
    dialog.resize(300, 200);
    dialog.show();
    // The rounded mask cuts away the corner pixel but keeps the centre; the title strip is rounded
    // only at its top.
    EXPECT_FALSE(dialog.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(dialog.mask().contains(QPoint(150, 100)));
    const QRegion title = dialog.GetTitle()->mask();
    EXPECT_FALSE(title.contains(QPoint(0, 0))) << "upper corners rounded";
    EXPECT_TRUE(title.contains(QPoint(0, 29))) << "lower corners square";
}

TEST_F(Popup, PaintsFrameBackgroundTitleAndCaption) {
    UseSkin(
        "[COLOR]\nm_dwRGBDlgPopupBase=200,0,0\nm_dwRGBDlgPopupBaseBK=0,0,200\n"
        "m_dwRGBWndPopoTitle[0]=0,150,0\nm_dwRGBWndPopoTitle[1]=0,150,0\n"
        "m_dwRGBWndPopoTitle[2]=255,255,0\n");
    CDlgPopupBase dialog;
    dialog.resize(300, 200);
    dialog.show();
    QImage shot = dialog.grab().toImage();
    // Masking with 0xFFFFFF drops alpha; 200 is 0xC8 and 150 is 0x96. Both title gradient colours
    // are the same green, so any point on the strip reads that green.
    EXPECT_EQ(shot.pixel(0, 100) & 0xFFFFFF, 0xC80000u) << "frame";
    EXPECT_EQ(shot.pixel(150, 100) & 0xFFFFFF, 0x0000C8u) << "background";
    EXPECT_EQ(shot.pixel(150, 15) & 0xFFFFFF, 0x009600u) << "title gradient";
    // Counts exactly yellow pixels in the rectangle, edges included, which is the colour the skin
    // gives the title text.
    auto yellowIn = [](const QImage& image, QRect r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == 0xFFFF00;
        return n;
    };
    // The area of the title strip where the caption is drawn.
    const QRect caption(11, 5, 190, 22);
    EXPECT_EQ(yellowIn(shot, caption), 0) << "an empty caption draws no text";
    // Six full-block characters fill their cells, so the caption gives many solid pixels in the
    // text colour.
    dialog.SetTitleText(QString(6, QChar(0x2588)));
    shot = dialog.grab().toImage();
    EXPECT_GT(yellowIn(shot, caption), 20) << "the caption in the title text colour";
}

TEST_F(Popup, LabelsTakeTheControlBackgroundEditsKeepTheirOwn) {
    UseSkin("[COLOR]\nm_dwRGBDlgPopupBaseCtrlBK=10,200,30\n");
    CDlgPopupBase dialog;
    auto* label = new QLabel("label", &dialog);
    auto* readOnly = new QLineEdit("read only", &dialog);
    readOnly->setReadOnly(true);
    auto* edit = new QLineEdit("edit", &dialog);
    // Read before show, so the check below proves the dialog leaves the read-only edit's Window
    // colour alone.
    const QColor before = readOnly->palette().color(QPalette::Window);
    dialog.show();
    // A label created after show must also take the colour; processEvents lets the dialog handle
    // the new child before the checks.
    auto* late = new QLabel("added later", &dialog);
    late->show();
    QApplication::processEvents();
    EXPECT_TRUE(label->autoFillBackground());
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(10, 200, 30));
    EXPECT_EQ(late->palette().color(QPalette::Window), QColor(10, 200, 30));
    EXPECT_FALSE(readOnly->autoFillBackground());
    EXPECT_EQ(readOnly->palette().color(QPalette::Window), before);
    EXPECT_FALSE(edit->autoFillBackground());
}

// Records the order in which the hooks run, sets the title from OnInitDialog, paints a magenta
// 10x10 square at (40,40) and keeps the last size it was given.
class HookedPopup : public CDlgPopupBase {
public:
    std::vector<std::string> calls;
    QSize lastSize;

protected:
    int OnCreateHook() override {
        calls.push_back("create");
        return 0;
    }
    bool OnInitDialog() override {
        calls.push_back("init");
        SetTitleText("set at start-up");
        return true;
    }
    void OnPaintHook(QPainter& painter) override {
        calls.push_back("paint");
        painter.fillRect(QRect(40, 40, 10, 10), Qt::magenta);
    }
    void OnSizeHook(int type, int cx, int cy) override {
        (void)type;
        lastSize = QSize(cx, cy);
    }
};

TEST_F(Popup, HooksRunOnceBeforeTheFirstShowAndOnEveryPaintAndSize) {
    HookedPopup dialog;
    dialog.resize(200, 150);
    dialog.show();
    EXPECT_EQ(dialog.lastSize, QSize(200, 150));
    // Hiding and showing again proves that create and init run once and not on every show.
    dialog.hide();
    dialog.show();
    ASSERT_GE(dialog.calls.size(), 2u);
    EXPECT_EQ(dialog.calls[0], "create");
    EXPECT_EQ(dialog.calls[1], "init");
    EXPECT_EQ(std::count(dialog.calls.begin(), dialog.calls.end(), "init"), 1);
    EXPECT_EQ(dialog.windowTitle(), "set at start-up");
    const QImage shot = dialog.grab().toImage();
    // (45,45) lies inside the hook's square, so the hook's drawing is not painted over by the
    // base.
    EXPECT_EQ(shot.pixel(45, 45) & 0xFFFFFF, 0xFF00FFu);
    // MoveTo changes only the position; the size stays 200x150.
    dialog.MoveTo(30, 40);
    EXPECT_EQ(dialog.pos(), QPoint(30, 40));
    EXPECT_EQ(dialog.size(), QSize(200, 150));
}

// A window moved with a part to keep shown (its title buttons) follows the mouse by hand, never
// so far that the part leaves the work area, and picks the mouse up again where it left it.
TEST_F(Popup, AMoveKeepsItsTitleButtonsInTheWorkArea) {
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setGeometry(100, 100, 300, 200);
    window.show();
    // The title buttons in window coordinates cover x 220 to 289 and y 0 to 19.
    const QRect buttons(220, 0, 70, 20);
    const QRect area = ScreenAreaOf(&window);
    // The first and last steps expect an unclamped position, which needs room for the window
    // around (100,100).
    ASSERT_TRUE(area.contains(QRect(0, 0, 600, 400))) << "the screen is too small";
    const QPoint press = window.mapToGlobal(QPoint(150, 100));
    CWindowDrag drag;
    ASSERT_TRUE(drag.BeginMove(&window, press, buttons));
    struct Step {
        QPoint by;
        QPoint at;
    };
    // The -5000 step clamps until the buttons' left edge reaches area.left and the window's top
    // reaches area.top. The +5000 step clamps the buttons' right edge (289) to area.right and
    // their bottom (19) to area.bottom. After the clamp, (-30,20) puts the window at (70,120), the
    // start plus the mouse offset, not an offset from the clamped spot.
    const Step steps[] = {
        {QPoint(10, 5), QPoint(110, 105)},
        {QPoint(-5000, -5000), QPoint(area.left() - 220, area.top())},
        {QPoint(5000, 5000), QPoint(area.right() - 289, area.bottom() - 19)},
        {QPoint(-30, 20), QPoint(70, 120)},
    };
    for (const Step& step : steps) {
        drag.Follow(press + step.by, Qt::LeftButton, Qt::NoModifier);
        EXPECT_EQ(window.pos(), step.at) << step.by.x() << "," << step.by.y();
    }
    // Ending at the last mouse point leaves the window where the drag put it and clears the
    // dragging state.
    drag.End(press + QPoint(-30, 20));
    EXPECT_FALSE(drag.IsDragging());
    EXPECT_EQ(window.pos(), QPoint(70, 120));
}

}  // namespace
