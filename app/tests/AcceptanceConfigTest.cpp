// The operator's acceptance table of the configuration dialog, the start-up association prompt,
// the program-wide keys the play table leaves, the close question, the record menu's removal,
// the file panel's kind boxes and preview pages, and the status-window setup (see
// AcceptanceTable.h for how a table runs).

#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidgetItem>
#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <X11/keysym.h>
#include "AcceptanceTable.h"
#include "AppMessageBox.h"
#include "ConfigDlg.h"
#include "CxButton.h"
#include "CxTextButton.h"
#include "CxTressloButton.h"
#include "DGTreeCtrl.h"
#include "DlgAlarmType.h"
#include "DlgCtrlBar.h"
#include "DlgCurve.h"
#include "DlgFileRelation.h"
#include "DlgFileType.h"
#include "DlgPanelFile.h"
#include "DlgPanelVideo.h"
#include "DlgPreview.h"
#include "DlgStautsWndSetup.h"
#include "DlgTop.h"
#include "DlgVideo.h"
#include "FileAssociation.h"
#include "QtTestSupport.h"
#include "ScreenInput.h"
#include "Setting.h"
#include "TestSupport.h"
#include "TressloDlg.h"
#include "WndFrame.h"
#include "WndPopoTitle.h"
#include "WndPreview.h"
#include "WndTree.h"
#include "WndVideo.h"
#include "WndView.h"
#include "XWindowDriver.h"  // last: Xlib defines names Qt uses

using namespace acceptance;

namespace {

// ---- the configuration dialog ------------------------------------------------------------------

// Opens the configuration dialog from the system menu and runs `work` in it; the work closes it.
void InConfig(const std::function<void(CConfigDlg*)>& work) {
    programtest::WhenShown<CConfigDlg> open([&](CConfigDlg* dialog) {
        work(dialog);
        EXPECT_TRUE(Wait([&] { return !dialog->isVisible(); }, 10000))
            << "the configuration dialog stays open";
    });
    EXPECT_TRUE(ChooseInSystemMenu(CDlgTop::ID_MENU_CONFIG));
    EXPECT_TRUE(open.Wait(kRowWaitMs)) << "the configuration dialog did not open";
}

// The entry of a combo box chosen with the arrow keys, as the operator does with the focus on it.
void ChooseEntry(QWidget* control, int index) {
    auto* combo = qobject_cast<QComboBox*>(control);
    ASSERT_NE(combo, nullptr);
    ASSERT_LT(index, combo->count());
    combo->setFocus();
    for (int i = 0; i < 2 * combo->count() && combo->currentIndex() != index; ++i)
        QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(combo->currentIndex(), index);
}

// Replaces what an edit holds by `text`, typed.
void TypeInto(QWidget* control, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(control);
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

QString SettingsFilePath() {
    return CSetting::Instance()->GetSettingsFilePath();
}

QStringList SettingsLines() {
    QFile file(SettingsFilePath());
    return file.open(QIODevice::ReadOnly)
               ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))
               : QStringList();
}

// The settings file holds the lines it held before: the lines that differ, else empty.
std::string ChangedLines(const QStringList& before) {
    const QStringList now = SettingsLines();
    std::string changed;
    // The map keeps its centre and zoom there by itself while the vehicle moves.
    static const QStringList kMapOwn{QStringLiteral("LONGITUDE="), QStringLiteral("LATITUDE="),
                                     QStringLiteral("ZOOM=")};
    for (const QString& line : now) {
        const bool mapOwn = std::any_of(kMapOwn.begin(), kMapOwn.end(),
                                        [&](const QString& key) { return line.startsWith(key); });
        if (!before.contains(line) && !mapOwn)
            changed += line.toStdString() + " ";
    }
    return changed;
}

// The settings file's line of `key` is `key=value`.
void ExpectSetting(const char* key, int value) {
    EXPECT_EQ(SettingLine(key), QStringLiteral("%1=%2").arg(QLatin1String(key)).arg(value));
}

// The check boxes of the dialog that the rows tick, with their settings keys.
struct CheckKey {
    int control;
    const char* key;
    bool inverted;  // the box hides what the key shows
};
constexpr CheckKey kChecks[] = {
    {CConfigDlg::IDC_CHECK_WATERMARK, "WATERMARK", false},
    {CConfigDlg::IDC_CHECK_IOALARM, "IOALARM", false},
    {CConfigDlg::IDC_CHECK_ACC, "ACC", false},
    {CConfigDlg::IDC_CHECK_DRIVER, "DRIVER", false},
    {CConfigDlg::IDC_CHECK_LICENSENUM, "LICENSENUM", false},
    {CConfigDlg::IDC_CHECK_FIXGPS, "FIXGPS", false},
    {CConfigDlg::IDC_CHECK_TRACKGPS, "TRACKGPS", false},
};

// The offsets' edits, their settings keys and the position combos.
struct OffsetKey {
    int left, top, position;
    const char *leftKey, *topKey, *positionKey;
};
constexpr OffsetKey kOffsets[] = {
    {CConfigDlg::IDC_EDIT_IOALARM_LEFT, CConfigDlg::IDC_EDIT_IOALARM_TOP,
     CConfigDlg::IDC_COMBO_IOALARM_POS, "OSDLEFT", "OSDTOP", "OSDPOS"},
    {CConfigDlg::IDC_EDIT_ACC_LEFT, CConfigDlg::IDC_EDIT_ACC_TOP, CConfigDlg::IDC_COMBO_ACC_POS,
     "ACCOSDLEFT", "ACCOSDTOP", "ACCOSDPOS"},
    {CConfigDlg::IDC_EDIT_DRIVER_LEFT, CConfigDlg::IDC_EDIT_DRIVER_TOP,
     CConfigDlg::IDC_COMBO_DRIVER_POS, "DRIVEROSDLEFT", "DRIVEROSDTOP", "DRIVEROSDPOS"},
    {CConfigDlg::IDC_EDIT_LICENSENUM_LEFT, CConfigDlg::IDC_EDIT_LICENSENUM_TOP,
     CConfigDlg::IDC_COMBO_LICENSENUM_POS, "LICENSENUMOSDLEFT", "LICENSENUMOSDTOP",
     "LICENSENUMOSDPOS"},
};

// A settings line's number (-1 when the line is missing).
int SettingValue(const char* key) {
    const QString line = SettingLine(key);
    bool ok = false;
    const int value = line.mid(line.indexOf(QLatin1Char('=')) + 1).toInt(&ok);
    return line.isEmpty() || !ok ? -1 : value;
}

