// The configuration dialog as the operator drives it: each control writes its setting on OK
// and nothing else changes, Cancel keeps only the window count, refused offsets with their
// messages, the restart rule, the fast-play list, the password button and the association
// list it opens.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ConfigDlg.h"
#include "ConfigTestHome.h"
#include "CxTextButton.h"
#include "DlgFileRelation.h"
#include "PlayRateText.h"
#include "QtTestSupport.h"
#include "VideoWindowCount.h"

namespace {

// Every key the dialog may write, with its section.
const std::vector<std::pair<const char*, const char*>> kKeys = {
    {"MAP", "TYPE"},
    {"MAP", "FIXGPS"},
    {"MAP", "TRACKGPS"},
    {"VIDEO", "WATERMARK"},
    {"VIDEO", "IOALARM"},
    {"VIDEO", "OSDLEFT"},
    {"VIDEO", "OSDTOP"},
    {"VIDEO", "OSDPOS"},
    {"VIDEO", "ACC"},
    {"VIDEO", "ACCOSDLEFT"},
    {"VIDEO", "ACCOSDTOP"},
    {"VIDEO", "ACCOSDPOS"},
    {"VIDEO", "DRIVER"},
    {"VIDEO", "DRIVEROSDLEFT"},
    {"VIDEO", "DRIVEROSDTOP"},
    {"VIDEO", "DRIVEROSDPOS"},
    {"VIDEO", "LICENSENUM"},
    {"VIDEO", "LICENSENUMOSDLEFT"},
    {"VIDEO", "LICENSENUMOSDTOP"},
    {"VIDEO", "LICENSENUMOSDPOS"},
    {"VIDEO", "WNDNUM"},
    {"VIDEO", "ShowMap"},
    {"VIDEO", "ShowCurve"},
    {"VIDEO", "ShowBar"},
    {"VIDEO", "LOOP"},
    {"VIDEO", "MINPLAYRATE"},
    {"CONFIG", "Multi"},
    {"LANGUAGE", "LANG"},
};

using Values = std::map<std::string, std::string>;

// Stands in for the video view: records the window-count calls and stores the count as the
// view does.
class VideoViewStandIn : public IVideoWindowCount {
public:
    // The three calls store counts 1, 2 and 3, the numbers WNDNUM holds; four windows therefore
    // records 2.
    void SetOneWindow() override { Set(1); }
    void SetFourWindows() override { Set(2); }
    void SetNineWindows() override { Set(3); }
    // Every count passed to Set, in call order; tests compare the whole vector, so an extra or
    // repeated call fails them.
    std::vector<int> calls;

private:
    // Records first and then writes through CSetting, so WNDNUM changes even when the dialog
    // itself writes nothing, which is why Cancel still leaves a new count in the settings file.
    void Set(int count) {
        calls.push_back(count);
        CSetting::Instance()->SetWndNum(count);
    }
};

class ConfigDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The view and main window are members built before SetUp runs; the main window is shown
        // so the restart tests can see it closed afterwards.
        m_dialog = std::make_unique<CConfigDlg>(&m_view, &m_mainWindow);
        m_mainWindow.show();
        m_dialog->show();
        // Taken after show, so the baseline already holds anything the dialog does while opening;
        // a test that expects one changed key then fails on any other difference.
        m_before = Read();
    }
    // Destroys the dialog while m_home still holds the settings singleton and the message box
    // handler, since the members themselves go only after TearDown.
    void TearDown() override { m_dialog.reset(); }

    Values Read() const {
        Values values;
        for (const auto& [section, key] : kKeys)
            values[key] = m_home.Value(section, key);
        return values;
    }
    // Control looks a widget up by its dialog id; qobject_cast yields null when the widget is of
    // another type.
    QCheckBox* Check(int id) { return qobject_cast<QCheckBox*>(m_dialog->Control(id)); }
    QComboBox* Combo(int id) { return qobject_cast<QComboBox*>(m_dialog->Control(id)); }
    QLineEdit* Edit(int id) { return qobject_cast<QLineEdit*>(m_dialog->Control(id)); }
    void Click(int id) { qobject_cast<QAbstractButton*>(m_dialog->Control(id))->click(); }

    // Declared first, so it is built before the other members and destroyed after them, keeping
    // the settings home in place for their whole life.
    ConfigTestHome m_home;
    VideoViewStandIn m_view;
    QWidget m_mainWindow;
    std::unique_ptr<CConfigDlg> m_dialog;
    Values m_before;
};

