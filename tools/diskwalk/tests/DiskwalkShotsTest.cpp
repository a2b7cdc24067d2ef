// Screenshots of every window the tool shows, under the test run's X server: the main
// window after a search and during an export, the about box, and a FORMAT question.
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "AboutDlg.h"
#include "DialogFixture.h"
#include "QtTestSupport.h"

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

}  // namespace