// The channel picture windows the X server shows.
int ViewableWindows() {
    int shown = 0;
    for (int w = 0; w < kWindows; ++w) {
        CWndVideo* wnd = Video()->GetChannelWnd(w);
        shown += wnd && wnd->GetPictureWindow() && Viewable(wnd->GetPictureWindow());
    }
    return shown;
}

// The screen shows the widget exactly as it paints itself now, to the last pixel: a change of
// a few pixels (a tick, a greyed button) is on the screen.
bool PaintedWhole(const QImage& screen, QWidget* widget) {
    return ShownShare(screen, widget) > 0.999;
}

// The place of a widget on the screen.
QRect ScreenPlace(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The screen shows `count` channel windows, each with its picture readable over its whole
// place (a screen painted before the change shows smaller pictures there) but where `covered`
// (a dialog over them) lies.
bool ShowsWindows(const QImage& screen, int count, const QRect& covered) {
    if (ViewableWindows() != count)
        return false;
    int read = 0;
    for (int w = 0; w < kWindows; ++w) {
        QWidget* picture = Video()->GetChannelWnd(w)->GetPictureWindow();
        // The row of cells the marks are read from: the picture's top left strip.
        const QRect place = ScreenPlace(picture);
        const QRect cells(place.topLeft(),
                          QSize(place.width() * 170 / 352, place.height() * 16 / 288));
        if (!picture->isVisible() || cells.intersects(covered))
            continue;
        if (ReadMarks(PictureIn(screen, w)).tag < 0)
            return false;
        ++read;
    }
    return read > 0;
}

// The control bar, as the screen shows it, reaches into `place` (where a panel was).
bool BarReachesInto(const QImage& screen, const QRect& place) {
    QWidget* bar = Video()->GetCtrlBar();
    return Painted(screen, bar) && ScreenPlace(bar).intersects(place);
}

void ConfigRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Config_Cancel", "Cancel leaves the settings file as it was, whatever was changed", [] {
             const QStringList before = SettingsLines();
             ASSERT_FALSE(before.isEmpty());
             InConfig([](CConfigDlg* dialog) {
                 for (const CheckKey& check : kChecks)
                     Click(dialog->Control(check.control));
                 for (int id : {CConfigDlg::IDC_CHECK_HIDE_MAP, CConfigDlg::IDC_CHECK_HIDE_STATUS,
                                CConfigDlg::IDC_CHECK_SHOW_BAR, CConfigDlg::IDC_CHECK_LOOP,
                                CConfigDlg::IDC_CHECK_MULTI})
                     Click(dialog->Control(id));
                 TypeInto(dialog->Control(CConfigDlg::IDC_EDIT_IOALARM_LEFT), QStringLiteral("33"));
                 ChooseEntry(dialog->Control(CConfigDlg::IDC_COMBO_MINPLAYRATE), 3);
                 Click(dialog->Control(CConfigDlg::IDCANCEL));
             });
             EXPECT_EQ(ChangedLines(before), "") << "the settings file changed";
             EXPECT_TRUE(Main()->isVisible());
         }});
    rows->push_back(
        {"Config_WindowCount_AtOnce",
         "the window count takes effect on the screen as soon as it is chosen, and stays after "
         "Cancel",
         [] {
             EnsurePlaying();
             ASSERT_TRUE(Wait([] { return ViewableWindows() == kWindows; }));
             InConfig([](CConfigDlg* dialog) {
                 QWidget* count = dialog->Control(CConfigDlg::IDC_COMBO_WNDNUM);
                 ChooseEntry(count, 0);
                 EXPECT_TRUE(WaitForScreen(
                     "Config_WindowCount_AtOnce_one",
                     [&](const QImage& s) { return ShowsWindows(s, 1, ScreenPlace(dialog)); }))
                     << "shown: " << ViewableWindows();
                 ChooseEntry(count, 1);
                 EXPECT_TRUE(WaitForScreen(
                     "Config_WindowCount_AtOnce_four",
                     [&](const QImage& s) { return ShowsWindows(s, 4, ScreenPlace(dialog)); }))
                     << "shown: " << ViewableWindows();
                 Click(dialog->Control(CConfigDlg::IDCANCEL));
             });
             QTest::qWait(kQuietMs);
             EXPECT_EQ(ViewableWindows(), 4);
             ExpectSetting("WNDNUM", 2);
             InConfig([](CConfigDlg* dialog) {
                 ChooseEntry(dialog->Control(CConfigDlg::IDC_COMBO_WNDNUM), 2);
                 Click(dialog->Control(CConfigDlg::IDOK));
             });
             EXPECT_TRUE(Wait([] { return ViewableWindows() == kWindows; }));
             ExpectSetting("WNDNUM", 3);
         }});
    rows->push_back(
        {"Config_OffsetRefused",
         "an alarm offset past 720 across or an ACC offset past 576 down is refused with its "
         "message box, the dialog stays open and nothing is written",
         [] {
             const QStringList before = SettingsLines();
             const size_t boxes = g_rig->boxes.size();
             InConfig([&](CConfigDlg* dialog) {
                 TypeInto(dialog->Control(CConfigDlg::IDC_EDIT_IOALARM_LEFT),
                          QStringLiteral("721"));
                 g_rig->answers = {IDOK};
                 Click(dialog->Control(CConfigDlg::IDOK));
                 EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }));
                 EXPECT_TRUE(dialog->isVisible());
                 EXPECT_EQ(dialog->focusWidget(),
                           dialog->Control(CConfigDlg::IDC_EDIT_IOALARM_LEFT));
                 TypeInto(dialog->Control(CConfigDlg::IDC_EDIT_IOALARM_LEFT),
                          QStringLiteral("720"));
                 TypeInto(dialog->Control(CConfigDlg::IDC_EDIT_ACC_TOP), QStringLiteral("577"));
                 g_rig->answers = {IDOK};
                 Click(dialog->Control(CConfigDlg::IDOK));
                 EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes + 1; }));
                 EXPECT_TRUE(dialog->isVisible());
                 EXPECT_EQ(dialog->focusWidget(), dialog->Control(CConfigDlg::IDC_EDIT_ACC_TOP));
                 Click(dialog->Control(CConfigDlg::IDCANCEL));
             });
             ASSERT_GE(g_rig->boxes.size(), boxes + 2);
             EXPECT_EQ(g_rig->boxes.at(boxes),
                       Text(10628).replace(QStringLiteral("%d"), QStringLiteral("720")));
             EXPECT_EQ(g_rig->boxes.at(boxes + 1),
                       Text(10629).replace(QStringLiteral("%d"), QStringLiteral("576")));
             EXPECT_EQ(ChangedLines(before), "") << "a refused value was written";
         }});
    rows->push_back(
        {"Config_OverlayWatermarkGps",
         "the overlay boxes, their offsets and positions, the watermark and the GPS boxes are "
         "written to the settings file by OK; a plate offset is not range checked",
         [] {
             std::vector<int> boxes;
             for (const CheckKey& check : kChecks)
                 boxes.push_back(SettingValue(check.key));
             std::vector<std::array<int, 3>> offsets;
             for (const OffsetKey& o : kOffsets)
                 offsets.push_back({SettingValue(o.leftKey), SettingValue(o.topKey),
                                    SettingValue(o.positionKey)});
             // Every box flipped, every offset and position changed; then all of it back.
             InConfig([](CConfigDlg* dialog) {
                 for (const CheckKey& check : kChecks)
                     Click(dialog->Control(check.control));
                 int n = 0;
                 for (const OffsetKey& o : kOffsets) {
                     TypeInto(dialog->Control(o.left), QString::number(100 + n));
                     TypeInto(dialog->Control(o.top), QString::number(200 + n));
                     const auto* position = qobject_cast<QComboBox*>(dialog->Control(o.position));
                     ChooseEntry(dialog->Control(o.position), 1 - position->currentIndex());
                     ++n;
                 }
                 TypeInto(dialog->Control(CConfigDlg::IDC_EDIT_LICENSENUM_LEFT),
                          QStringLiteral("10000"));
                 Click(dialog->Control(CConfigDlg::IDOK));
             });
             for (size_t i = 0; i < std::size(kChecks); ++i)
                 ExpectSetting(kChecks[i].key, boxes[i] == 0 ? 1 : 0);
             for (size_t i = 0; i < std::size(kOffsets); ++i) {
                 ExpectSetting(kOffsets[i].leftKey, i == 3 ? 10000 : 100 + int(i));
                 ExpectSetting(kOffsets[i].topKey, 200 + int(i));
                 ExpectSetting(kOffsets[i].positionKey, 1 - offsets[i][2]);
             }
             InConfig([&](CConfigDlg* dialog) {
                 for (const CheckKey& check : kChecks)
                     Click(dialog->Control(check.control));
                 for (size_t i = 0; i < std::size(kOffsets); ++i) {
                     const OffsetKey& o = kOffsets[i];
                     TypeInto(dialog->Control(o.left), QString::number(offsets[i][0]));
                     TypeInto(dialog->Control(o.top), QString::number(offsets[i][1]));
                     ChooseEntry(dialog->Control(o.position), offsets[i][2]);
                 }
                 Click(dialog->Control(CConfigDlg::IDOK));
             });
             for (size_t i = 0; i < std::size(kChecks); ++i)
                 ExpectSetting(kChecks[i].key, boxes[i]);
             for (size_t i = 0; i < std::size(kOffsets); ++i)
                 ExpectSetting(kOffsets[i].leftKey, offsets[i][0]);
         }});
    rows->push_back(
        {"Config_HideMapAndStatus",
         "hiding the map gives its place to the video, hiding the status window its place too; "
         "unticked, both come back",
         [] {
             EnsurePlaying();
             CDlgPanelVideo* panel = Main()->GetVideoPanel();
             ASSERT_TRUE(WaitForScreen("Config_HideMapAndStatus_before", [&](const QImage& s) {
                 return Painted(s, panel->GetMapFrame()) && Painted(s, panel->GetCurveDlg());
             }));
             const QRect bar = ScreenPlace(Video()->GetCtrlBar());
             const QRect status = ScreenPlace(panel->GetCurveDlg());
             InConfig([](CConfigDlg* dialog) {
                 Click(dialog->Control(CConfigDlg::IDC_CHECK_HIDE_MAP));
                 Click(dialog->Control(CConfigDlg::IDC_CHECK_HIDE_STATUS));
                 Click(dialog->Control(CConfigDlg::IDOK));
             });
             EXPECT_TRUE(WaitForScreen("Config_HideMapAndStatus_hidden", [&](const QImage& s) {
                 // The bar lies across the video's full width, at its bottom: it reaches
                 // towards the map's side and down into the status window's place.
                 return BarReachesInto(s, status) &&
                        ScreenPlace(Video()->GetCtrlBar()).right() > bar.right() + 100;
             })) << "the map or the status window keeps its place";
             ExpectSetting("ShowMap", 0);
             ExpectSetting("ShowCurve", 0);
             InConfig([](CConfigDlg* dialog) {
                 Click(dialog->Control(CConfigDlg::IDC_CHECK_HIDE_MAP));
                 Click(dialog->Control(CConfigDlg::IDC_CHECK_HIDE_STATUS));
                 Click(dialog->Control(CConfigDlg::IDOK));
             });
             EXPECT_TRUE(WaitForScreen("Config_HideMapAndStatus_shown", [&](const QImage& s) {
                 return Painted(s, panel->GetMapFrame()) && Painted(s, panel->GetCurveDlg()) &&
                        ScreenPlace(Video()->GetCtrlBar()) == bar;
             })) << "the map or the status window does not come back";
         }});
    rows->push_back(
        {"Config_BarInFullScreen",
         "without the box, full screen shows the pictures alone; with it, the control bar below "
         "them",
         [] {
             EnsurePlaying();
             const auto fullScreenShows = [](const char* shot, bool bar) {
                 Key(Qt::Key_F11);
                 EXPECT_TRUE(WaitForScreen(shot, [&](const QImage& s) {
                     const QRect screen = s.rect();
                     // Every picture, enlarged to full screen, reads at its new place.
                     if (!ShowsWindows(s, kWindows, QRect()))
                         return false;
                     // The screen's bottom strip: the control bar as it paints itself, or the
                     // pictures' rising background where no bar is.
                     const QImage bottom =
                         s.copy(QRect(0, screen.height() - 45, screen.width() / 3, 40));
                     const bool barShown =
                         Painted(s, Video()->GetCtrlBar()) &&
                         ScreenPlace(Video()->GetCtrlBar()).bottom() > screen.bottom() - 10;
                     return bar ? barShown : !barShown && RampSlope(bottom) > 0.1;
                 })) << (bar ? "no control bar in full screen" : "a control bar in full screen");
                 Key(Qt::Key_Escape);
                 EXPECT_TRUE(Wait([] { return Main()->GetTopBar()->isVisible(); }));
             };
             ASSERT_EQ(SettingValue("ShowBar"), 1);
             InConfig([](CConfigDlg* dialog) {
                 Click(dialog->Control(CConfigDlg::IDC_CHECK_SHOW_BAR));
                 Click(dialog->Control(CConfigDlg::IDOK));
             });
             ExpectSetting("ShowBar", 0);
             fullScreenShows("Config_BarInFullScreen_off", false);
             InConfig([](CConfigDlg* dialog) {
                 Click(dialog->Control(CConfigDlg::IDC_CHECK_SHOW_BAR));
                 Click(dialog->Control(CConfigDlg::IDOK));
             });
             ExpectSetting("ShowBar", 1);
             fullScreenShows("Config_BarInFullScreen_on", true);
         }});
    rows->push_back({"Config_FastPlayThreshold",
                     "the fast-play threshold chosen is written to the settings file", [] {
                         const int before = SettingValue("MINPLAYRATE");
                         InConfig([](CConfigDlg* dialog) {
                             ChooseEntry(dialog->Control(CConfigDlg::IDC_COMBO_MINPLAYRATE), 4);
                             Click(dialog->Control(CConfigDlg::IDOK));
                         });
                         ExpectSetting("MINPLAYRATE", 4);
                         InConfig([&](CConfigDlg* dialog) {
                             ChooseEntry(dialog->Control(CConfigDlg::IDC_COMBO_MINPLAYRATE),
                                         before);
                             Click(dialog->Control(CConfigDlg::IDOK));
                         });
                         ExpectSetting("MINPLAYRATE", before);
                     }});
    // The map type list of the build holds one type (MapType.ini), so the operator cannot choose
    // another one and the restart question cannot come: OK with the one type asks nothing.
    rows->push_back(
        {"Config_MapType_OneType",
         "the map type list offers the one type there is, and OK with it asks no restart", [] {
             const size_t boxes = g_rig->boxes.size();
             const QString type = SettingLine("TYPE");
             InConfig([](CConfigDlg* dialog) {
                 auto* combo =
                     qobject_cast<QComboBox*>(dialog->Control(CConfigDlg::IDC_COMBO_MAPTYPE));
                 ASSERT_NE(combo, nullptr);
                 EXPECT_EQ(combo->count(), CSetting::Instance()->GetMapTypeCount());
                 EXPECT_EQ(combo->currentIndex(), 0);
                 Click(dialog->Control(CConfigDlg::IDOK));
             });
             QTest::qWait(kQuietMs);
             EXPECT_EQ(g_rig->boxes.size(), boxes)
                 << "asked: " << g_rig->boxes.back().toStdString();
             EXPECT_EQ(SettingLine("TYPE"), type);
             EXPECT_TRUE(Main()->isVisible());
         }});
    rows->push_back(
        {"Config_ClearPasswords",
         "Clear passwords empties the saved-password file and greys the button out", [] {
             // No reader of this system asks for a password, so the operator cannot save one:
             // the row gives the program one as a typed password would be kept.
             PasswordEntry entry{};
             const char word[] = "secret";
             std::copy(std::begin(word), std::end(word), entry.password);
             ASSERT_TRUE(CSetting::Instance()->AddPassword(entry));
             const QString file = CSetting::Instance()->GetPasswordFilePath();
             const qint64 kept = QFileInfo(file).size();
             ASSERT_GT(kept, 0);
             InConfig([&](CConfigDlg* dialog) {
                 QWidget* clear = dialog->Control(CConfigDlg::IDC_BTN_CLEAR_PASSWORDS);
                 ASSERT_TRUE(clear->isEnabled());
                 const QImage enabled = AreaOf(ScreenNow(), clear);
                 Click(clear);
                 // The file keeps its header alone.
                 EXPECT_TRUE(Wait([&] { return QFileInfo(file).size() < kept; }))
                     << "the password is still in " << file.toStdString();
                 EXPECT_TRUE(WaitForScreen("Config_ClearPasswords_greyed", [&](const QImage& s) {
                     return PaintedWhole(s, clear) && AreaOf(s, clear) != enabled;
                 })) << "the button looks as before";
                 Click(dialog->Control(CConfigDlg::IDCANCEL));
             });
             InConfig([](CConfigDlg* dialog) {
                 EXPECT_FALSE(dialog->Control(CConfigDlg::IDC_BTN_CLEAR_PASSWORDS)->isEnabled());
                 Click(dialog->Control(CConfigDlg::IDCANCEL));
             });
         }});
}