// One control changed, then OK: its key takes the value and every other key stays.
struct ControlCase {
    const char* name;
    int id;
    std::string input;  // a check box is clicked; a combo takes the index; an edit the text
    const char* key;
    // The stored text, which for a combo is not its index: map_type index 1 stores 7, the VALUE of
    // the second MapType.ini entry, and language index 1 stores 2.
    const char* expected;
};

// gtest uses this to print a case, so failures and parameter lists show the case name instead of
// raw struct bytes.
void PrintTo(const ControlCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfigControl : public ConfigDialog, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ConfigControl, WritesItsKeyOnOk) {
    const ControlCase& c = GetParam();
    QWidget* control = m_dialog->Control(c.id);
    ASSERT_NE(control, nullptr);
    // A click toggles the box from its seed value, so the expected text is the opposite of the
    // seed: io_alarm_text expects 0 because the seed has that box checked.
    if (auto* check = qobject_cast<QCheckBox*>(control))
        check->click();
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->setCurrentIndex(std::stoi(c.input));
    else
        qobject_cast<QLineEdit*>(control)->setText(QString::fromStdString(c.input));
    Click(CConfigDlg::IDOK);

    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    // Only the control's own key may differ from the snapshot; any other key whose stored value
    // changes fails the comparison.
    Values expected = m_before;
    expected[c.key] = c.expected;
    EXPECT_EQ(Read(), expected);
}

