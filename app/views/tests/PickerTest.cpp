/*
 * Exercises the picture picker, its slider and the manager that joins them, driving each through
 * public calls, synthetic mouse and wheel events, and private messages posted to their receivers.
 * Geometry checks rest on a vertical column 100 pixels wide whose items sit kItemStep apart, so
 * item k starts at k * kItemStep and the list's full extent is n * kItemStep - 2, with no gap
 * after the last item. Notifications are caught by CMessageReceiver objects that record what
 * arrives. A posted message is seen only after ProcessPosted runs, so each test calls it between
 * an action and its checks.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <vector>

#include "PrivateMessages.h"
#include "QtTestSupport.h"
#include "TestSupport.h"
#include "WndPicker.h"
#include "WndPickerManager.h"
#include "WndPickerSlider.h"

namespace {

// Delivers posted private messages first, then lets Qt handle any other pending events, such as
// repaints or input that the posted messages caused.
void ProcessPosted() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// A column 100 wide: items 100 x 71 (a 16:9 picture of 55 and a 16-pixel caption), 2 apart.
constexpr int kItemStep = 73;

// Items carry no picture file. The third field is the value and the fourth the flag: the manager
// test below expects an opened item to report these two back.
void Fill(CWndPicker& picker, int n) {
    for (int i = 0; i < n; ++i)
        picker.AddItem(PickerItem{QString(), QStringLiteral("item %1").arg(i), i * 10, 0});
}

// Records (message, wParam) for every message that reaches the receiver. An id of 0 takes a
// generated id, and kReceiverMainDialog poses as the main dialog.
struct Messages {
    explicit Messages(uintptr_t id = 0)
        : receiver([this](CMessageEvent& m) { got.emplace_back(m.Message(), m.WParam()); }, id) {}
    std::vector<std::pair<int, uintptr_t>> got;
    CMessageReceiver receiver;
};

TEST(Picker, ItemAtAPointAndOutsideTheItems) {
    CWndPicker picker;
    picker.SetVertical(true);
    picker.resize(100, 300);
    picker.show();
    Fill(picker, 3);
    picker.LoadItems();
    ASSERT_EQ(picker.ItemExtent(), 71);
    EXPECT_EQ(picker.ItemAt({50, 10}), 0);
    // Item 1 covers y 73 to 143, so y 74 falls in it. Three items end at 2 * 73 + 71 = 217, so y
    // 220 and y 299 hit no item.
    EXPECT_EQ(picker.ItemAt({50, kItemStep + 1}), 1);
    EXPECT_EQ(picker.ItemAt({50, 3 * kItemStep + 1}), -1) << "below the last item";
    EXPECT_EQ(picker.ItemAt({-5, 10}), -1) << "outside the window";
    EXPECT_EQ(picker.ItemAt({50, 299}), -1);
}

TEST(Picker, EnsureVisibleScrollsTheLeastAndClamps) {
    CWndPicker picker;
    picker.SetVertical(true);
    picker.resize(100, 300);
    picker.show();
    Fill(picker, 10);
    picker.LoadItems();
    ASSERT_EQ(picker.AreaExtent(), 300) << picker.width() << "x" << picker.height();
    picker.EnsureVisible(9);
    // Ten items span 10 * 73 - 2 = 728 pixels. Showing item 9's bottom in a 300-pixel view needs
    // the smallest offset 428, which is also the largest offset allowed.
    EXPECT_EQ(picker.GetScrollOffset(), 10 * kItemStep - 2 - 300);
    picker.EnsureVisible(7);  // already shown: stays
    // Item 7 covers 511 to 582, which lies inside the view 428 to 728, so the offset stays where
    // it is.
    EXPECT_EQ(picker.GetScrollOffset(), 10 * kItemStep - 2 - 300);
    picker.EnsureVisible(5);  // above the view: its top becomes the view's top
    EXPECT_EQ(picker.GetScrollOffset(), 5 * kItemStep);
    picker.EnsureVisible(0);
    EXPECT_EQ(picker.GetScrollOffset(), 0);
    picker.EnsureVisible(99);
    // A nonexistent index is clamped to the last item and lands on the same offset 428.
    EXPECT_EQ(picker.GetScrollOffset(), 10 * kItemStep - 2 - 300);
    // The ratio is the view length over the item extent times the item count, 300 / 710, and uses
    // 71 rather than the 73-pixel step.
    EXPECT_NEAR(picker.GetThumbRatio(), 300.0 / 71 / 10, 1e-9);
}

TEST(Picker, SecondRightClickAsksForTheMenu) {
    Messages owner;
    Messages mainDialog(kReceiverMainDialog);
    ASSERT_EQ(mainDialog.receiver.Id(), uintptr_t(kReceiverMainDialog));
    CWndPicker picker;
    picker.SetVertical(true);
    picker.resize(100, 300);
    picker.show();
    picker.SetNotify(owner.receiver.Id(), WM_PICKER_OPEN, WM_PICKER_SELECT, WM_PICKER_SCROLL);
    Fill(picker, 3);
    picker.LoadItems();
    const QPoint second(50, kItemStep + 10);
    QTest::mouseClick(&picker, Qt::RightButton, {}, second);
    ProcessPosted();
    // The first right click on an unselected item only selects it. The owner gets WM_PICKER_SELECT
    // with the index, and the main dialog gets nothing.
    EXPECT_EQ(picker.GetCurSel(), 1);
    EXPECT_TRUE(mainDialog.got.empty());
    ASSERT_EQ(owner.got.size(), 1u);
    EXPECT_EQ(owner.got[0], std::make_pair(int(WM_PICKER_SELECT), uintptr_t(1)));

    QTest::mouseClick(&picker, Qt::RightButton, {}, second);
    ProcessPosted();
    // A right click on the item that is already selected asks the main dialog for the menu,
    // carrying the item's index in wParam.
    ASSERT_EQ(mainDialog.got.size(), 1u);
    EXPECT_EQ(mainDialog.got[0], std::make_pair(int(WM_SHOW_MENU), uintptr_t(1)));

    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(50, 290));  // below the items
    ProcessPosted();
    EXPECT_EQ(picker.GetCurSel(), 1);
}

TEST(PickerSlider, RangeThumbAndPositionClamps) {
    CWndPickerSlider slider;
    slider.SetRange(5, 10);
    EXPECT_EQ(slider.GetMax(), 10);
    slider.SetRange(10, 5);
    // Reversed bounds give the same maximum, and later positions are clamped to 0 through 10.
    EXPECT_EQ(slider.GetMax(), 10);
    slider.SetPos(50);
    EXPECT_EQ(slider.GetPos(), 10);
    slider.SetPos(-3);
    EXPECT_EQ(slider.GetPos(), 0);
    slider.SetThumbRatio(1.0);
    // The thumb ratio is held between 0.01 and 0.99, so neither 1.0 nor 0 is stored as given.
    EXPECT_DOUBLE_EQ(slider.GetThumbRatio(), 0.99);
    slider.SetThumbRatio(0);
    EXPECT_DOUBLE_EQ(slider.GetThumbRatio(), 0.01);
    slider.SetThumbRatio(0.5);
    const QRect client(0, 0, 200, 10);
    EXPECT_EQ(slider.ThumbRect(client), QRect(0, 0, 98, 10));
    slider.SetPos(10);
    EXPECT_EQ(slider.ThumbRect(client), QRect(102, 0, 98, 10)) << "kept inside at the end";
    EXPECT_EQ(slider.ValueAt(client, {250, 5}), 10);
    EXPECT_EQ(slider.ValueAt(client, {160, 5}), 10) << "the thumb's half reaches the end";
    // These numbers fit a thumb 98 wide whose centre runs from 49 to 151 across the 200 pixels. x
    // 100 sits halfway, giving 5, and x 160 lies past 151, giving the maximum.
    EXPECT_EQ(slider.ValueAt(client, {100, 5}), 5);
}

TEST(PickerSlider, PressPostsTheClickWithItsId) {
    std::vector<std::pair<uintptr_t, intptr_t>> got;
    CMessageReceiver owner([&](CMessageEvent& m) {
        if (m.Message() == WM_SLIDER_CLICK)
            got.emplace_back(m.WParam(), m.LParam());
    });
    // 601 is the slider's id, and every click it posts carries this id back in wParam.
    CWndPickerSlider slider(601);
    slider.resize(200, 10);
    slider.SetRange(0, 100);
    slider.SetThumbRatio(0.1);
    slider.SetNotify(owner.Id(), WM_SLIDER_CLICK, WM_SLIDER_DRAG);
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(50, 5));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(50, 5));
    ProcessPosted();
    ASSERT_EQ(got.size(), 1u);
    // A press at x 50 of 200 on a range of 0 to 100 is expected to post the value 25 in lParam.
    EXPECT_EQ(got[0], std::make_pair(uintptr_t(601), intptr_t(25)));
}

// A vertical manager 300 high, whose picker column the kItemStep geometry describes, with items
// added only through Add.
class Manager : public testing::Test {
protected:
    void SetUp() override {
        m_manager.SetVertical(true);
        m_manager.resize(112, 300);
        m_manager.show();
    }
    // Items get values 100 + i and the flag 7. Refresh must follow AddItem so the picker and
    // slider pick up the new list.
    void Add(int n) {
        for (int i = 0; i < n; ++i)
            m_manager.AddItem(PickerItem{QString(), QString::number(i), 100 + i, 7});
        m_manager.Refresh();
    }
    // Imitates the slider's own drag by posting WM_SLIDER_DRAG to the manager with kSliderId and
    // the target position.
    void Scroll(int position) {
        PostMessageTo(m_manager.ReceiverId(), WM_SLIDER_DRAG, CWndPickerManager::kSliderId,
                      position);
        ProcessPosted();
    }
    // Same extent rule as above: n items span n * 73 - 2 pixels, less the picker's visible length.
    int MaxScroll(int n) const { return n * kItemStep - 2 - m_manager.Picker()->AreaExtent(); }
    CWndPickerManager m_manager;
};

TEST_F(Manager, AFittingListHidesTheSliderAndDoesNotScroll) {
    Add(3);
    // Three items span 217 pixels, which fit in 300, so there is no slider and a wheel step down
    // finds nothing to scroll.
    EXPECT_FALSE(m_manager.IsSliderShown());
    QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), {}, QPoint(0, -120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_manager.Picker(), &wheel);
    EXPECT_EQ(m_manager.Picker()->GetScrollOffset(), 0);
}

TEST_F(Manager, SliderNearItsEndScrollsToTheLastItem) {
    Add(40);
    ASSERT_TRUE(m_manager.IsSliderShown());
    const int fit = m_manager.ItemsThatFit();
    ASSERT_GT(fit, 0);
    // With fit items in view, position p makes p + fit = 39 of 40. That ratio, 0.975, is past
    // 0.97, and the test expects the list to go to its very end.
    Scroll(40 - fit - 1);  // p + fit = 39: 39 / 40 > 0.97
    EXPECT_EQ(m_manager.Picker()->GetScrollOffset(), MaxScroll(40));
    Scroll(0);
    EXPECT_EQ(m_manager.Picker()->GetScrollOffset(), 0);
    // Position 20 is expected to put item 20 + fit at the bottom of the view: its top plus its
    // 71-pixel extent, less the view length.
    Scroll(20);  // item 20 + fit made visible at the bottom
    const int item = 20 + fit;
    EXPECT_EQ(m_manager.Picker()->GetScrollOffset(),
              item * kItemStep + 71 - m_manager.Picker()->AreaExtent());
}

TEST_F(Manager, OpenedItemIsPostedWithItsValueAndFlag) {
    std::vector<std::pair<uintptr_t, intptr_t>> got;
    CMessageReceiver owner([&](CMessageEvent& m) {
        if (m.Message() == WM_PANELVIDEO_NOTIFY)
            got.emplace_back(m.WParam(), m.LParam());
    });
    int selected = -1;
    m_manager.SetNotify(owner.Id(), WM_PANELVIDEO_NOTIFY);
    m_manager.SetSelectionHandler([&](int index) { selected = index; });
    Add(5);
    // The selection handler runs only after the posted messages are handled, hence the
    // ProcessPosted before checking selected.
    m_manager.Select(2);
    ProcessPosted();
    EXPECT_EQ(selected, 2);
    PostMessageTo(m_manager.ReceiverId(), WM_PICKER_OPEN, 2, 0);
    PostMessageTo(m_manager.ReceiverId(), WM_PICKER_OPEN, 9, 0);  // no such item
    ProcessPosted();
    ASSERT_EQ(got.size(), 1u);
    // Item 2 was added with value 102 and flag 7, and the manager forwards them as wParam and
    // lParam. The open for index 9 names no item and posts nothing.
    EXPECT_EQ(got[0], std::make_pair(uintptr_t(102), intptr_t(7)));
}

TEST_F(Manager, ItemsShowTheirPicturesAndTheSelectionInRed) {
    testsupport::TempDir dir;
    const QColor colours[] = {QColor(200, 60, 40), QColor(40, 140, 60), QColor(50, 90, 200)};
    for (int i = 0; i < 6; ++i) {
        QImage picture(176, 99, QImage::Format_RGB32);
        picture.fill(colours[i % 3]);
        QPainter painter(&picture);
        painter.setPen(Qt::white);
        painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("CH%1").arg(i + 1));
        painter.end();
        const QString path = QString::fromStdString(dir.file("item" + std::to_string(i) + ".bmp"));
        ASSERT_TRUE(picture.save(path));
        m_manager.AddItem(PickerItem{path, QStringLiteral("14:%1:00").arg(10 + i), 100 + i, 0});
    }
    m_manager.Refresh();
    m_manager.Select(1);
    ProcessPosted();
    // Six items span 6 * 73 - 2 = 436 pixels, more than the 300 the manager is tall.
    ASSERT_TRUE(m_manager.IsSliderShown()) << "six items do not fit in 300 pixels";
    const QImage shot = m_manager.grab().toImage();
    // Picture boxes start one pixel in, below the item's top; the outline is the item's edge.
    const QPoint inFirstPicture(m_manager.Picker()->x() + 50, 5);
    EXPECT_EQ(shot.pixelColor(inFirstPicture), colours[0]);
    const QPoint secondItemEdge(m_manager.Picker()->x() + 50, kItemStep);
    // y 73 is item 1's top edge, where the selection outline is drawn in pure red.
    EXPECT_EQ(shot.pixelColor(secondItemEdge), QColor(255, 0, 0)) << "the selected item";
    EXPECT_FALSE(testsupport::SaveTestShot(&m_manager, QStringLiteral("picker-manager")).isEmpty());
}

}  // namespace