// ---- a further start of the program ---------------------------------------------------------

// The program started once more from the desktop, with no folder, beside the running one: a
// process of its own, ended by the row (by its id) when it is still running.
class FurtherStart {
public:
    FurtherStart() {
        m_process.setProgram(QString::fromStdString(testsupport::BinDir() + "korvane"));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        EXPECT_TRUE(m_process.waitForStarted(kRowWaitMs)) << "the program did not start";
        m_pid = m_process.processId();
    }
    ~FurtherStart() {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
            m_process.waitForFinished(kRowWaitMs);
        }
    }
    FurtherStart(const FurtherStart&) = delete;
    FurtherStart& operator=(const FurtherStart&) = delete;

    qint64 Pid() const { return m_pid; }
    bool Ended() const { return m_process.state() == QProcess::NotRunning; }
    int ExitCode() const { return m_process.exitCode(); }
    // Its largest window on the X server, once one larger than `area` shows; 0 when none did.
    Window WindowLargerThan(long area) {
        Window found = 0;
        Wait([&] {
            found = m_x.MainWindowOf(m_pid);
            return found && m_x.Area(found) > area;
        });
        return found && m_x.Area(found) > area ? found : 0;
    }
    testsupport::XWindowDriver& X() { return m_x; }

private:
    QProcess m_process;
    qint64 m_pid = 0;
    testsupport::XWindowDriver m_x;
};