// io_alarm_left 720, io_alarm_top 576 and acc_left 0 sit on the limits the refusal cases probe and
// are accepted; plate_left_10000 and driver_top -5 also pass here, where the watermark box keeps
// its seed value, whereas the refusal test clicks it first.
INSTANTIATE_TEST_SUITE_P(
    Controls, ConfigControl,
    ::testing::Values(ControlCase{"gps_correction", 1015, "", "FIXGPS", "1"},
                      ControlCase{"gps_track", 1014, "", "TRACKGPS", "1"},
                      ControlCase{"watermark", 1022, "", "WATERMARK", "1"},
                      ControlCase{"io_alarm_text", 1025, "", "IOALARM", "0"},
                      ControlCase{"io_alarm_left", 1041, "720", "OSDLEFT", "720"},
                      ControlCase{"io_alarm_top", 1042, "576", "OSDTOP", "576"},
                      ControlCase{"io_alarm_position", 1108, "1", "OSDPOS", "1"},
                      ControlCase{"acc_text", 1027, "", "ACC", "1"},
                      ControlCase{"acc_left", 1043, "0", "ACCOSDLEFT", "0"},
                      ControlCase{"acc_top", 1050, "12", "ACCOSDTOP", "12"},
                      ControlCase{"acc_position", 1110, "1", "ACCOSDPOS", "1"},
                      ControlCase{"driver_text", 1028, "", "DRIVER", "1"},
                      ControlCase{"driver_left", 1055, "900", "DRIVEROSDLEFT", "900"},
                      ControlCase{"driver_top", 1056, "-5", "DRIVEROSDTOP", "-5"},
                      ControlCase{"driver_position", 1111, "1", "DRIVEROSDPOS", "1"},
                      ControlCase{"plate_text", 1029, "", "LICENSENUM", "1"},
                      ControlCase{"plate_left_10000", 1061, "10000", "LICENSENUMOSDLEFT", "10000"},
                      ControlCase{"plate_top", 1062, "33", "LICENSENUMOSDTOP", "33"},
                      ControlCase{"plate_position", 1115, "1", "LICENSENUMOSDPOS", "1"},
                      ControlCase{"hide_map", 1021, "", "ShowMap", "0"},
                      ControlCase{"hide_status", 1026, "", "ShowCurve", "0"},
                      ControlCase{"bar_in_full_screen", 1030, "", "ShowBar", "0"},
                      ControlCase{"loop", 1205, "", "LOOP", "0"},
                      ControlCase{"fast_play", 1117, "3", "MINPLAYRATE", "3"},
                      ControlCase{"several_players", 1208, "", "Multi", "1"},
                      ControlCase{"map_type", 1114, "1", "TYPE", "7"},
                      ControlCase{"language", 1017, "1", "LANG", "2"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every change except the window count waits for OK: the count reaches the view as soon as it is
// selected, so after Cancel the view saw exactly one call, WNDNUM alone differs, no restart is
// requested and no box appeared.
TEST_F(ConfigDialog, CancelKeepsOnlyTheWindowCount) {
    for (int id : {1015, 1022, 1025, 1021, 1205, 1208})
        Check(id)->click();
    Edit(1041)->setText(QStringLiteral("5"));
    Combo(1114)->setCurrentIndex(1);
    Combo(1017)->setCurrentIndex(1);
    // Index 2 is nine windows, which the view records as 3.
    Combo(CConfigDlg::IDC_COMBO_WNDNUM)->setCurrentIndex(2);
    Click(CConfigDlg::IDCANCEL);

    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    EXPECT_EQ(m_view.calls, std::vector<int>{3});
    Values expected = m_before;
    expected["WNDNUM"] = "3";
    EXPECT_EQ(Read(), expected);
    EXPECT_FALSE(CSetting::Instance()->IsRestartRequested());
    EXPECT_TRUE(m_home.m_boxes.empty());
}

// Each selection change makes one call at once, with indexes 0, 1 and 2 giving 1, 2 and 3; the
// order 2, 0, 1 therefore records 3, 1, 2.
TEST_F(ConfigDialog, EachWindowCountGoesToTheVideoView) {
    QComboBox* windows = Combo(CConfigDlg::IDC_COMBO_WNDNUM);
    EXPECT_EQ(windows->currentIndex(), 1) << "WNDNUM 2 is four windows";
    EXPECT_TRUE(m_view.calls.empty()) << "showing the dialog applies nothing";
    for (int index : {2, 0, 1})
        windows->setCurrentIndex(index);
    EXPECT_EQ(m_view.calls, (std::vector<int>{3, 1, 2}));
}

// A dialog built without a view still stores the selected count: index 2 writes WNDNUM 3.
TEST(ConfigDialogWithoutView, StoresTheWindowCount) {
    ConfigTestHome home;
    CConfigDlg dialog;
    dialog.show();
    qobject_cast<QComboBox*>(dialog.Control(CConfigDlg::IDC_COMBO_WNDNUM))->setCurrentIndex(2);
    EXPECT_EQ(home.Value("VIDEO", "WNDNUM"), "3");
}

struct RefusalCase {
    const char* name;
    int id;
    const char* input;
    const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfigRefusal : public ConfigDialog, public ::testing::WithParamInterface<RefusalCase> {};

// The settings file's digest, taken after the edits and before OK, must be unchanged, so a refused
// OK writes nothing, shows one message, keeps the dialog open and moves the focus to the refused
// field.
TEST_P(ConfigRefusal, ShowsTheMessageAndWritesNothing) {
    const RefusalCase& c = GetParam();
    Check(1022)->click();
    Edit(c.id)->setText(QString::fromUtf8(c.input));
    const uint64_t digest = testsupport::FileDigest(m_home.Settings());
    Click(CConfigDlg::IDOK);

    ASSERT_EQ(m_home.m_boxes.size(), 1u);
    EXPECT_EQ(m_home.m_boxes[0].toStdString(), c.message);
    EXPECT_TRUE(m_dialog->isVisible()) << "the dialog stays open";
    EXPECT_EQ(m_dialog->focusWidget(), Edit(c.id));
    EXPECT_EQ(testsupport::FileDigest(m_home.Settings()), digest);
}

// The limits are inclusive, 0 to 720 across and 0 to 576 down, since 720 and 576 pass in the
// control cases while 721, 577 and -1 are refused; an empty field and a lone minus sign both count
// as no whole number.
INSTANTIATE_TEST_SUITE_P(
    Offsets, ConfigRefusal,
    ::testing::Values(RefusalCase{"io_alarm_left_721", 1041, "721",
                                  "The horizontal offset must lie between 0 and 720."},
                      RefusalCase{"io_alarm_top_577", 1042, "577",
                                  "The vertical offset must lie between 0 and 576."},
                      RefusalCase{"acc_left_negative", 1043, "-1",
                                  "The horizontal offset must lie between 0 and 720."},
                      RefusalCase{"acc_top_577", 1050, "577",
                                  "The vertical offset must lie between 0 and 576."},
                      RefusalCase{"empty_plate_offset", 1061, "", "Please enter a whole number."},
                      RefusalCase{"sign_only", 1042, "-", "Please enter a whole number."}),
    [](const auto& info) { return std::string(info.param.name); });

// Both the io-alarm left offset (800) and the acc top offset (600) are out of range, yet one
// message appears and the focus lands on the io-alarm field, whose text box the seed has checked.
TEST_F(ConfigDialog, TheCheckedOffsetsComeFirst) {
    Edit(1050)->setText(QStringLiteral("600"));
    Edit(1041)->setText(QStringLiteral("800"));
    Click(CConfigDlg::IDOK);
    ASSERT_EQ(m_home.m_boxes.size(), 1u);
    EXPECT_EQ(m_dialog->focusWidget(), Edit(1041));
}

// The replaced text 10628 carries %s and %n beside %d; the box must show only %d filled in, with
// the upper limit 720, and the other sequences exactly as typed.
TEST(ConfigDialogTexts, ATranslatedMessageIsNeverAFormat) {
    ConfigTestHome home;
    home.SetText(10628, "%s%n offset %d?");
    CConfigDlg dialog;
    dialog.show();
    qobject_cast<QLineEdit*>(dialog.Control(1041))->setText(QStringLiteral("721"));
    qobject_cast<QAbstractButton*>(dialog.Control(CConfigDlg::IDOK))->click();
    ASSERT_EQ(home.m_boxes.size(), 1u);
    EXPECT_EQ(home.m_boxes[0], QStringLiteral("%s%n offset 720?"));
}

struct RestartCase {
    const char* name;
    int language;  // combo index
    int mapType;   // combo index
    bool restart;
};

void PrintTo(const RestartCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfigRestart : public ConfigDialog, public ::testing::WithParamInterface<RestartCase> {};

// A restart follows when either combo moves off its seed index 0; the dialog then shows one box
// with text 10606 and closes the main window, otherwise it shows no box.
TEST_P(ConfigRestart, OnlyALanguageOrMapChangeRestarts) {
    const RestartCase& c = GetParam();
    Combo(1017)->setCurrentIndex(c.language);
    Combo(1114)->setCurrentIndex(c.mapType);
    Click(CConfigDlg::IDOK);
    QTest::qWait(0);  // the main window's close is posted

    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(CSetting::Instance()->IsRestartRequested(), c.restart);
    // The main window stays shown exactly when no restart is asked for.
    EXPECT_EQ(m_mainWindow.isVisible(), !c.restart);
    const std::vector<QString> boxes =
        c.restart ? std::vector<QString>{CLanguage::Instance()->GetString(10606)}
                  : std::vector<QString>{};
    EXPECT_EQ(m_home.m_boxes, boxes);
    // LANG is stored as the combo index plus one, so index 1 writes 2 whether or not a restart
    // follows.
    EXPECT_EQ(m_home.Value("LANGUAGE", "LANG"), std::to_string(c.language + 1));
}

// Index 0 is the seed selection in both combos, so the neither case changes nothing.
INSTANTIATE_TEST_SUITE_P(Changes, ConfigRestart,
                         ::testing::Values(RestartCase{"language_only", 1, 0, true},
                                           RestartCase{"map_type_only", 0, 1, true},
                                           RestartCase{"both", 1, 1, true},
                                           RestartCase{"neither", 0, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Map type 5 is not among the values MapType.ini lists (0 and 7): the combo opens with no
// selection, and OK keeps 5, asks for no restart and leaves the main window shown.
TEST(ConfigDialogMapType, ATypeNoEntryOffersStaysAsStored) {
    ConfigTestHome home;
    CSetting::Instance()->SetMapParam(5, 0, 0);
    QWidget mainWindow;
    mainWindow.show();
    CConfigDlg dialog(nullptr, &mainWindow);
    dialog.show();
    QComboBox* mapType = qobject_cast<QComboBox*>(dialog.Control(CConfigDlg::IDC_COMBO_MAPTYPE));
    // Two entries, from the COUNT=2 in the MapType.ini that ConfigTestHome writes.
    ASSERT_EQ(mapType->count(), 2);
    EXPECT_EQ(mapType->itemText(1), QStringLiteral("Satellite"));
    EXPECT_EQ(mapType->currentIndex(), -1);
    qobject_cast<QAbstractButton*>(dialog.Control(CConfigDlg::IDOK))->click();
    QTest::qWait(0);
    EXPECT_EQ(home.Value("MAP", "TYPE"), "5");
    EXPECT_FALSE(CSetting::Instance()->IsRestartRequested());
    EXPECT_TRUE(mainWindow.isVisible());
}

// A stored rate of 9 lies outside codes 0 to 6, so the combo falls back to its first entry, 1X;
// each entry's text comes from PlayRateText and its data is the code itself.
TEST(ConfigDialogFastPlay, ListsTheEnginesSpeedsAndShowsTheFirstForAnUnknownValue) {
    ConfigTestHome home;
    CSetting::Instance()->SetMinPlayRate(9);
    CConfigDlg dialog;
    dialog.show();
    QComboBox* rates = qobject_cast<QComboBox*>(dialog.Control(CConfigDlg::IDC_COMBO_MINPLAYRATE));
    ASSERT_EQ(rates->count(), 7);
    for (int code = 0; code < 7; ++code) {
        EXPECT_EQ(rates->itemText(code), PlayRateText(code));
        EXPECT_EQ(rates->itemData(code).toInt(), code);
    }
    EXPECT_EQ(rates->itemText(6), QStringLiteral("7X"));
    EXPECT_EQ(rates->currentIndex(), 0);
    EXPECT_EQ(rates->currentText(), QStringLiteral("1X"));
}

// The first dialog lives in its own block and is destroyed before a password is saved; the second,
// opened with one saved, enables the button, and one click clears every saved password and
// disables it again.
TEST(ConfigDialogPasswords, TheClearButtonWorksOnlyWhileAPasswordIsSaved) {
    ConfigTestHome home;
    {
        CConfigDlg dialog;
        dialog.show();
        EXPECT_FALSE(dialog.Control(CConfigDlg::IDC_BTN_CLEAR_PASSWORDS)->isEnabled());
    }
    // Value-initialised, so every field is zero before the password text is copied in.
    PasswordEntry entry{};
    std::strcpy(entry.password, "secret");
    ASSERT_TRUE(CSetting::Instance()->AddPassword(entry));
    CConfigDlg dialog;
    dialog.show();
    QWidget* clear = dialog.Control(CConfigDlg::IDC_BTN_CLEAR_PASSWORDS);
    ASSERT_TRUE(clear->isEnabled());
    qobject_cast<QAbstractButton*>(clear)->click();
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_FALSE(CSetting::Instance()->HasSavedPassword());
    EXPECT_EQ(CSetting::Instance()->GetSavedPasswordCount(), 0);
}

// One found group holds an .mp4 file; the expected list ends with that extension after five
// others.
TEST(ConfigDialogAssociation, TheButtonOpensTheListWithTheFoundExtensions) {
    ConfigTestHome home;
    std::vector<FileGroupCopy> found(1);
    found[0].group.count = 1;
    std::strcpy(found[0].group.paths[0], "/rec/2024/CH1_0830.mp4");
    CConfigDlg dialog;
    dialog.SetFoundGroups(&found);
    dialog.show();
    QStringList listed;
    // Queued before the click, the timer fires inside the modal loop the click starts, reads the
    // open list's extensions and rejects it so the click returns; if no list dialog is the active
    // modal widget, listed stays empty and the check fails.
    QTimer::singleShot(0, [&listed] {
        if (auto* list = qobject_cast<CDlgFileRelation*>(QApplication::activeModalWidget())) {
            listed = list->Extensions();
            list->reject();
        }
    });
    qobject_cast<QAbstractButton*>(dialog.Control(CConfigDlg::IDC_BTN_ASSOCIATION))->click();
    EXPECT_EQ(listed, (QStringList{".mdv", ".mdvx", ".avi", ".264", ".grec", ".mp4"}));
}

// Texts come from the language file by number or are fixed; values come from the seed: left offset
// 10, acc top 50, io alarm on, map shown, street map, and two languages from what ConfigTestHome
// writes.
TEST_F(ConfigDialog, ShowsItsTextsAndValues) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
    EXPECT_EQ(m_dialog->windowTitle(), CLanguage::Instance()->GetString(10602));
    EXPECT_EQ(Check(1022)->text(), CLanguage::Instance()->GetString(10617));
    EXPECT_EQ(Check(CConfigDlg::IDC_CHECK_MULTI)->text(),
              QStringLiteral("Allow several players at once"));
    EXPECT_EQ(Edit(1041)->text(), QStringLiteral("10"));
    EXPECT_EQ(Edit(1050)->text(), QStringLiteral("50"));
    EXPECT_TRUE(Check(1025)->isChecked());
    EXPECT_FALSE(Check(1021)->isChecked()) << "the map is shown";
    EXPECT_EQ(Combo(1017)->count(), 2);
    EXPECT_EQ(Combo(1114)->currentText(), QStringLiteral("Street map"));
    EXPECT_EQ(Combo(1108)->currentText(), CLanguage::Instance()->GetString(10035));
    // Every text fits its control.
    for (const QCheckBox* box : m_dialog->findChildren<QCheckBox*>()) {
        // Each check box must be at least as wide as its size hint, so no label is cut off.
        EXPECT_GE(box->width(), box->sizeHint().width()) << box->text().toStdString();
    }
    // Lets pending paints finish before the screenshot is saved.
    QTest::qWait(100);
    EXPECT_FALSE(
        testsupport::SaveTestShot(m_dialog.get(), QStringLiteral("config_dialog")).isEmpty());
}

}  // namespace
