// The file-type strip: hour and alarm-kind toggles, the filters it reports, folder choices,
// the drive refresh on a scripted volume list and clock; the alarm-type chooser's OK rule;
// the local drives among mounted volumes.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <fstream>
#include <string>
#include <vector>

#include "ButtonSTEX.h"
#include "CxTressloButton.h"
#include "DGTreeCtrl.h"
#include "DlgAlarmType.h"
#include "DlgFileType.h"
#include "IniFile.h"
#include "Language.h"
#include "MessageInbox.h"
#include "PrivateMessages.h"
#include "Setting.h"
#include "ShellFunctions.h"
#include "TestSupport.h"
#include "ViewTestSettings.h"

namespace {

using testsupport::TempDir;

// Fixture that builds a CDlgFileType over a temporary settings home with the alarm-type row
// switched on. The strip reads its clock and its volume list through lambdas over m_now and
// m_volumes. A test moves time or swaps drives just by assigning those members.
class FileTypeStrip : public testing::Test {
protected:
    void SetUp() override {
        // LoadTestSettings has to run before SetSetting, because SetSetting writes into the file
        // at the path CSetting reports.
        LoadTestSettings(m_home);
        SetSetting("VIDEO", "ShowAlarmType", 1);
    }
    void TearDown() override {
        // The strip goes first so it never outlives the settings singleton released after it.
        m_strip.reset();
        CSetting::Release();
    }
    void SetSetting(const char* section, const char* key, int value) {
        // The value is written as text straight into the settings file; tests call this before
        // Make() so the strip is built with it.
        IniFile::WriteString(CSetting::Instance()->GetSettingsFilePath().toStdString(), section,
                             key, std::to_string(value));
    }
    void Make() {
        m_strip = std::make_unique<CDlgFileType>();
        // Both sources are set before Initialize(), so the first drive buttons and the first tick
        // already come from the fixture.
        m_strip->SetTickSource([this] { return m_now; });
        m_strip->SetDriveSource([this] {
            // Each read is counted; the rebuild tests compare m_driveReads before and after a
            // timer tick to tell whether the drive list was read again.
            ++m_driveReads;
            return m_volumes;
        });
        m_strip->resize(800, 114);
        m_strip->Initialize();
        m_strip->show();
        // Drops whatever the strip posted to the main dialog while starting, so each test sees
        // only the messages its own commands caused.
        m_inbox.Take();
    }
    // Button 0 is the all-hours toggle and buttons 1 to 12 are the two-hour periods, so the
    // command IDC_HOUR_FIRST + 3 lands on button 4.
    bool HourSelected(int k) const {
        return m_strip->GetHourButtons()[static_cast<size_t>(k)]->IsSelected();
    }