// The screen shows another process's window painted where it lies: most of its place looks
// other than it did before the window came (the program's own windows held still meanwhile).
bool ShowsForeignWindow(const QImage& screen, const QImage& before, Display* x, Window window) {
    XWindowAttributes place{};
    if (!XGetWindowAttributes(x, window, &place) || place.map_state != IsViewable)
        return false;
    const QRect area = QRect(place.x, place.y, place.width, place.height) & screen.rect();
    long changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x0 = area.left(); x0 <= area.right(); ++x0)
            changed += screen.pixel(x0, y) != before.pixel(x0, y);
    return !area.isEmpty() && changed > long(area.width()) * area.height() * 6 / 10;
}

// The size of a maximised main window, above any dialog's.
constexpr long kMainWindowArea = 800L * 600L;

void SetMulti(bool on) {
    if (SettingValue("Multi") == (on ? 1 : 0))
        return;
    InConfig([](CConfigDlg* dialog) {
        Click(dialog->Control(CConfigDlg::IDC_CHECK_MULTI));
        Click(dialog->Control(CConfigDlg::IDOK));
    });
    ExpectSetting("Multi", on ? 1 : 0);
}

QString MimeAppsList() {
    QFile file(MimeAppsListPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The desktop's list of default programs names this program for the extension's type.
bool DesktopOpensWithUs(const QString& extension) {
    const QString type = AssociationMimeType(extension);
    for (const QString& line : MimeAppsList().split(QLatin1Char('\n'))) {
        if (line.startsWith(type + QLatin1Char('=')) &&
            line.contains(QStringLiteral("korvane.desktop")))
            return true;
    }
    return false;
}

bool AnyRecorderExtensionOpensWithUs() {
    for (const char* extension : kRecorderExtensions)
        if (DesktopOpensWithUs(QString::fromLatin1(extension)))
            return true;
    return false;
}

// A further start with the association check on and nothing associated shows the prompt;
// `key` answers it. The prompt closes and the started program's main window shows.
void AnswerStartupPrompt(const char* shot, KeySym key) {
    SetMulti(true);
    // The program's own pictures stand still, so that only the prompt changes the screen.
    HoldRecording(kAnyRecording);
    QTest::qWait(kQuietMs);
    const QImage before = ScreenNow();
    qint64 started = 0;
    {
        FurtherStart further;
        started = further.Pid();
        const Window prompt = further.WindowLargerThan(0);
        ASSERT_NE(prompt, 0u) << "the further start showed no window";
        ASSERT_LT(further.X().Area(prompt), kMainWindowArea) << "no prompt came before the window";
        // The prompt is on the screen once its place there shows what the prompt paints itself.
        EXPECT_TRUE(WaitForScreen(shot, [&](const QImage& s) {
            return ShowsForeignWindow(s, before, further.X().Connection(), prompt);
        })) << "the prompt is not on the screen";
        further.X().SendKey(prompt, key);
        EXPECT_TRUE(further.WindowLargerThan(kMainWindowArea) != 0)
            << "the started program's window did not follow the prompt";
    }
    // The started program is ended: its window, which covers this program's, leaves the screen
    // before the operator turns back to this program.
    testsupport::XWindowDriver x;
    EXPECT_TRUE(Wait([&] { return x.WindowsOf(started).empty(); }))
        << "the started program's window stays";
    SetMulti(false);
}

void StartupRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Config_MultiOff_HandsOver",
         "with several instances off a further start hands over to the running program and ends "
         "without a window",
         [] {
             SetMulti(false);
             FurtherStart further;
             EXPECT_TRUE(Wait([&] { return further.Ended(); })) << "the further start runs on";
             EXPECT_EQ(further.ExitCode(), 0);
             EXPECT_TRUE(Main()->isVisible());
         }});
    rows->push_back(
        {"StartupPrompt_Cancel",
         "with several instances on a further start runs; its association prompt answered with "
         "Escape (Cancel) associates nothing, and its window follows",
         [] {
             ASSERT_FALSE(AnyRecorderExtensionOpensWithUs());
             AnswerStartupPrompt("StartupPrompt_Cancel_prompt", XK_Escape);
             EXPECT_FALSE(AnyRecorderExtensionOpensWithUs()) << MimeAppsList().toStdString();
         }});
    rows->push_back(
        {"StartupPrompt_OK",
         "the association prompt answered with Enter (OK) makes the desktop open every recorder "
         "extension with the program",
         [] {
             AnswerStartupPrompt("StartupPrompt_OK_prompt", XK_Return);
             EXPECT_TRUE(Wait([] {
                 for (const char* extension : kRecorderExtensions)
                     if (!DesktopOpensWithUs(QString::fromLatin1(extension)))
                         return false;
                 return true;
             })) << MimeAppsList().toStdString();
             EXPECT_TRUE(QFile::exists(DesktopFilePath()));
         }});
    rows->push_back(
        {"Config_AssociationList",
         "an extension unticked in the association list leaves the desktop's list of defaults, "
         "ticked again it comes back",
         [] {
             const QString extension = QStringLiteral(".mdv");
             const auto tickOnce = [&](const char* shot) {
                 programtest::WhenShown<CDlgFileRelation> list([&](CDlgFileRelation* relation) {
                     const int row = int(relation->Extensions().indexOf(extension));
                     ASSERT_GE(row, 0);
                     QTableWidget* table = relation->List();
                     QTableWidgetItem* item = table->item(row, 0);
                     const QRect place = table->visualItemRect(item);
                     QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, place.center());
                     QTest::keyClick(table->viewport(), Qt::Key_Space);
                     EXPECT_TRUE(WaitForScreen(shot, [&](const QImage& s) {
                         return PaintedWhole(s, table->viewport());
                     }));
                     Click(relation->findChildren<CCxTextButton*>().value(0));
                 });
                 InConfig([&](CConfigDlg* dialog) {
                     Click(dialog->Control(CConfigDlg::IDC_BTN_ASSOCIATION));
                     EXPECT_TRUE(list.Wait(kRowWaitMs)) << "the association list did not open";
                     Click(dialog->Control(CConfigDlg::IDCANCEL));
                 });
             };
             const bool before = DesktopOpensWithUs(extension);
             tickOnce("Config_AssociationList_changed");
             EXPECT_TRUE(Wait([&] { return DesktopOpensWithUs(extension) != before; }))
                 << MimeAppsList().toStdString();
             tickOnce("Config_AssociationList_back");
             EXPECT_TRUE(Wait([&] { return DesktopOpensWithUs(extension) == before; }))
                 << MimeAppsList().toStdString();
         }});
}

