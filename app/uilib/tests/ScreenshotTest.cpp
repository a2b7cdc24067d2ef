// Screenshots under Xvfb of a popup dialog built from the library: buttons in every state,
// hour buttons, a check tree; and a resizable popup with the rounded skin.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include "ButtonSTEX.h"
#include "CxButton.h"
#include "CxTextButton.h"
#include "DGTreeCtrl.h"
#include "DlgPopupBase.h"
#include "DrawHelpers.h"
#include "PathManager.h"
#include "QtTestSupport.h"
#include "TestSupport.h"
#include "UiTestEvents.h"

namespace {

using uitest::Hover;

// The label is parented to `parent`, which owns and deletes it.
QLabel* Caption(QWidget* parent, const QString& text, QRect where) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(where);
    return label;
}

// The popup of the first screenshot: every state of the dialog buttons, the hour buttons and
// a check tree with each check state, one row selected.
void FillDemo(CDlgPopupBase* dialog) {
    const QString theme = CPathManager::Instance().GetThemePath();
    // The theme root under which the hour buttons' bitmap files are found.
    const QString root = CPathManager::Instance().GetThemeRoot();
    const char* states[] = {"Normal", "Hover", "Pressed", "Disabled", "Latched"};
    // Five buttons 95 pixels apart on one row, each with empty picture paths, each forced into one
    // state: index 1 hovered, 2 held down, 3 disabled, 4 latched, 0 left normal.
    for (int i = 0; i < 5; ++i) {
        auto* b = new CCxButton(dialog);
        b->SetImages(QString(), QString());
        b->move(20 + i * 95, 66);
        b->SetText(states[i]);
        b->SetTextColors(RGB(40, 40, 40), RGB(20, 70, 160), RGB(150, 150, 150));
        Caption(dialog, QString("CCxButton %1").arg(i + 1), QRect(20 + i * 95, 44, 90, 18));
        if (i == 1)
            Hover(b);
        if (i == 2)
            b->setDown(true);
        if (i == 3)
            b->setEnabled(false);
        if (i == 4)
            b->SetLatched(true);
    }
    // A text button below the row shows the bold face.
    auto* bold = new CCxTextButton(dialog);
    bold->SetImages(QString(), QString());
    bold->setText("Bold text");
    bold->SetBold(true);
    bold->move(20, 104);

    Caption(dialog, "Hour buttons", QRect(20, 146, 200, 18));
    const char* hours[] = {"All", "0-2", "2-4", "4-6", "6-8"};
    // Hour buttons are 40 wide at 44-pixel steps, leaving 4-pixel gaps; btn_normal.bmp is passed
    // twice among the four files.
    for (int i = 0; i < 5; ++i) {
        auto* h = new CButtonSTEX(dialog);
        h->setGeometry(20 + i * 44, 166, 40, 22);
        h->SetBitmapFiles(root + "panel_file/btn_hover.bmp", root + "panel_file/btn_normal.bmp",
                          root + "panel_file/btn_sel.bmp", root + "panel_file/btn_normal.bmp");
        h->setText(hours[i]);
        h->SetTextEx(QString(), true, true, 0, 0, 0, 0, RGB(0, 0, 0), RGB(0, 0, 0));
        if (i == 1)
            Hover(h);
        if (i == 2)
            h->SetSelected(true);
        if (i == 3)
            h->setEnabled(false);
    }

    // The first group's parent gets check index 2 and its children a mix of 3 and 1. The second
    // group's parent gets no index at all, and its children all get 3.
    auto* tree = new CDGTreeCtrl(dialog);
    tree->setGeometry(300, 146, 240, 170);
    auto* vehicle = new QTreeWidgetItem(tree, {"Vehicle state"});
    CDGTreeCtrl::SetCheckIndex(vehicle, 2);
    for (auto [name, index] : {std::pair{"Speed", 3}, {"Direction", 1}, {"Altitude", 3}}) {
        auto* item = new QTreeWidgetItem(vehicle, {name});
        CDGTreeCtrl::SetCheckIndex(item, index);
    }
    auto* group = new QTreeWidgetItem(tree, {"Inputs (no box)"});
    for (int i = 1; i <= 3; ++i) {
        auto* item = new QTreeWidgetItem(group, {QString("Input %1").arg(i)});
        CDGTreeCtrl::SetCheckIndex(item, 3);
    }
    tree->expandAll();
    // Selects the "Direction" row, the second child of the first group.
    tree->setCurrentItem(vehicle->child(1));

    auto* ok = new CCxButton(dialog);
    ok->SetImages(QString(), QString());
    ok->SetText("OK");
    auto* cancel = new CCxButton(dialog);
    cancel->SetImages(QString(), QString());
    cancel->SetText("Cancel");
    // Lays OK and Cancel out together along the dialog's bottom.
    CenterButtonsAtBottom(dialog, {ok, cancel});
}