    TempDir m_home;
    MessageInbox m_inbox{kReceiverMainDialog};
    std::unique_ptr<CDlgFileType> m_strip;
    // Two mounted drives give three folder buttons: one per drive, then browse.
    std::vector<LocalDrive> m_volumes = {{"/media/op/CARD A", "CARD A"}, {"/media/op/SD", "SD"}};
    // Start tick; tests advance it by hand and the strip sees each change through its tick source.
    uint32_t m_now = 1000;
    int m_driveReads = 0;
};

// -1 everywhere means no filter: every kind, every hour and no folder.
TEST_F(FileTypeStrip, StartsWithEveryKindAndHourAndNoFolderChosen) {
    Make();
    EXPECT_EQ(m_strip->GetAlarmType(), -1);
    EXPECT_FALSE(m_strip->IsAlarmFilter());
    EXPECT_EQ(m_strip->GetHourMask(), -1);
    EXPECT_EQ(m_strip->GetAlarmTypeMask(), -1);
    EXPECT_EQ(m_strip->GetSelectedFolder(), -1);
    EXPECT_TRUE(m_strip->GetFolder().isEmpty());
    for (int k = 0; k <= 12; ++k)
        EXPECT_TRUE(HourSelected(k)) << k;
    EXPECT_TRUE(m_strip->GetControl(CDlgFileType::IDC_CHOOSER)->isVisibleTo(m_strip.get()));
    EXPECT_FALSE(m_strip->GetControl(CDlgFileType::IDC_BTN_LIST_PAGE)->isVisibleTo(m_strip.get()));
    ASSERT_EQ(m_strip->GetFolderButtons().size(), 3u);  // two drives and browse
    EXPECT_EQ(m_strip->GetFolderButtons()[0]->toolTip(), QStringLiteral("/media/op/CARD A"));
}

TEST_F(FileTypeStrip, TwelvePeriodsOneByOneMakeAllHours) {
    Make();
    // Clicking all-hours while every hour is on turns every period off.
    m_strip->OnCommand(CDlgFileType::IDC_ALL_HOURS);  // none
    EXPECT_EQ(m_strip->GetHourMaskBits(), 0);
    EXPECT_EQ(m_strip->GetHourMask(), -1);  // no period chosen is no filter
    for (int k = 0; k < 12; ++k) {
        m_strip->OnCommand(CDlgFileType::IDC_HOUR_FIRST + k);
        // Once periods 0 to k are on, hours 0 to 2k+1 are set: k = 0 gives 0x3 and k = 10 gives 22
        // bits, 0x3FFFFF. At k = 11 all 24 hours are on and the mask reads -1 again.
        EXPECT_EQ(m_strip->GetHourMask(),
                  k < 11 ? static_cast<int32_t>((1u << (2 * k + 2)) - 1) : -1)
            << k;
        // The all-hours button lights only once the twelfth period is chosen.
        EXPECT_EQ(HourSelected(0), k == 11) << k;
    }
    // With every period chosen the raw bits are all ones, not just the 24 hour bits.
    EXPECT_EQ(m_strip->GetHourMaskBits(), -1);
}

TEST_F(FileTypeStrip, OnePeriodOffLeavesElevenPeriods) {
    Make();
    m_strip->OnCommand(CDlgFileType::IDC_HOUR_FIRST + 3);  // 6-8 off
    // Period 3 covers hours 6 and 7, bits 6 and 7: 0xFFFFFF with 0xC0 cleared is 0xFFFF3F.
    EXPECT_EQ(m_strip->GetHourMask(), static_cast<int32_t>(0xFFFFFFu & ~(3u << 6)));
    // Dropping one period clears the all-hours button as well.
    EXPECT_FALSE(HourSelected(0));
    EXPECT_FALSE(HourSelected(4));
    EXPECT_TRUE(HourSelected(5));
    m_strip->OnCommand(CDlgFileType::IDC_HOUR_FIRST + 3);  // back on: all hours again
    EXPECT_EQ(m_strip->GetHourMaskBits(), -1);
    EXPECT_TRUE(HourSelected(0));
}

// One click script and its expected result. Clicks are command ids: 301 toggles all kinds, 302
// plain files and 303 alarm files, in the same order as ticked.
struct KindCase {
    const char* name;
    std::vector<int> clicks;
    std::vector<bool> ticked;  // all, plain, alarm
    // Expected GetAlarmType(): the chooser's mask when only alarm files are ticked, 0 when only
    // plain files are, and -1 otherwise.
    int32_t alarmType;
    bool alarmFilter;
};
// Test logs name the case rather than dump its bytes.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}
class AlarmKinds : public FileTypeStrip, public testing::WithParamInterface<KindCase> {};
TEST_P(AlarmKinds, TicksAndFilters) {
    Make();
    // The chooser's answer; any mask other than -1 and 0 shows it passing through.
    int32_t chosen = 0x2B;
    m_strip->SetAlarmTypeChooser([&](int32_t* mask) {
        *mask = chosen;
        return true;
    });
    // The chooser runs before the clicks, so the mask is already set in every case; with all kinds
    // ticked it still reads -1.
    m_strip->OnCommand(CDlgFileType::IDC_CHOOSER);
    for (int id : GetParam().clicks)
        m_strip->OnCommand(id);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_strip->IsAlarmKindTicked(i), GetParam().ticked[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(m_strip->GetAlarmType(), GetParam().alarmType);
    EXPECT_EQ(m_strip->IsAlarmFilter(), GetParam().alarmFilter);
    // The chooser button is shown exactly when the alarm kind is ticked.
    EXPECT_EQ(m_strip->GetControl(CDlgFileType::IDC_CHOOSER)->isVisibleTo(m_strip.get()),
              GetParam().ticked[2]);
}
// Traced: AllOffThenAlarm ticks only alarms, which brings back the chooser's 0x2B with the filter
// on. BothOffThenOn turns plain and alarm back on, and the all box follows them.
INSTANTIATE_TEST_SUITE_P(
    Clicks, AlarmKinds,
    testing::Values(KindCase{"Start", {}, {true, true, true}, -1, false},
                    KindCase{"PlainOff", {302}, {false, false, true}, 0x2B, true},
                    KindCase{"AlarmOff", {303}, {false, true, false}, 0, false},
                    KindCase{"BothOffThenOn", {302, 303, 302, 303}, {true, true, true}, -1, false},
                    KindCase{"AllOff", {301}, {false, false, false}, -1, false},
                    KindCase{"AllOffThenAlarm", {301, 303}, {false, false, true}, 0x2B, true},
                    KindCase{"AllOffAllOn", {301, 301}, {true, true, true}, -1, false}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST_F(FileTypeStrip, ACancelledChooserKeepsTheMask) {
    Make();
    // Writing into mask and then returning false is a cancel; the strip keeps its earlier mask of
    // -1.
    m_strip->SetAlarmTypeChooser([](int32_t* mask) {
        *mask = 5;
        return false;
    });
    m_strip->OnCommand(CDlgFileType::IDC_CHOOSER);
    EXPECT_EQ(m_strip->GetAlarmTypeMask(), -1);
}

TEST_F(FileTypeStrip, WithoutAlarmTypesThereIsNoAlarmRow) {
    // With ShowAlarmType 0 the chooser control is never created, so GetControl returns nullptr,
    // and the alarm filter stays off.
    SetSetting("VIDEO", "ShowAlarmType", 0);
    Make();
    EXPECT_TRUE(m_strip->GetAlarmItems().empty());
    EXPECT_EQ(m_strip->GetControl(CDlgFileType::IDC_CHOOSER), nullptr);
    EXPECT_FALSE(m_strip->GetControl(CDlgFileType::IDC_STATIC_ALARM)->isVisibleTo(m_strip.get()));
    EXPECT_EQ(m_strip->GetAlarmType(), -1);
    EXPECT_FALSE(m_strip->IsAlarmFilter());
}

TEST_F(FileTypeStrip, ChoosingADriveAsksForASearchOnce) {
    Make();
    QSignalSpy notify(m_strip.get(), &CDlgFileType::fileTypeNotify);
    // The second drive; its tooltip path becomes the folder.
    m_strip->OnCommand(CDlgFileType::IDC_FOLDER_FIRST + 1);
    EXPECT_EQ(m_strip->GetFolder(), QStringLiteral("/media/op/SD"));
    EXPECT_EQ(m_strip->GetFolderButtons()[1]->GetCheck(), 1);
    m_strip->OnCommand(CDlgFileType::IDC_FOLDER_FIRST + 1);  // the chosen one again
    // Choosing the already chosen drive again emits nothing.
    ASSERT_EQ(notify.count(), 1);
    EXPECT_EQ(notify[0][0].toInt(), CDlgFileType::kFolderChosen);

    // Another drive is a new choice: the old button is unchecked and a second signal is emitted.
    m_strip->OnCommand(CDlgFileType::IDC_FOLDER_FIRST);
    EXPECT_EQ(m_strip->GetFolderButtons()[1]->GetCheck(), 0);
    EXPECT_EQ(notify.count(), 2);
    // Drive choices go out only through fileTypeNotify, never as a message to the main dialog.
    EXPECT_TRUE(m_inbox.Take().empty());
}

TEST_F(FileTypeStrip, BrowseChoosesItselfAndPostsTheOpenFolderCommand) {
    Make();
    QSignalSpy notify(m_strip.get(), &CDlgFileType::fileTypeNotify);
    // Browse is the last folder button, index 2 after the two drives.
    m_strip->OnCommand(CDlgFileType::IDC_BROWSE);
    EXPECT_EQ(m_strip->GetSelectedFolder(), 2);
    EXPECT_TRUE(m_strip->GetFolder().isEmpty());
    EXPECT_EQ(notify.count(), 0);
    // Browse is the reverse of a drive: no signal and no folder, only an ID_OPEN_FOLDER command
    // posted to the main dialog.
    EXPECT_EQ(m_inbox.Take(), (std::vector<MessageInbox::Seen>{{WM_COMMAND, ID_OPEN_FOLDER, 0}}));
}

TEST_F(FileTypeStrip, QueryDisablesTheControlsAndAsksTheMainDialog) {
    Make();
    m_strip->OnCommand(CDlgFileType::IDC_QUERY);
    EXPECT_EQ(m_inbox.Take(),
              (std::vector<MessageInbox::Seen>{{WM_FILE_PANEL_COMMAND, CDlgFileType::kQuery, 0}}));
    // Each listed control is disabled once the query is posted, and stays so until
    // EnableControls(true).
    for (int id : {201, 299, 301, 303, 401, 499, 501, 502})
        EXPECT_FALSE(m_strip->GetControl(id)->isEnabled()) << id;
    m_strip->EnableControls(true);
    EXPECT_TRUE(m_strip->GetControl(501)->isEnabled());
}

TEST_F(FileTypeStrip, PageButtonsAskForTheirPage) {
    Make();
    QSignalSpy notify(m_strip.get(), &CDlgFileType::fileTypeNotify);
    m_strip->OnCommand(CDlgFileType::IDC_BTN_LIST_PAGE);
    m_strip->OnCommand(CDlgFileType::IDC_BTN_PREVIEW_PAGE);
    ASSERT_EQ(notify.count(), 2);
    // Each page button reports its page id as the second argument: 1177 for the list and 1176 for
    // the preview.
    EXPECT_EQ(notify[0], (QList<QVariant>{CDlgFileType::kPageSwitch, 1177}));
    EXPECT_EQ(notify[1], (QList<QVariant>{CDlgFileType::kPageSwitch, 1176}));
}

TEST_F(FileTypeStrip, TwoDeviceEventsWithinThreeSecondsGiveOneRebuildAfterTheSecond) {
    Make();
    const int readsBefore = m_driveReads;
    int data = 0;
    // A device event without data is ignored and returns 0; with data it returns 1 and starts the
    // drive timer.
    EXPECT_EQ(m_strip->OnDeviceChange(CDlgFileType::kDeviceArrival, nullptr), 0);
    EXPECT_FALSE(m_strip->IsDriveTimerActive());
    EXPECT_EQ(m_strip->OnDeviceChange(CDlgFileType::kDeviceArrival, &data), 1);
    EXPECT_TRUE(m_strip->IsDriveTimerActive());
    // The second event at tick 3000 restarts the wait, so the read is due at 6000, not 4000.
    m_now += 2000;
    EXPECT_EQ(m_strip->OnDeviceChange(CDlgFileType::kDeviceRemoveComplete, &data), 1);
    // Ticks 4000, 5000 and 5999 all fall less than 3000 after the last event, so nothing is read.
    for (uint32_t step : {1000u, 1000u, 999u}) {
        m_now += step;
        m_strip->OnTimer(CDlgFileType::kDriveTimer);
    }
    EXPECT_EQ(m_driveReads, readsBefore);
    m_now += 1;
    // At 6000 the wait is up: the list is read once and the timer stops.
    m_strip->OnTimer(CDlgFileType::kDriveTimer);
    EXPECT_EQ(m_driveReads, readsBefore + 1);
    EXPECT_FALSE(m_strip->IsDriveTimerActive());
    m_now += 5000;
    // A late tick with the timer stopped reads nothing.
    m_strip->OnTimer(CDlgFileType::kDriveTimer);
    EXPECT_EQ(m_driveReads, readsBefore + 1);
    // An event code other than arrival and remove-complete is still answered with 1 but starts no
    // wait.
    EXPECT_EQ(m_strip->OnDeviceChange(0x0007, &data), 1);  // any other event
    EXPECT_FALSE(m_strip->IsDriveTimerActive());
}

TEST_F(FileTypeStrip, TheRebuildWaitSurvivesTheTickCountWrapping) {
    // Set before Make() so the strip's very first tick already uses it.
    m_now = 0xFFFFF000u;
    Make();
    int data = 0;
    m_strip->OnDeviceChange(CDlgFileType::kDeviceArrival, &data);
    // Counted after the event so only the timer's read is measured.
    const int readsBefore = m_driveReads;
    m_now += 2000;  // wrapped past zero
    // 2000 ticks after the event is too early for a read.
    m_strip->OnTimer(CDlgFileType::kDriveTimer);
    EXPECT_EQ(m_driveReads, readsBefore);
    m_now += 1000;
    // At 3000 ticks after the event the drive list is read.
    m_strip->OnTimer(CDlgFileType::kDriveTimer);
    EXPECT_EQ(m_driveReads, readsBefore + 1);
}

struct RefreshCase {
    const char* name;
    // The volume list that the timer's rebuild reads.
    std::vector<LocalDrive> after;
    // Where "SD" sits in that list, or -1 once it is gone.
    int selectedAfter;
};
// Test logs name the case rather than dump its bytes.
void PrintTo(const RefreshCase& c, std::ostream* os) {
    *os << c.name;
}
class DriveRefresh : public FileTypeStrip, public testing::WithParamInterface<RefreshCase> {};
TEST_P(DriveRefresh, KeepsTheChosenDriveWhileItIsMounted) {
    Make();
    m_strip->OnCommand(CDlgFileType::IDC_FOLDER_FIRST + 1);  // "SD"
    // The spy starts after SD is chosen, so only signals from the rebuild and the later click
    // count.
    QSignalSpy notify(m_strip.get(), &CDlgFileType::fileTypeNotify);
    m_volumes = GetParam().after;
    int data = 0;
    m_strip->OnDeviceChange(CDlgFileType::kDeviceArrival, &data);
    m_now += 3000;
    m_strip->OnTimer(CDlgFileType::kDriveTimer);

    // The rebuild reads the new list. The folder path stays even when SD is gone, and the rebuild
    // emits no signal.
    EXPECT_EQ(m_strip->GetDrives(), GetParam().after);
    EXPECT_EQ(m_strip->GetSelectedFolder(), GetParam().selectedAfter);
    EXPECT_EQ(m_strip->GetFolder(), QStringLiteral("/media/op/SD"));
    int shownChosen = 0;
    for (CCxTressloButton* button : m_strip->GetFolderButtons())
        shownChosen += button->GetCheck();
    // At most one folder button shows as chosen, and none once SD has left.
    EXPECT_EQ(shownChosen, GetParam().selectedAfter >= 0 ? 1 : 0);
    EXPECT_EQ(notify.count(), 0);
    // A drive button chosen now always asks for a search.
    m_strip->OnCommand(CDlgFileType::IDC_FOLDER_FIRST);
    // AnotherArrives clicks AAA while SD sits at 2, which searches. OtherLeaves clicks SD itself,
    // already chosen, so nothing is emitted. ChosenLeaves clicks CARD A with nothing chosen, which
    // searches. AllLeave has no drive button, so nothing is emitted.
    const bool searches = !GetParam().after.empty() && GetParam().selectedAfter != 0;
    EXPECT_EQ(notify.count(), searches ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(
    Volumes, DriveRefresh,
    testing::Values(RefreshCase{"AnotherArrives",
                                {{"/media/op/AAA", "AAA"},
                                 {"/media/op/CARD A", "CARD A"},
                                 {"/media/op/SD", "SD"}},
                                2},
                    RefreshCase{"OtherLeaves", {{"/media/op/SD", "SD"}}, 0},
                    RefreshCase{"ChosenLeaves", {{"/media/op/CARD A", "CARD A"}}, -1},
                    RefreshCase{"AllLeave", {}, -1}),
    [](const testing::TestParamInfo<RefreshCase>& info) { return std::string(info.param.name); });

TEST_F(FileTypeStrip, DriveButtonsGrowWithTheirCaptionUpToALimit) {
    m_volumes = {{"/mnt/a", "a"},
                 {"/media/op/x", QStringLiteral("A very long volume name with spaces")}};
    Make();
    const auto buttons = m_strip->GetFolderButtons();
    // A one-letter caption gives a 40-pixel button. The long caption is capped at kMaxDriveWidth,
    // and its text no longer shows the whole name.
    EXPECT_EQ(buttons[0]->width(), 40);
    EXPECT_EQ(buttons[1]->width(), CDlgFileType::kMaxDriveWidth);
    // Buttons sit 4 pixels apart: 40 + 4 after the first and kMaxDriveWidth + 4 after the second.
    EXPECT_EQ(buttons[1]->x(), buttons[0]->x() + 44);
    EXPECT_EQ(buttons[2]->x(), buttons[1]->x() + CDlgFileType::kMaxDriveWidth + 4);
    EXPECT_NE(buttons[1]->text(), QStringLiteral("A very long volume name with spaces"));
}

TEST_F(FileTypeStrip, WithoutDisksOnlyBrowseRemains) {
    // Hides the drive buttons; this key lives in CONFIG, not VIDEO.
    SetSetting("CONFIG", "ShowDisk", 0);
    Make();
    ASSERT_EQ(m_strip->GetFolderButtons().size(), 1u);
    // Commands for absent drive buttons change nothing.
    m_strip->OnCommand(CDlgFileType::IDC_FOLDER_FIRST);  // no such button
    EXPECT_EQ(m_strip->GetSelectedFolder(), -1);
    EXPECT_TRUE(m_strip->GetFolder().isEmpty());
}

TEST_F(FileTypeStrip, ANarrowStripWrapsItsHoursAndAsksForHeight) {
    Make();
    QSignalSpy request(m_strip.get(), &CDlgFileType::layoutRequest);
    // At 400 wide the hours wrap into two rows, and the strip emits layoutRequest for the taller
    // height.
    m_strip->resize(400, 80);
    EXPECT_EQ(m_strip->GetRequiredHeight(), 114);  // two rows of hours, then the kinds
    EXPECT_GE(request.count(), 1);
    m_strip->resize(900, 114);
    // At 900 wide the hours fit one row, 88 high, and the last hour button sits at y 36.
    EXPECT_EQ(m_strip->GetRequiredHeight(), 88);
    EXPECT_EQ(m_strip->GetControl(CDlgFileType::IDC_HOUR_LAST)->y(), 36);
}

// ---- the alarm-type chooser ----

class AlarmTypeChooser : public testing::Test {
protected:
    // Writes a language file where 40002 has an empty caption and 40004 none, so only Door, Speed
    // and Panic are listed. Each sits on the bit given by its key minus 40000, so Panic is 1 << 5.
    void SetUp() override {
        LoadTestSettings(m_home);
        std::ofstream language(m_home.file("lang.ini"));
        language << "[STRING]\n10018=Alarm type\n10160=Alarm\n40001=Door\n40002=\n40003=Speed\n"
                    "40005=Panic\n";
        language.close();
        // Points the language singleton at the file before any dialog reads captions.
        CLanguage::Instance()->SetFile(QString::fromStdString(m_home.file("lang.ini")));
    }
    void TearDown() override {
        CLanguage::Release();
        CSetting::Release();
    }
    // Returns the first child of the root whose caption matches, or nullptr, so an unnamed type
    // can't be found.
    QTreeWidgetItem* TypeItem(CDlgAlarmType& dialog, const QString& caption) {
        QTreeWidgetItem* root = dialog.GetTree()->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->text(0) == caption)
                return root->child(i);
        return nullptr;
    }
    TempDir m_home;
};

TEST_F(AlarmTypeChooser, ListsTheNamedTypesTickedByTheMask) {
    CDlgAlarmType dialog;
    // Bit 0 is set along with Speed's bit 3.
    dialog.SetMask((1 << 3) | 1);
    dialog.FillTree();
    QTreeWidgetItem* root = dialog.GetTree()->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 4);  // alarm, and the three named types
    // Across these tests the check index reads 1 for unticked, 2 for partial and 3 for ticked; the
    // alarm row reads 0.
    EXPECT_EQ(CDGTreeCtrl::GetCheckIndex(root->child(0)), 0);
    EXPECT_EQ(CDGTreeCtrl::GetCheckIndex(TypeItem(dialog, "Door")), 1);
    EXPECT_EQ(CDGTreeCtrl::GetCheckIndex(TypeItem(dialog, "Speed")), 3);
    // Each type item carries its mask bit in Qt::UserRole.
    EXPECT_EQ(TypeItem(dialog, "Panic")->data(0, Qt::UserRole).toUInt(), 1u << 5);
    EXPECT_EQ(CDGTreeCtrl::GetCheckIndex(root), 2) << "some types kept: the root is partial";
}

TEST_F(AlarmTypeChooser, EveryTypeTickedGivesAll) {
    CDlgAlarmType dialog;
    // -1 ticks every type, so the root reads 3.
    dialog.SetMask(-1);
    dialog.FillTree();
    EXPECT_EQ(CDGTreeCtrl::GetCheckIndex(dialog.GetTree()->topLevelItem(0)), 3);
    dialog.OnOK();
    // With every type ticked, OK keeps -1 and accepts the dialog.
    EXPECT_EQ(dialog.GetMask(), -1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(AlarmTypeChooser, OneTypeUntickedGivesBitZeroAndTheTickedTypes) {
    CDlgAlarmType dialog;
    dialog.SetMask(-1);
    dialog.FillTree();
    // Unticks Speed by writing state 1 into the 0xF000 field; Speed also becomes the current item.
    dialog.GetTree()->SetCheckState(TypeItem(dialog, "Speed"), 1 << 12, 0xF000, true);
    EXPECT_EQ(dialog.GetTree()->currentItem(), TypeItem(dialog, "Speed"));
    dialog.OnOK();
    // One type off gives bit 0 plus Door's bit 1 and Panic's bit 5, which is 0x23.
    EXPECT_EQ(dialog.GetMask(), 1 | (1 << 1) | (1 << 5));
}

TEST_F(AlarmTypeChooser, NoTypeTickedGivesAlarmsOnly) {
    CDlgAlarmType dialog;
    // Bit 0 alone ticks no type, so the root reads 1.
    dialog.SetMask(1);
    dialog.FillTree();
    EXPECT_EQ(CDGTreeCtrl::GetCheckIndex(dialog.GetTree()->topLevelItem(0)), 1);
    dialog.OnOK();
    EXPECT_EQ(dialog.GetMask(), 1);
}

// ---- local drives ----

TEST(LocalDrives, OnlyRealVolumesUnderTheDriveFoldersInPathOrder) {
    // A path of invalid UTF-8 bytes; it is not among the drives kept.
    const QString oddBytes = QString::fromUtf8("/media/op/\xff\xfe");
    // Kept: the vfat, exfat and ntfs volumes under /media/op and /run/media, plus /mnt. Dropped:
    // /, /home, iso9660, tmpfs, the volume that is not ready, and the odd path.
    const std::vector<VolumeInfo> volumes = {
        {"/media/op/SD CARD", "vfat", "", true},
        {"/", "ext4", "root", true},
        {"/mnt", "ext4", "", true},
        {"/media/op/DVD", "iso9660", "DVD", true},
        {"/media/op/ram", "tmpfs", "", true},
        {"/run/media/op/USB", "exfat", QString::fromUtf8("Caméra \xff"), true},
        {"/media/op/notready", "vfat", "", false},
        {"/home", "ext4", "", true},
        {oddBytes, "vfat", "", true},
        {"/media/op/A", "ntfs", "Archive", true},
    };
    // Sorted by path. An empty label falls back to the last path part ("SD CARD", "mnt"); a given
    // label is kept as it is.
    EXPECT_EQ(SelectLocalDrives(volumes),
              (std::vector<LocalDrive>{{"/media/op/A", "Archive"},
                                       {"/media/op/SD CARD", "SD CARD"},
                                       {"/mnt", "mnt"},
                                       {"/run/media/op/USB", QString::fromUtf8("Caméra \xff")}}));
}

}  // namespace