// ---- closing, keys --------------------------------------------------------------------------

// The pictures the channel windows show now: each window's frame number, -1 where none reads.
std::vector<int> FramesShown(const QImage& screen) {
    std::vector<int> frames;
    for (int w = 0; w < kWindows; ++w)
        frames.push_back(ReadMarks(PictureIn(screen, w)).frame);
    return frames;
}

int FirstFrameShown(const QImage& screen) {
    const std::vector<int> frames = FramesShown(screen);
    const auto it = std::find_if(frames.begin(), frames.end(), [](int f) { return f >= 0; });
    return it == frames.end() ? -1 : *it;
}

// The pictures move on: the first readable window shows a later frame within the wait.
bool PicturesMoveOn() {
    const int from = FirstFrameShown(ScreenNow());
    return from >= 0 && Wait([&] { return FirstFrameShown(ScreenNow()) > from; }, 10000);
}

void KeyWith(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : Main(), key, modifiers);
}

// The shown top-level windows of the program.
std::vector<QWidget*> ShownWindows() {
    std::vector<QWidget*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            shown.push_back(widget);
    return shown;
}

void CloseAndKeyRows(std::vector<Row>* rows) {
    rows->push_back(
        {"PopupTitle_Close", "the close button in a dialog's title closes it as Cancel does", [] {
             const QStringList before = SettingsLines();
             InConfig([](CConfigDlg* dialog) {
                 Click(dialog->Control(CConfigDlg::IDC_CHECK_LOOP));
                 ASSERT_NE(dialog->GetTitle(), nullptr);
                 Click(dialog->GetTitle()->GetCloseButton());
             });
             EXPECT_EQ(ChangedLines(before), "") << "the settings file changed";
         }});
    rows->push_back(
        {"Key_Escape_CloseQuestion",
         "Escape outside full screen asks whether to close; Cancel or Escape on the question "
         "keeps the program",
         [] {
             EnsurePlaying();
             for (int answer : {int(IDCANCEL), kPressEscape}) {
                 const size_t boxes = g_rig->boxes.size();
                 Main()->activateWindow();
                 ASSERT_TRUE(Wait([] { return Main()->isActiveWindow(); }, 10000));
                 g_rig->answers = {answer};
                 Key(Qt::Key_Escape);
                 EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }))
                     << "no question came";
                 if (g_rig->boxes.size() > boxes) {
                     EXPECT_EQ(g_rig->boxes.at(boxes), Text(11113));
                 }
                 QTest::qWait(kQuietMs);
                 EXPECT_TRUE(Viewable(Main())) << "the program closed";
             }
             EXPECT_TRUE(PicturesMoveOn());
         }});
    rows->push_back({"Key_M", "M silences the sound device, a second M makes it play again", [] {
                         EnsureRunning();
                         const qint64 before = SoundMark();
                         ASSERT_GT(SoundLevelSince(before), 0) << "the sound device got no sound";
                         Key(Qt::Key_M);
                         // What was on its way to the device when the key came is let through
                         // first.
                         QTest::qWait(kQuietMs);
                         const qint64 silent = SoundMark();
                         QTest::qWait(kQuietMs);
                         const qint64 after = SoundMark();
                         // Either the device gets nothing more, or only silence.
                         if (after > silent + 8192) {
                             EXPECT_EQ(SoundLevelSince(silent), 0) << "the sound goes on after M";
                         }
                         const qint64 again = SoundMark();
                         Key(Qt::Key_M);
                         EXPECT_GT(SoundLevelSince(again), 0)
                             << "the sound stays off after a second M";
                     }});
    rows->push_back(
        {"Key_CtrlS", "Ctrl+S stops play: the channel windows show no picture any more", [] {
             EnsureRunning();
             ASSERT_TRUE(Wait([] { return FirstFrameShown(ScreenNow()) >= 0; }));
             KeyWith(Qt::Key_S, Qt::ControlModifier);
             EXPECT_TRUE(WaitForScreen("Key_CtrlS_stopped", [](const QImage& s) {
                 for (int w = 0; w < kWindows; ++w)
                     if (RampSlope(PictureIn(s, w)) > 0.1)
                         return false;
                 return true;
             })) << "a picture still shows";
         }});
    rows->push_back(
        {"Key_S_HomeEnd_F1",
         "S alone, Home, End and F1 change nothing: play goes on where it was, no window opens",
         [] {
             // The recording plays from its start: the keys come well before its end.
             Play(kAnyRecording);
             EnsureRunning();
             const std::vector<QWidget*> windows = ShownWindows();
             const size_t boxes = g_rig->boxes.size();
             const uint32_t open = Video()->GetOpenSerial();
             for (Qt::Key key : {Qt::Key_S, Qt::Key_Home, Qt::Key_End, Qt::Key_F1}) {
                 ASSERT_TRUE(Wait([] { return FirstFrameShown(ScreenNow()) >= 0; }));
                 const int from = FirstFrameShown(ScreenNow());
                 Key(key);
                 // Play goes on from where it was: no jump back to the start or on to the end.
                 EXPECT_TRUE(PicturesMoveOn()) << "play halted after key " << key;
                 const int to = FirstFrameShown(ScreenNow());
                 EXPECT_GE(to, from) << "key " << key << " went back";
                 EXPECT_LT(to, from + 100) << "key " << key << " jumped ahead";
             }
             EXPECT_EQ(Video()->GetOpenSerial(), open) << "another recording opened";
             EXPECT_EQ(Video()->GetCurrentIndex(), kAnyRecording);
             QTest::qWait(kQuietMs);
             EXPECT_EQ(ShownWindows(), windows) << "a key opened a window";
             EXPECT_EQ(g_rig->boxes.size(), boxes);
             EXPECT_TRUE(Video()->IsPlayerOpen());
         }});
}