class Screens : public testing::Test {
protected:
    void SetUp() override {
        CPathManager::Instance().Load(QString::fromStdString(testsupport::BinDir()));
    }
    void TearDown() override { CPathManager::Instance().Load(CPathManager::DefaultDataRoot()); }
};

TEST_F(Screens, PopupWithButtonsInEveryStateAndACheckTree) {
    CDlgPopupBase dialog;
    dialog.SetTitleText("Buttons in every state and a check tree");
    dialog.resize(560, 380);
    FillDemo(&dialog);
    dialog.show();
    // Waits until the window is exposed, then 100 ms, so pending hover and paint events run before
    // the grab.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(100);
    // Rendered from the widgets themselves: other test windows on the shared screen cannot
    // cover it.
    EXPECT_FALSE(
        testsupport::SaveTestShot(dialog.grab().toImage(), "uilib_popup_buttons_tree").isEmpty());
}

TEST_F(Screens, ResizablePopupWithRoundedCorners) {
    // A skin built from scratch: UIStyle.ini selects style 2 with the Default folder.
    testsupport::TempDir skin;
    testsupport::WriteFileText(skin.file("UIStyle.ini"),
                               "[CONFIG]\nUI_STYLE=2\n[STYLE2]\nFOLDER=Default\n");
    QDir().mkpath(QString::fromStdString(skin.file("Theme/Default")));
    // The five pictures are copied from the binary's theme so the close button and the button
    // backgrounds still find their files in the temporary skin.
    for (const char* f : {"dlg_btn_exit.jpg", "dlg_btn_exit_over.jpg", "btn_bk.jpg",
                          "btn_bk_over.jpg", "btn_bk_unenable.jpg"})
        QFile::copy(QString::fromStdString(testsupport::BinDir()) + "Theme/Default/" + f,
                    QString::fromStdString(skin.file(std::string("Theme/Default/") + f)));
    // m_nFlatDesign 0 selects the rounded skin, so the dialog gets a mask.
    testsupport::WriteFileText(skin.file("Theme/Default/color_config.ini"),
                               "[COLOR]\nm_nFlatDesign=0,0,0\n");
    CPathManager::Instance().Load(QString::fromStdString(skin.path()));
    CDlgPopupBase dialog;
    dialog.SetResizable(true);
    dialog.SetTitleText("Resizable, rounded, style 2 colours");
    dialog.resize(360, 200);
    auto* text =
        new QLabel("Drag the edges to resize it, and any other point to move it.", &dialog);
    text->setWordWrap(true);
    text->setGeometry(20, 50, 320, 40);
    auto* ok = new CCxButton(&dialog);
    ok->SetImages(QString(), QString());
    ok->SetText("OK");
    CenterButtonsAtBottom(&dialog, {ok});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(100);
    // What the rounded window region cuts away shows as transparent.
    QImage shot = dialog.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&shot);
    // Clips to everything outside the mask; Clear then sets those pixels to alpha 0.
    painter.setClipRegion(QRegion(shot.rect()) - dialog.mask());
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(shot.rect(), Qt::transparent);
    painter.end();
    EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0) << "rounded corner";
    EXPECT_FALSE(testsupport::SaveTestShot(shot, "uilib_popup_resizable_rounded").isEmpty());
}

}  // namespace
