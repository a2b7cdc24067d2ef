// The file panel under Xvfb as the operator sees it: a drive holding the demo recorder
// folder is clicked, the folder is searched on a worker as the main dialog does, and the
// calendar marks the recorded days. Screenshots of the panel, its file list page and the
// alarm-type chooser go to build/test-shots/.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AVPlay.h"
#include "Calendar.h"
#include "DlgAlarmType.h"
#include "DlgFileType.h"
#include "DlgPanelFile.h"
#include "MessageInbox.h"
#include "QtTestSupport.h"
#include "RunProgram.h"
#include "Setting.h"
#include "TestSupport.h"
#include "ViewTestSettings.h"
#include "WndCalendar.h"

namespace {

using testsupport::TempDir;

// What a search of a folder found: its days and file groups, as the main dialog keeps them.
struct SearchResult {
    std::vector<DayRecord> days;
    std::vector<FileGroupCopy> groups;
    bool matched = false;
};

// The search the main dialog runs on its worker: the folder's plug-in, its days, and its
// recordings (those of the first day when the folder itself holds none).
SearchResult SearchFolder(const std::string& folder) {
    SearchResult result;
    char key[AVPLAY_KEY_SIZE] = {};
    TerminalInfo terminal{};
    AVIOName ioName{};
    if (AVPLAY_CheckFolder(folder.c_str(), nullptr, 0, 1, key, &terminal, &ioName) != AVPLAY_OK)
        return result;
    result.matched = true;
    AVPLAY_SearchDay(folder.c_str(), key, &result.days, [](DayRecord* d, void* user) {
        static_cast<std::vector<DayRecord>*>(user)->push_back(*d);
    });
    const auto addGroup = [](FileGroupRecord* g, void* user) {
        FileGroupCopy copy{};
        if (CopyFileGroupRecord(&copy, *g))
            static_cast<std::vector<FileGroupCopy>*>(user)->push_back(copy);
    };
    AVPLAY_SearchFile(folder.c_str(), key, &result.groups, addGroup);
    if (result.groups.empty() && !result.days.empty())
        AVPLAY_SearchFile(result.days[0].path, key, &result.groups, addGroup);
    return result;
}

bool WaitUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

class FilePanelOnScreen : public testing::Test {
protected:
    static void SetUpTestSuite() { AVPLAY_Initialize(); }
    static void TearDownTestSuite() { AVPLAY_UnInitialize(); }
    void SetUp() override {
        LoadTestSettings(m_home);
        testsupport::ProgramResult run;
        ASSERT_TRUE(testsupport::RunProgram(
                        {testsupport::BinDir() + "mkrec", "--demo", m_card.path()}, &run) &&
                    run.exitCode == 0)
            << run.err;
    }
    void TearDown() override { CSetting::Release(); }

    TempDir m_home;
    TempDir m_card;
};

TEST_F(FilePanelOnScreen, MarksTheRecordedDaysOfASearchedDrive) {
    MessageInbox main(kReceiverMainDialog);
    CDlgPanelFile panel;
    panel.resize(1100, 640);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    // The card arrives as a drive: the strip rebuilds its folder row three seconds later.
    QString card = QString::fromStdString(m_card.path());
    card.chop(1);
    CDlgFileType* strip = panel.GetFileType();
    strip->SetDriveSource([card] {
        return std::vector<LocalDrive>{{card, QStringLiteral("DEMO CARD")},
                                       {QStringLiteral("/media/op/SD"), QStringLiteral("SD")}};
    });
    uint32_t now = 0;
    strip->SetTickSource([&now] { return now; });
    int data = 0;
    strip->OnDeviceChange(CDlgFileType::kDeviceArrival, &data);
    now = 3000;
    strip->OnTimer(CDlgFileType::kDriveTimer);
    main.Take();

    // The operator clicks the card; the main dialog searches the panel's folder.
    QWidget* drive = strip->GetControl(CDlgFileType::IDC_FOLDER_FIRST);
    ASSERT_NE(drive, nullptr);
    QTest::mouseClick(drive, Qt::LeftButton, {}, drive->rect().center());
    ASSERT_EQ(main.Take(), (std::vector<MessageInbox::Seen>{{WM_FILE_PANEL_COMMAND, 1027, 0}}));
    ASSERT_EQ(panel.GetFolder(), card);

    panel.EnableControls(false);
    SearchResult result;
    std::atomic<bool> done{false};
    const std::string folder = panel.GetFolder().toStdString();
    std::thread worker([&] {
        result = SearchFolder(folder);
        done = true;
    });
    const bool finished = WaitUntil([&] { return done.load(); });
    worker.join();
    ASSERT_TRUE(finished);
    ASSERT_TRUE(result.matched);
    ASSERT_GE(result.days.size(), 2u);
    ASSERT_FALSE(result.groups.empty());
    panel.GetCalendar()->SetRecordDays(&result.days, result.groups, {});
    panel.EnableControls(true);
    QApplication::processEvents();

    // The first recorded day is shown and both days of the card are marked.
    const DayRecord& first = result.days[0];
    EXPECT_EQ(panel.GetCalendar()->GetDate(), (DateEntry{first.year, first.month, first.day}));
    CCalendar* grid = panel.GetCalendar()->GetCalendar();
    EXPECT_TRUE(grid->isVisible());
    for (const DayRecord& day : result.days) {
        if (day.month == first.month) {
            EXPECT_NE(grid->StyleOf(day.day), CCalendar::kPlainDay) << day.day;
        }
    }
    EXPECT_FALSE(testsupport::SaveTestShot(&panel, "file-panel-after-search").isEmpty());

    panel.ShowPage(1);
    QApplication::processEvents();
    EXPECT_FALSE(testsupport::SaveTestShot(&panel, "file-panel-file-list").isEmpty());
}

TEST_F(FilePanelOnScreen, AlarmTypeChooser) {
    CDlgAlarmType dialog;
    dialog.SetMask(1 | (1 << 2));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_FALSE(testsupport::SaveTestShot(&dialog, "alarm-type-chooser").isEmpty());
}

TEST_F(FilePanelOnScreen, CalendarOfTwoYears) {
    CWndCalendar picker;
    picker.resize(172, 520);
    std::vector<DayRecord> days;
    const auto add = [&days](int year, int month, int day) {
        DayRecord d{};
        d.year = year;
        d.month = month;
        d.day = day;
        days.push_back(d);
    };
    add(2023, 12, 30);
    for (int month = 1; month <= 12; ++month)
        add(2024, month, month + 3);
    add(2024, 9, 28);
    picker.SetRecordDays(&days, {}, {});
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    // The second year, then September: its first recorded day, and the last one clicked.
    picker.PickAt(picker.GetYearCells()[1].cell.center());
    picker.PickAt(picker.GetYearCells()[1].months[8].cell.center());
    CCalendar* grid = picker.GetCalendar();
    grid->ClickAt(grid->DayBox(20).center());
    QApplication::processEvents();
    EXPECT_EQ(picker.GetDate(), (DateEntry{2024, 9, 20}));
    EXPECT_EQ(grid->StyleOf(12), CCalendar::kEmphasisedDay);
    EXPECT_FALSE(testsupport::SaveTestShot(&picker, "calendar-two-years").isEmpty());
}

}  // namespace