// ---- the file panel --------------------------------------------------------------------------

// The recordings listed are the day's plain ones (`alarms` false) or all of them.
bool ListsKinds(bool alarms) {
    if (!programtest::Settled(Main()))
        return false;
    const auto groups = Listed();
    const size_t plain =
        size_t(std::count_if(groups.begin(), groups.end(),
                             [](const FileGroupCopy& g) { return g.group.eventFlag == 0; }));
    return plain == size_t(kPerDay - kAlarms) && groups.size() == plain + (alarms ? kAlarms : 0);
}

bool KindTicked(int id) {
    auto* box = qobject_cast<QAbstractButton*>(FilterControl(id));
    return box && box->isChecked();
}

void FilePanelRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Filter_KindAlarmAndAll",
         "the alarm box unticked lists the plain recordings alone; the all box ticks every kind "
         "and lists all of them again",
         [] {
             PickDay(g_rig->days.at(0));
             ASSERT_TRUE(KindTicked(CDlgFileType::IDC_KIND_ALARM));
             Click(FilterControl(CDlgFileType::IDC_KIND_ALARM));
             Click(FilterControl(CDlgFileType::IDC_QUERY));
             EXPECT_TRUE(Wait([] { return ListsKinds(false); })) << "listed " << Listed().size();
             EXPECT_TRUE(WaitForScreen("Filter_KindAlarmAndAll_plain", [](const QImage& s) {
                 return PaintedWhole(s, Main()->GetFilePanel());
             }));
             Click(FilterControl(CDlgFileType::IDC_KIND_ALL));
             Click(FilterControl(CDlgFileType::IDC_QUERY));
             EXPECT_TRUE(Wait([] { return ListsKinds(true); })) << "listed " << Listed().size();
             EXPECT_TRUE(KindTicked(CDlgFileType::IDC_KIND_ALARM));
         }});
    rows->push_back(
        {"Filter_AlarmTypeChooser",
         "the alarm-type chooser opens over the window; whatever types it keeps, the alarm "
         "recordings as such stay listed",
         [] {
             PickDay(g_rig->days.at(0));
             Click(FilterControl(CDlgFileType::IDC_KIND_PLAIN));
             ASSERT_TRUE(
                 Wait([] { return FilterControl(CDlgFileType::IDC_CHOOSER)->isVisible(); }));
             programtest::WhenShown<CDlgAlarmType> chooser([](CDlgAlarmType* dialog) {
                 ExpectOwnedByMain(dialog);
                 auto* tree = dialog->findChild<CDGTreeCtrl*>();
                 ASSERT_NE(tree, nullptr);
                 EXPECT_TRUE(WaitForScreen("Filter_AlarmTypeChooser_open",
                                           [&](const QImage& s) { return Painted(s, dialog); }));
                 // Every type of the first rows unticked with a click on its box.
                 QTreeWidgetItem* root = tree->topLevelItem(0);
                 ASSERT_NE(root, nullptr);
                 for (int i = 0; i < root->childCount() && i < 4; ++i) {
                     QTreeWidgetItem* item = root->child(i);
                     if (CDGTreeCtrl::GetCheckIndex(item) == 0)
                         continue;
                     QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                                       tree->StateIconRect(item).center());
                 }
                 Click(dialog->findChild<CCxButton*>());
             });
             Click(FilterControl(CDlgFileType::IDC_CHOOSER));
             EXPECT_TRUE(chooser.Wait(kRowWaitMs)) << "the chooser did not open";
             Click(FilterControl(CDlgFileType::IDC_QUERY));
             EXPECT_TRUE(Wait([] {
                 const auto groups = Listed();
                 return programtest::Settled(Main()) && groups.size() == size_t(kAlarms) &&
                        std::all_of(groups.begin(), groups.end(),
                                    [](const FileGroupCopy& g) { return g.group.eventFlag != 0; });
             })) << "listed "
                 << Listed().size();
             Click(FilterControl(CDlgFileType::IDC_KIND_ALL));
             Click(FilterControl(CDlgFileType::IDC_QUERY));
             EXPECT_TRUE(Wait([] { return ListsKinds(true); }));
         }});
    rows->push_back(
        {"Preview_LastAndGo",
         "the last-page button shows the day's last recordings; a page typed and Go shows that "
         "page",
         [] {
             PickDay(g_rig->days.at(0));
             CDlgPreview* preview = Main()->GetPreview();
             const auto showsFrom = [&](int first, const QImage& s) {
                 if (!PaintedWhole(s, preview))
                     return false;
                 for (int cell = 0; cell < CDlgPreview::kPerPage; ++cell) {
                     const int index = first + cell;
                     if (preview->Cell(cell)->GetIndex() != (index < kPerDay ? index : -1))
                         return false;
                 }
                 return true;
             };
             const int last = (kPerDay - 1) / CDlgPreview::kPerPage * CDlgPreview::kPerPage;
             Click(PreviewButton(CDlgPreview::kLast));
             EXPECT_TRUE(WaitForScreen("Preview_LastAndGo_last",
                                       [&](const QImage& s) { return showsFrom(last, s); }));
             auto* field = preview->findChild<QLineEdit*>();
             ASSERT_NE(field, nullptr);
             TypeInto(field, QStringLiteral("1"));
             Click(PreviewButton(CDlgPreview::kGo));
             EXPECT_TRUE(WaitForScreen("Preview_LastAndGo_go",
                                       [&](const QImage& s) { return showsFrom(0, s); }));
         }});
    rows->push_back(
        {"RecordMenu_RemoveFromList",
         "Remove from list takes the recording off the list and its cell, its files stay", [] {
             PickDay(g_rig->days.at(2));
             CDlgPreview* preview = Main()->GetPreview();
             if (preview->GetCurrentPage() != 1)
                 Click(PreviewButton(CDlgPreview::kFirst));
             ASSERT_TRUE(
                 Wait([&] { return preview->GetCurrentPage() == 1 && !preview->IsBusy(); }));
             const auto before = Listed();
             ASSERT_EQ(before.size(), size_t(kPerDay));
             const FileGroupCopy removed = before.at(1);
             const QString start = preview->Cell(1)->StartText();
             MenuChoice choice(QString(), CTressloDlg::ID_REMOVE_FROM_LIST);
             PressCell(1, Qt::RightButton, false);
             EXPECT_TRUE(choice.Wait(kRowWaitMs));
             EXPECT_TRUE(choice.Chosen()) << "the menu has no such item";
             EXPECT_TRUE(Wait([&] { return Listed().size() == size_t(kPerDay - 1); }));
             for (const FileGroupCopy& g : Listed())
                 EXPECT_FALSE(PathOf(g.group, 0) == PathOf(removed.group, 0));
             EXPECT_TRUE(WaitForScreen("RecordMenu_RemoveFromList_gone", [&](const QImage& s) {
                 return PaintedWhole(s, preview) && preview->Cell(1)->StartText() != start;
             })) << "the cell still shows the recording";
             for (int slot = 0; slot < removed.group.count; ++slot)
                 EXPECT_TRUE(QFile::exists(PathOf(removed.group, slot)));
             // A new search of the day finds it again.
             PickDay(g_rig->days.at(1));
             PickDay(g_rig->days.at(2));
             EXPECT_EQ(Listed().size(), size_t(kPerDay));
         }});
}

