// Screenshots of every window the tool shows, under the test run's X server: the main
// window after a search and during an export, the about box, and a FORMAT question.
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "AboutDlg.h"
#include "DialogFixture.h"
#include "QtTestSupport.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

bool Shot(QWidget* w, const char* name) {
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        return false;
    QTest::qWait(200);
    // The window's own drawing: other test programs' windows on the same server may lie
    // over it on the screen.
    return !testsupport::SaveTestShot(w->grab().toImage(), QString::fromLatin1(name)).isEmpty();
}

TEST_F(DialogTest, MainWindowAfterASearch) {
    m_dlg->OnSearchByTime();
    QTreeWidgetItem* day = Child("2024-05-02");
    m_dlg->OnTreeDoubleClick(day);
    day->setExpanded(true);
    day->child(0)->setCheckState(0, Qt::Checked);
    day->child(2)->setCheckState(0, Qt::Checked);
    Child("2040-01-15")->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(Shot(m_dlg.get(), "diskwalk-after-search"));
}

TEST_F(DialogTest, MainWindowDuringAnExport) {
    HoldExport();
    m_dlg->OnSearchInOrder();
    QTreeWidgetItem* unit = Child("block10000");
    m_dlg->OnTreeDoubleClick(unit);
    unit->setExpanded(true);
    for (int i = 0; i < unit->childCount(); ++i)
        unit->child(i)->setCheckState(0, Qt::Checked);
    m_dlg->OnExport();
    ASSERT_TRUE(WaitHeld());
    QTest::qWait(100);
    EXPECT_TRUE(Shot(m_dlg.get(), "diskwalk-exporting"));
    ReleaseExport();
    ASSERT_TRUE(WaitExport());
    EXPECT_TRUE(Shot(m_dlg.get(), "diskwalk-export-finished"));
}

TEST_F(DialogTest, AboutBox) {
    CAboutDlg about(m_dlg.get());
    EXPECT_TRUE(Shot(&about, "diskwalk-about"));
}

TEST_F(DialogTest, FormatQuestion) {
    CMsgBox::Request r{"Are you sure you want to format it?\n\n" + m_image, "Warning",
                       CMsgBox::kOkCancel, CMsgBox::kIdCancel};
    std::unique_ptr<QMessageBox> box = CMsgBox::Build(m_dlg.get(), r);
    EXPECT_TRUE(Shot(box.get(), "diskwalk-format-question"));
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()),
              box->button(QMessageBox::Cancel));
}

// A long search: the window waits with the busy window up, and refuses other commands.
TEST_F(DialogTest, BusyWindowDuringASearch) {
    std::atomic<bool> release{false};
    CDiskwalkDlg::SetSearchHookForTests([&] {
        for (int i = 0; i < 600 && !release.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    m_dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
    bool shown = false, refused = false;
    QTimer::singleShot(1200, m_dlg.get(), [&] {
        auto* busy = m_dlg->findChild<QProgressDialog*>();
        shown = busy && busy->isVisible();
        if (busy) {
            m_dlg->OnSearchInOrder();
            refused = HasLine("SEARCHING,PLS WAITING...\n");
            EXPECT_FALSE(testsupport::SaveTestShot(busy->grab().toImage(),
                                                   QStringLiteral("diskwalk-busy-search"))
                             .isEmpty());
            EXPECT_FALSE(testsupport::SaveTestShot(m_dlg->grab().toImage(),
                                                   QStringLiteral("diskwalk-window-searching"))
                             .isEmpty());
        }
        release = true;
    });
    m_dlg->OnSearchByTime();
    CDiskwalkDlg::SetSearchHookForTests(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(m_dlg->IsSearching());
    EXPECT_EQ(3, Root()->childCount());
}

// An image cut short: the box says so, with the byte where it ends.
TEST_F(DialogTest, UnusableImageMessage) {
    std::vector<uint8_t> bytes = NormalBytes();
    bytes.resize(3072);
    ASSERT_TRUE(testsupport::WriteFileBytes(m_image, bytes));
    m_dlg->OnSearchByTime();
    ASSERT_EQ(1u, m_boxes.size());
    std::unique_ptr<QMessageBox> box = CMsgBox::Build(m_dlg.get(), m_boxes[0]);
    EXPECT_TRUE(Shot(box.get(), "diskwalk-image-cut-short"));
    EXPECT_TRUE(Shot(m_dlg.get(), "diskwalk-window-image-cut-short"));
}

// A failed export: its item in red and the box that lists it.
TEST_F(DialogTest, FailedExport) {
    std::string error;
    std::vector<mkdisk::HostileImage> images = mkdisk::HostileImages(&error);
    for (const mkdisk::HostileImage& h : images) {
        if (h.name == "frame length 4294967295") {
            ASSERT_TRUE(testsupport::WriteFileBytes(m_image, h.bytes));
        }
    }
    m_dlg->OnSearchByTime();
    QTreeWidgetItem* day = Child("2024-05-02");
    m_dlg->OnTreeDoubleClick(day);
    day->setCheckState(0, Qt::Checked);
    day->setExpanded(true);
    m_dlg->OnExport();
    ASSERT_TRUE(WaitExport());
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_TRUE(Shot(m_dlg.get(), "diskwalk-export-failed"));
    std::unique_ptr<QMessageBox> box = CMsgBox::Build(m_dlg.get(), m_boxes[0]);
    EXPECT_TRUE(Shot(box.get(), "diskwalk-export-failed-box"));
}

}  // namespace