// ---- the status-window setup ------------------------------------------------------------------

bool StatusWindowShows(int id) {
    for (const auto& group : Main()->GetVideoPanel()->GetCurveDlg()->GetTree()->Groups())
        for (const TreeEntry& entry : group)
            if (entry.id == id && !entry.rect.isEmpty())
                return true;
    return false;
}

void StatusSetupRows(std::vector<Row>* rows) {
    rows->push_back(
        {"StatusSetup_CheckBox",
         "an item unticked in the setup leaves the status window at once, ticked it comes back",
         [] {
             constexpr int kItem = 2003;  // of the group that starts open
             EnsurePlaying();
             QWidget* status = Main()->GetVideoPanel()->GetCurveDlg()->GetTree();
             ASSERT_TRUE(Wait([] { return StatusWindowShows(kItem); }));
             EXPECT_TRUE(ChooseInSystemMenu(CDlgTop::ID_MENU_STATUS_SETUP));
             CDlgStautsWndSetup* setup = nullptr;
             ASSERT_TRUE(
                 Wait([&] { return (setup = ShownWindow<CDlgStautsWndSetup>()) != nullptr; }));
             QTreeWidgetItem* item = setup->FindItem(kItem);
             ASSERT_NE(item, nullptr);
             const auto clickBox = [&] {
                 setup->Tree()->scrollToItem(item);
                 QTest::mouseClick(setup->Tree()->viewport(), Qt::LeftButton, {},
                                   setup->Tree()->StateIconRect(item).center());
             };
             const QImage shown = AreaOf(ScreenNow(), status);
             clickBox();
             EXPECT_TRUE(WaitForScreen("StatusSetup_CheckBox_hidden", [&](const QImage& s) {
                 return !StatusWindowShows(kItem) && Painted(s, status) &&
                        AreaOf(s, status) != shown;
             })) << "the status window still shows the item";
             clickBox();
             EXPECT_TRUE(WaitForScreen("StatusSetup_CheckBox_shown", [&](const QImage& s) {
                 return StatusWindowShows(kItem) && Painted(s, status);
             })) << "the item does not come back";
             Click(setup->OkButton());
             EXPECT_TRUE(Wait([&] { return !Viewable(setup); }));
         }});
}

// ---- the alarm-type tree ------------------------------------------------------------------------

// The check state the screen shows in the item's box, by the tree's own pictures: "x" checked,
// "-" partial, "." unchecked, whichever picture laid over the tree's background comes closest
// to the pixels there.
std::string DrawnCheck(const QImage& screen, CDGTreeCtrl* tree, QTreeWidgetItem* item) {
    const QRect box = tree->StateIconRect(item);
    if (box.isEmpty())
        return " ";
    const QImage shown =
        screen.copy(QRect(tree->viewport()->mapToGlobal(box.topLeft()), box.size()));
    const QColor background = tree->viewport()->palette().color(QPalette::Base);
    const char* marks[] = {"", ".", "-", "x"};
    std::string best = "?";
    long least = -1;
    for (int index = 1; index <= 3; ++index) {
        QImage drawn(box.size(), QImage::Format_RGB32);
        drawn.fill(background);
        QPainter(&drawn).drawImage(0, 0, tree->StateImage(index));
        const long difference = testsupport::PixelDistance(drawn, shown);
        if (least < 0 || difference < least) {
            least = difference;
            best = marks[index];
        }
    }
    return best;
}

// The first alarm type of the tree (the item after the alarm item, which has no box).
QTreeWidgetItem* FirstType(CDGTreeCtrl* tree) {
    QTreeWidgetItem* root = tree->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
        if (CDGTreeCtrl::GetCheckIndex(root->child(i)) != 0)
            return root->child(i);
    return nullptr;
}

// A click on the item's box, as the operator gives it.
void ClickBox(CDGTreeCtrl* tree, QTreeWidgetItem* item) {
    ASSERT_NE(item, nullptr);
    tree->scrollToItem(item);
    testsupport::ScreenClick(tree->viewport(), tree->StateIconRect(item).center());
}

// The chooser opened with its button on the file panel: once it shows, `shown` gets the boxes of
// the root and of the first type as the screen shows them then ("<root><type>"), `work` runs in
// it, and OK closes it.
void InAlarmTypes(const QString& shot, std::string* shown,
                  const std::function<void(CDGTreeCtrl*)>& work) {
    programtest::WhenShown<CDlgAlarmType> chooser([&](CDlgAlarmType* dialog) {
        CDGTreeCtrl* tree = dialog->GetTree();
        QTreeWidgetItem* root = tree->topLevelItem(0);
        EXPECT_TRUE(WaitForScreen(shot, [&](const QImage& s) {
            if (!root || !Painted(s, dialog))
                return false;
            *shown = DrawnCheck(s, tree, root) + DrawnCheck(s, tree, FirstType(tree));
            return true;
        }));
        work(tree);
        testsupport::ScreenClick(dialog->GetOkButton());
    });
    testsupport::ScreenClick(FilterControl(CDlgFileType::IDC_CHOOSER));
    EXPECT_TRUE(chooser.Wait(kRowWaitMs)) << "the chooser did not open";
    EXPECT_TRUE(Wait([] { return !ShownWindow<CDlgAlarmType>(); }));
}

void AlarmTypeRows(std::vector<Row>* rows) {
    rows->push_back(
        {"AlarmTypes_RootShowsItsTypes",
         "each time the alarm-type chooser opens, its root's box shows the types kept: checked "
         "when every type is, partly when some are, unchecked when none is",
         [] {
             ShowFilePanel();
             if (!FilterControl(CDlgFileType::IDC_CHOOSER)->isVisible())
                 testsupport::ScreenClick(FilterControl(CDlgFileType::IDC_KIND_ALARM));
             ASSERT_TRUE(
                 Wait([] { return FilterControl(CDlgFileType::IDC_CHOOSER)->isVisible(); }));
             std::string shown;
             // Every type kept: a click on the root's box checks them all, unless it shows
             // them so already.
             InAlarmTypes(QStringLiteral("AlarmTypes_RootShowsItsTypes_before"), &shown,
                          [](CDGTreeCtrl* tree) {
                              if (CDGTreeCtrl::GetCheckIndex(tree->topLevelItem(0)) != 3)
                                  ClickBox(tree, tree->topLevelItem(0));
                          });
             InAlarmTypes(QStringLiteral("AlarmTypes_RootShowsItsTypes_all"), &shown,
                          [](CDGTreeCtrl* tree) { ClickBox(tree, FirstType(tree)); });
             EXPECT_EQ(shown, "xx") << "every type kept";
             // The first type left out; then a click on the partial root checks all, a second
             // one unchecks all.
             InAlarmTypes(QStringLiteral("AlarmTypes_RootShowsItsTypes_some"), &shown,
                          [](CDGTreeCtrl* tree) {
                              ClickBox(tree, tree->topLevelItem(0));
                              ClickBox(tree, tree->topLevelItem(0));
                          });
             EXPECT_EQ(shown, "-.") << "the first type left out";
             InAlarmTypes(QStringLiteral("AlarmTypes_RootShowsItsTypes_none"), &shown,
                          [](CDGTreeCtrl* tree) { ClickBox(tree, tree->topLevelItem(0)); });
             EXPECT_EQ(shown, "..") << "no type kept";
             InAlarmTypes(QStringLiteral("AlarmTypes_RootShowsItsTypes_after"), &shown,
                          [](CDGTreeCtrl*) {});
             EXPECT_EQ(shown, "xx") << "every type kept again";
         }});
}

}  // namespace

std::vector<Row> TableRows() {
    std::vector<Row> rows;
    ConfigRows(&rows);
    CloseAndKeyRows(&rows);
    FilePanelRows(&rows);
    StatusSetupRows(&rows);
    StartupRows(&rows);
    AlarmTypeRows(&rows);
    return rows;
}
