// The operator's acceptance table of the configuration dialog, the start-up association prompt,
// the program-wide keys the play table leaves, the close question, the record menu's removal,
// the file panel's kind boxes and preview pages, and the status-window setup (see
// AcceptanceTable.h for how a table runs).

#include <gtest/gtest.h>
#include <signal.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QRegion>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>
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
#include "DlgRelation.h"
#include "DlgStautsWndSetup.h"
#include "DlgTop.h"
#include "DlgVideo.h"
#include "FileAssociation.h"
#include "FrameInfoParts.h"
#include "LoadedPlugin.h"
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
using testsupport::ScreenClick;
using testsupport::ScreenKey;
using testsupport::ScreenType;

namespace {

// ---- the configuration dialog ------------------------------------------------------------------

// The entry of a combo box chosen as the operator does: a click opens its list, a click on the
// entry chooses it.
void ChooseEntry(QWidget* control, int index) {
    auto* combo = qobject_cast<QComboBox*>(control);
    ASSERT_NE(combo, nullptr);
    ASSERT_LT(index, combo->count());
    ScreenClick(combo);
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(Wait([&] { return list->isVisible(); }, 10000)) << "the list did not open";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window(), 10000));
    const QModelIndex entry =
        combo->model()->index(index, combo->modelColumn(), combo->rootModelIndex());
    // A list just opened lets a click through only after a double click's time (so that the
    // release of the opening click chooses nothing): the operator clicks again until it takes.
    ASSERT_TRUE(Wait(
        [&] {
            if (!list->isVisible())
                return true;
            // The entry's middle row, in the list's middle (an entry's place may reach past
            // the narrow list).
            ScreenClick(list->viewport(), QPoint(list->viewport()->width() / 2,
                                                 list->visualRect(entry).center().y()));
            return Wait([&] { return !list->isVisible(); }, 250);
        },
        10000))
        << "the list stays open";
    ASSERT_EQ(combo->currentIndex(), index);
}

// After the operator's click on a window the keys go to it: the row goes on once the X server
// gives that window the keyboard (a click on its background where the server did not).
void TakesKeys(QWidget* window) {
    ASSERT_TRUE(testsupport::ScreenGiveKeyboard(window))
        << window->metaObject()->className() << " takes no keys";
}

// The operator's keys for the main window: a click on the empty middle of its title bar first.
void ClickMainWindow() {
    QWidget* top = Main()->GetTopBar();
    ScreenClick(top, QPoint(top->width() / 2, top->height() / 2));
    TakesKeys(Main());
}

// Replaces what an edit holds by `text`, typed after a click in it.
void TypeInto(QWidget* control, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(control);
    ASSERT_NE(edit, nullptr);
    ScreenClick(edit);
    TakesKeys(edit->window());
    ASSERT_TRUE(Wait([&] { return edit->hasFocus(); }, 10000)) << "the edit took no focus";
    ScreenKey(Qt::Key_A, Qt::ControlModifier);
    ScreenKey(Qt::Key_Backspace);
    ScreenType(text);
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

// A channel window's area on the screen shows the test picture its cells name, whole: the
// picture's brightness, as the recorder drew it (a ramp across, the moving block, the cells),
// read at points across the area, follows the drawn one; the remains of a dialog or of a
// control bar on it, or a picture of another size, do not.
bool PictureWhole(const QImage& picture) {
    const PictureMarks marks = ReadMarks(picture);
    if (marks.frame < 0)
        return false;
    constexpr int kWidth = 352;
    constexpr int kHeight = 288;
    const double sx = picture.width() / double(kWidth);
    const double sy = picture.height() / double(kHeight);
    // The moving block as the test picture places it for this frame.
    constexpr int kSide = 72;
    constexpr int kTravel = kWidth - kSide;
    int block = (marks.frame * 4) % (2 * kTravel);
    if (block >= kTravel)
        block = 2 * kTravel - block;
    constexpr int kBlockTop = 108;
    std::vector<std::pair<double, double>> points;  // drawn, shown
    for (int gy = 1; gy < 36; ++gy)
        for (int gx = 1; gx < 44; ++gx) {
            const int x = gx * kWidth / 44;
            const int y = gy * kHeight / 36;
            if (y < 16)
                continue;  // the cells
            const bool inBlock = x >= block - 3 && x < block + kSide + 3 && y >= kBlockTop - 3 &&
                                 y < kBlockTop + kSide + 3;
            const bool onBlock = x >= block + 3 && x < block + kSide - 3 && y >= kBlockTop + 3 &&
                                 y < kBlockTop + kSide - 3;
            const int ramp = (x + y + 2 * marks.frame) & 127;
            if (inBlock && !onBlock)
                continue;
            if (!onBlock && (ramp < 6 || ramp > 121))
                continue;  // where the ramp wraps round
            const double drawn = onBlock ? 235 : 48 + ramp;
            const QPoint at(int((x + 0.5) * sx), int((y + 0.5) * sy));
            if (!picture.rect().contains(at))
                continue;
            const QRgb p = picture.pixel(at);
            points.emplace_back(drawn, 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p));
        }
    if (points.size() < 200)
        return false;
    // The shown brightness against the drawn one: a straight line, steeply rising.
    double mx = 0, my = 0;
    for (const auto& [d, l] : points) {
        mx += d;
        my += l;
    }
    mx /= double(points.size());
    my /= double(points.size());
    double sxy = 0, sxx = 0;
    for (const auto& [d, l] : points) {
        sxy += (d - mx) * (l - my);
        sxx += (d - mx) * (d - mx);
    }
    const double slope = sxy / sxx;
    int far = 0;
    for (const auto& [d, l] : points)
        far += std::abs(l - (my + slope * (d - mx))) > 24;
    return slope > 0.5 && far * 100 <= int(points.size());
}

// Every channel window that shows video shows its picture whole.
bool PicturesClean(const QImage& screen) {
    for (int w = 0; w < kWindows; ++w) {
        CWndView* picture = Video()->GetChannelWnd(w)->GetPictureWindow();
        if (picture->isVisible() && picture->IsShowingVideo() &&
            !PictureWhole(PictureIn(screen, w)))
            return false;
    }
    return true;
}

// The screen shows the main window whole, as it paints itself now: no remains of a closed
// dialog over it and no control left at an earlier place. The channel pictures, which the
// display library draws itself, are read as pictures (PictureWhole) unless the row reads
// them itself (`pictures` false).
bool WindowPaintedWhole(const QImage& screen, bool readPictures = true) {
    QWidget* main = Main();
    const QImage own = main->grab().toImage().convertToFormat(screen.format());
    if (own.isNull() || !Viewable(main))
        return false;
    const QRect place(main->mapToGlobal(QPoint(0, 0)), main->size());
    QRegion pictures;
    for (int w = 0; w < kWindows; ++w) {
        CWndView* picture = Video()->GetChannelWnd(w)->GetPictureWindow();
        if (picture->isVisible() && picture->IsShowingVideo())
            pictures += QRect(picture->mapTo(main, QPoint(0, 0)), picture->size());
    }
    long same = 0;
    long looked = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x) {
            const QPoint on = place.topLeft() + QPoint(x, y);
            if (pictures.contains(QPoint(x, y)) || !screen.rect().contains(on))
                continue;
            ++looked;
            same += screen.pixel(on) == own.pixel(x, y);
        }
    return looked > 0 && same > looked * 995 / 1000 && (!readPictures || PicturesClean(screen));
}

// The map shows no vehicle: none of the vehicle arrow's colours is drawn on it.
bool MapShowsNoVehicle(const QImage& screen) {
    const QImage map = AreaOf(screen, Main()->GetMapHost());
    if (map.isNull())
        return false;
    // The arrow's colours, selected and not (the map library's own).
    const QRgb arrows[] = {qRgb(0xef, 0x6c, 0x00), qRgb(0x15, 0x65, 0xc0)};
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x)
            if (std::find(std::begin(arrows), std::end(arrows), map.pixel(x, y) | 0xff000000u) !=
                std::end(arrows))
                return false;
    return true;
}

// The control bar's play button shows the play picture (paused or stopped), in its normal or
// its active look, as a button with the theme's play pictures draws them.
bool PlayButtonShowsPlay(const QImage& screen) {
    CCxTressloButton* shown = Bar(CDlgCtrlBar::IDC_BTN_PLAY);
    const QImage area = AreaOf(screen, shown);
    const QString folder = CSetting::Instance()->GetThemePath() + QStringLiteral("play_ctrl_bar/");
    CCxTressloButton play;
    play.SetImages(folder + QStringLiteral("play.jpg"), folder + QStringLiteral("play_sel.jpg"));
    play.resize(shown->size());
    for (int check : {0, 1}) {
        play.SetCheck(check);
        const QImage look = play.grab().toImage().convertToFormat(area.format());
        if (look.size() != area.size())
            return false;
        long same = 0;
        for (int y = 0; y < look.height(); ++y)
            for (int x = 0; x < look.width(); ++x)
                same += look.pixel(x, y) == area.pixel(x, y);
        if (same > long(look.width()) * look.height() * 98 / 100)
            return true;
    }
    return false;
}

// The largest sample the sound device received between two of its marks (0 for none).
int SoundPeak(qint64 from, qint64 to) {
    QFile file(QString::fromStdString(g_rig->sound));
    if (to <= from || !file.open(QIODevice::ReadOnly) || !file.seek(from & ~qint64(1)))
        return 0;
    const QByteArray bytes = file.read(to - (from & ~qint64(1)));
    int peak = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        peak = std::max(
            peak, std::abs(int(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                                    (static_cast<uint8_t>(bytes[i + 1]) << 8)))));
    return peak;
}

// The sound device falls silent while the recording plays on: within the wait comes a stretch
// in which it gets nothing but silence, or nothing at all (the stretch is kQuietMs: something
// that must not happen). A stretch across the opening of another recording tells nothing.
bool SoundFallsSilent() {
    return Wait([] {
        const uint32_t open = Video()->GetOpenSerial();
        const int played = Video()->GetPlayer().GetPlayTime();
        const qint64 from = SoundMark();
        QTest::qWait(kQuietMs);
        const qint64 to = SoundMark();
        return Video()->GetOpenSerial() == open && Video()->GetPlayer().GetPlayTime() > played &&
               to >= from && SoundPeak(from, to) == 0;
    });
}

// A stretch of what the sound device got, while one recording played on, is loud.
bool SoundComesBack() {
    return Wait([] {
        const uint32_t open = Video()->GetOpenSerial();
        const int level = SoundLevelSince(SoundMark());
        return Video()->GetOpenSerial() == open && level > 0;
    });
}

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

// ---- what the overlay texts and the map show ---------------------------------------------------

// The box of a configuration dialog ticked (`on`) or unticked with a click, where it is not so
// already.
void SetBox(CConfigDlg* dialog, int id, bool on) {
    auto* box = qobject_cast<QAbstractButton*>(dialog->Control(id));
    ASSERT_NE(box, nullptr);
    if (box->isChecked() != on)
        Click(box);
    ASSERT_EQ(box->isChecked(), on);
}

// The pixels of window `w`'s picture that differ clearly between two screens, and their box
// in the picture's own coordinates.
struct PictureChange {
    long count = 0;
    QRect box;
};
PictureChange ChangeIn(const QImage& now, const QImage& before, int w) {
    const QImage a = PictureIn(now, w);
    const QImage b = PictureIn(before, w);
    PictureChange change;
    if (a.isNull() || a.size() != b.size())
        return {-1, QRect()};
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))}) > 60) {
                ++change.count;
                change.box |= QRect(x, y, 1, 1);
            }
        }
    return change;
}

// Where an overlay text line is set: its offsets in the recorded picture's pixels, and
// whether the vertical one counts from the bottom.
struct TextPlace {
    int left = 0;
    int top = 0;
    bool fromBottom = false;
};

// An overlay text of the configuration dialog: its box and settings key, and its offsets.
struct OverlayText {
    const char* name;
    int box;
    const char* shownKey;
    const OffsetKey& offsets;
};
constexpr OverlayText kIoAlarmText{"I/O alarm", CConfigDlg::IDC_CHECK_IOALARM, "IOALARM",
                                   kOffsets[0]};
constexpr OverlayText kAccText{"ACC", CConfigDlg::IDC_CHECK_ACC, "ACC", kOffsets[1]};
constexpr OverlayText kDriverText{"driver", CConfigDlg::IDC_CHECK_DRIVER, "DRIVER", kOffsets[2]};
constexpr OverlayText kPlateText{"plate", CConfigDlg::IDC_CHECK_LICENSENUM, "LICENSENUM",
                                 kOffsets[3]};
constexpr std::array<const OverlayText*, 4> kOverlayTexts{&kIoAlarmText, &kAccText, &kDriverText,
                                                          &kPlateText};

// Every shown channel window has a text drawn on its picture (against `bare`, the same held
// pictures without it) with its top left corner where `place` puts it in the recorded
// picture stretched to the window, and nothing else of the picture changed.
bool ShowsTextAt(const QImage& screen, const QImage& bare, const TextPlace& place) {
    int windows = 0;
    for (int w = 0; w < kWindows; ++w) {
        if (!Video()->GetChannelWnd(w)->isVisible())
            continue;
        const QImage picture = PictureIn(screen, w);
        const double sx = picture.width() / 352.0;
        const double sy = picture.height() / 288.0;
        const PictureChange change = ChangeIn(screen, bare, w);
        const double left = place.left * sx;
        const double top = (place.fromBottom ? 288 - place.top : place.top) * sy;
        // A glyph starts a little right of and below its line's corner; a line of the
        // picture's font is 20 of its pixels high.
        if (change.count < 40 || change.box.left() < left - 2 ||
            change.box.left() > left + 12 * sx || change.box.top() < top - 2 ||
            change.box.top() > top + 12 * sy || change.box.bottom() > top + 24 * sy + 2 ||
            change.box.width() < 20)
            return false;
        ++windows;
    }
    return windows > 0;
}

// What differs from `bare` in each shown window's picture, for a failure's message.
std::string ChangesText(const QImage& screen, const QImage& bare) {
    std::string text;
    for (int w = 0; w < kWindows; ++w) {
        if (!Video()->GetChannelWnd(w)->isVisible())
            continue;
        const QImage picture = PictureIn(screen, w);
        const PictureChange change = ChangeIn(screen, bare, w);
        text += QStringLiteral("; window %1 of %2x%3: %4 pixels changed in %5,%6 %7x%8")
                    .arg(w + 1)
                    .arg(picture.width())
                    .arg(picture.height())
                    .arg(change.count)
                    .arg(change.box.left())
                    .arg(change.box.top())
                    .arg(change.box.width())
                    .arg(change.box.height())
                    .toStdString();
    }
    return text;
}

// No shown channel window's picture differs from `bare`: no text is drawn on any.
bool ShowsNoText(const QImage& screen, const QImage& bare) {
    int windows = 0;
    for (int w = 0; w < kWindows; ++w) {
        if (!Video()->GetChannelWnd(w)->isVisible())
            continue;
        if (ChangeIn(screen, bare, w).count != 0)
            return false;
        ++windows;
    }
    return windows > 0;
}

// Through the configuration dialog: of the four overlay texts `text` alone switched on, set
// where `place` puts it (none at all without `text`), and the watermark box as `watermark`
// says; the settings file then holds the place.
void ShowOverlayText(const OverlayText* text, const TextPlace& place, bool watermark) {
    InConfig([&](CConfigDlg* dialog) {
        for (const OverlayText* each : kOverlayTexts)
            SetBox(dialog, each->box, each == text);
        SetBox(dialog, CConfigDlg::IDC_CHECK_WATERMARK, watermark);
        if (text) {
            TypeInto(dialog->Control(text->offsets.left), QString::number(place.left));
            TypeInto(dialog->Control(text->offsets.top), QString::number(place.top));
            ChooseEntry(dialog->Control(text->offsets.position), place.fromBottom ? 1 : 0);
        }
        Click(dialog->Control(CConfigDlg::IDOK));
    });
    for (const OverlayText* each : kOverlayTexts)
        ExpectSetting(each->shownKey, each == text ? 1 : 0);
    if (text) {
        ExpectSetting(text->offsets.leftKey, place.left);
        ExpectSetting(text->offsets.topKey, place.top);
        ExpectSetting(text->offsets.positionKey, place.fromBottom ? 1 : 0);
    }
}

// The overlay texts' boxes and places as the settings file holds them (-1 where it holds no
// line), to be put back after a row.
struct OverlaySettings {
    std::array<int, 4> shown{};
    std::array<std::array<int, 3>, 4> places{};
    int watermark = -1;
};
OverlaySettings OverlaySettingsNow() {
    OverlaySettings now;
    for (size_t i = 0; i < kOverlayTexts.size(); ++i) {
        const OffsetKey& offsets = kOverlayTexts[i]->offsets;
        now.shown[i] = SettingValue(kOverlayTexts[i]->shownKey);
        now.places[i] = {SettingValue(offsets.leftKey), SettingValue(offsets.topKey),
                         SettingValue(offsets.positionKey)};
    }
    now.watermark = SettingValue("WATERMARK");
    return now;
}
void RestoreOverlaySettings(const OverlaySettings& was) {
    InConfig([&](CConfigDlg* dialog) {
        for (size_t i = 0; i < kOverlayTexts.size(); ++i) {
            const OffsetKey& offsets = kOverlayTexts[i]->offsets;
            if (was.shown[i] >= 0)
                SetBox(dialog, kOverlayTexts[i]->box, was.shown[i] != 0);
            if (was.places[i][0] >= 0)
                TypeInto(dialog->Control(offsets.left), QString::number(was.places[i][0]));
            if (was.places[i][1] >= 0)
                TypeInto(dialog->Control(offsets.top), QString::number(was.places[i][1]));
            if (was.places[i][2] >= 0)
                ChooseEntry(dialog->Control(offsets.position), was.places[i][2]);
        }
        if (was.watermark >= 0)
            SetBox(dialog, CConfigDlg::IDC_CHECK_WATERMARK, was.watermark != 0);
        Click(dialog->Control(CConfigDlg::IDOK));
    });
}

// A GPS fix of a recording, as its reader delivers it.
struct RecordedFix {
    uint64_t time = 0;
    double longitude = 0;
    double latitude = 0;
};

// The valid GPS fixes of a recording file, read through the recording plug-in the program
// plays it with (already loaded by the engine: the module is shared, not set up again).
std::vector<RecordedFix> RecordedFixes(const QString& path) {
    std::vector<RecordedFix> fixes;
    testsupport::LoadedPlugin cedar;
    if (!cedar.Open(testsupport::LoadedPlugin::ModulePath("cedar")) || !cedar.AVFILE_FEOpenFile ||
        !cedar.AVFILE_FEReadFrame || !cedar.AVFILE_FECloseFile)
        return fixes;
    AVFILE_HANDLE handle = nullptr;
    if (cedar.AVFILE_FEOpenFile(path.toUtf8().constData(), 0, nullptr, 0, 0, &handle) != 0)
        return fixes;
    for (;;) {
        AVFrameRecord frame{};
        AVFrameRecord request{};
        if (cedar.AVFILE_FEReadFrame(handle, &frame, &request) != 0)
            break;
        for (const AVFrameRecord* record : {&frame, &request}) {
            if (record->type != AVFRAME_INFO || record->length == 0)
                continue;
            const FrameInfoParts parts = DecodeFrameInfoParts(record->data, record->length);
            if (parts.hasGps && parts.gps.valid)
                fixes.push_back({record->time, parts.gps.longitude, parts.gps.latitude});
        }
    }
    cedar.AVFILE_FECloseFile(handle);
    return fixes;
}

// The map library's widget in the main window's map frame (the largest shown child).
QWidget* MapWidget() {
    QWidget* best = nullptr;
    for (QWidget* child : Main()->GetMapHost()->findChildren<QWidget*>())
        if (child->isVisible() &&
            (!best || child->width() * child->height() > best->width() * best->height()))
            best = child;
    return best;
}

// A place on the map at the zoom the program shows the vehicle at (16), in the world's pixels.
QPointF WorldPixel(double longitude, double latitude) {
    constexpr double kPi = 3.14159265358979323846;
    const double size = 256.0 * (1 << 16);
    const double lat = latitude * kPi / 180.0;
    return QPointF((longitude + 180.0) / 360.0 * size,
                   (1.0 - std::asinh(std::tan(lat)) / kPi) / 2.0 * size);
}

// The track's colour (the map library's own).
bool IsTrackPixel(QRgb p) {
    return std::abs(qRed(p) - 0x8e) < 12 && std::abs(qGreen(p) - 0x24) < 12 &&
           std::abs(qBlue(p) - 0xaa) < 12;
}

// The points of the map drawn in the track's colour, in the map's own coordinates.
std::vector<QPoint> TrackPixels(const QImage& screen) {
    std::vector<QPoint> found;
    const QImage map = AreaOf(screen, MapWidget());
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x)
            if (IsTrackPixel(map.pixel(x, y)))
                found.emplace_back(x, y);
    return found;
}

double DistanceToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF d = b - a;
    const double length = QPointF::dotProduct(d, d);
    const double t =
        length > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / length, 0.0, 1.0) : 0.0;
    const QPointF nearest = a + t * d;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

// The map shows the track of the recording's positions: the map is centred on the vehicle at
// one of the fixes (the last the map was given), and every point drawn in the track's colour
// lies on the line of the fixes before it, seen from there, which it follows back to the
// first fix of the recording.
bool ShowsTrackOf(const QImage& screen, const std::vector<RecordedFix>& fixes) {
    QWidget* map = MapWidget();
    const std::vector<QPoint> track = TrackPixels(screen);
    if (!map || track.size() < 30 || fixes.size() < 2)
        return false;
    const QPointF centre(map->width() / 2.0, map->height() / 2.0);
    for (size_t last = 1; last < fixes.size(); ++last) {
        const QPointF anchor = WorldPixel(fixes[last].longitude, fixes[last].latitude);
        std::vector<QPointF> line;
        for (size_t i = 0; i <= last; ++i)
            line.push_back(centre + WorldPixel(fixes[i].longitude, fixes[i].latitude) - anchor);
        size_t on = 0;
        bool reachesStart = false;
        for (const QPoint& p : track) {
            double nearest = 1e9;
            for (size_t i = 0; i + 1 < line.size(); ++i)
                nearest = std::min(nearest, DistanceToSegment(p, line[i], line[i + 1]));
            on += nearest <= 3.5;
            const QPointF toStart = QPointF(p) - line.front();
            reachesStart = reachesStart || std::hypot(toStart.x(), toStart.y()) <= 6;
        }
        if (on == track.size() && reachesStart)
            return true;
    }
    return false;
}

// Normal speed with the speed buttons, each press waited for before the next.
void ToNormalSpeed() {
    for (int i = 0; i < 12 && Video()->GetPlayRate() != 0; ++i) {
        const int rate = Video()->GetPlayRate();
        Click(Bar(rate > 0 ? CDlgCtrlBar::IDC_BTN_SLOW : CDlgCtrlBar::IDC_BTN_FAST));
        ASSERT_TRUE(Wait([&] { return Video()->GetPlayRate() != rate; }));
    }
    ASSERT_EQ(Video()->GetPlayRate(), 0);
}

// The test recordings hold a key frame every tenth picture (one a second at ten a second).
constexpr int kKeyFrameEvery = 10;

// The frame numbers the shown windows' pictures carry over a stretch of play at the speed set
// just before: from two seconds of the recording on (the pictures already queued at the speed
// before come first) to six, or to the recording's end.
std::set<int> FramesPlayed() {
    std::set<int> frames;
    const uint32_t open = Video()->GetOpenSerial();
    const int from = Video()->GetPlayer().GetPlayTime() + 2000;
    Wait([&] {
        const QImage screen = ScreenNow();
        const int at = Video()->GetPlayer().GetPlayTime();
        if (Video()->GetOpenSerial() != open)
            return true;
        if (at >= from)
            for (int w = 0; w < kWindows; ++w)
                if (const int f = ReadMarks(PictureIn(screen, w)).frame; f >= 0)
                    frames.insert(f);
        return at >= from + 4000;
    });
    return frames;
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
         "the driver and plate texts are each drawn alone on every picture where their offsets "
         "and position put them, follow them and go when switched off; the watermark check "
         "draws nothing on recordings without a watermark; the GPS track draws the recording's "
         "positions on the map, with the correction on, and nothing without the track",
         [] {
             const OverlaySettings overlays = OverlaySettingsNow();
             const bool fixGps = SettingValue("FIXGPS") == 1;
             const bool trackGps = SettingValue("TRACKGPS") == 1;
             // The pictures held still, without any text.
             ShowOverlayText(nullptr, {}, false);
             const QImage bare = HoldPictures();
             const auto textAt = [&](const OverlayText& text, const char* shot,
                                     const TextPlace& place) {
                 ShowOverlayText(&text, place, true);
                 EXPECT_TRUE(WaitForScreen(shot,
                                           [&](const QImage& s) {
                                               return ShowsTextAt(s, bare, place) &&
                                                      WindowPaintedWhole(s, false);
                                           }))
                     << "no " << text.name << " text at " << place.left << "," << place.top
                     << (place.fromBottom ? " from the bottom" : " from the top")
                     << ChangesText(ScreenNow(), bare);
             };
             textAt(kDriverText, "Config_OverlayWatermarkGps_driver", {20, 60, false});
             textAt(kDriverText, "Config_OverlayWatermarkGps_moved", {100, 80, true});
             textAt(kPlateText, "Config_OverlayWatermarkGps_plate", {180, 30, false});
             ShowOverlayText(nullptr, {}, true);
             EXPECT_TRUE(WaitForScreen("Config_OverlayWatermarkGps_off", [&](const QImage& s) {
                 return ShowsNoText(s, bare) && WindowPaintedWhole(s, false);
             })) << "a text stays on the pictures";
             ExpectSetting("WATERMARK", 1);

             // The track, with the correction on: the recording played from its start.
             const auto playAndHold = [](int ms) {
                 Play(kAnyRecording);
                 EnsureRunning();
                 ASSERT_TRUE(Wait([&] { return Video()->GetPlayer().GetPlayTime() >= ms; }));
                 Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
                 ASSERT_TRUE(Wait([] { return Video()->GetPlayer().IsPaused() != 0; }));
             };
             InConfig([](CConfigDlg* dialog) {
                 SetBox(dialog, CConfigDlg::IDC_CHECK_TRACKGPS, true);
                 SetBox(dialog, CConfigDlg::IDC_CHECK_FIXGPS, true);
                 Click(dialog->Control(CConfigDlg::IDOK));
             });
             playAndHold(8000);
             const std::vector<RecordedFix> fixes = RecordedFixes(PathOf(Shown().group, 0));
             ASSERT_GT(fixes.size(), 8u) << "the recording holds no positions";
             EXPECT_TRUE(WaitForScreen("Config_OverlayWatermarkGps_track",
                                       [&](const QImage& s) {
                                           return Painted(s, MapWidget()) && ShowsTrackOf(s, fixes);
                                       }))
                 << "the map shows no track along the recording's positions ("
                 << TrackPixels(ScreenNow()).size() << " points of its colour)";
             InConfig([](CConfigDlg* dialog) {
                 SetBox(dialog, CConfigDlg::IDC_CHECK_TRACKGPS, false);
                 Click(dialog->Control(CConfigDlg::IDOK));
             });
             playAndHold(5000);
             EXPECT_TRUE(WaitForScreen("Config_OverlayWatermarkGps_notrack", [](const QImage& s) {
                 return Painted(s, MapWidget()) && !MapShowsNoVehicle(s) && TrackPixels(s).empty();
             })) << "a track shows without the track box";

             InConfig([&](CConfigDlg* dialog) {
                 SetBox(dialog, CConfigDlg::IDC_CHECK_FIXGPS, fixGps);
                 SetBox(dialog, CConfigDlg::IDC_CHECK_TRACKGPS, trackGps);
                 Click(dialog->Control(CConfigDlg::IDOK));
             });
             RestoreOverlaySettings(overlays);
         }});
    rows->push_back(
        {"Config_HideMapAndStatus",
         "hiding the map gives its place to the video, hiding the status window its place too; "
         "unticked, both come back",
         [] {
             // Pictures held still, so that the screen changes only with the panels.
             HoldRecording(kAnyRecording);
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
                        ScreenPlace(Video()->GetCtrlBar()).right() > bar.right() + 100 &&
                        WindowPaintedWhole(s);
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
                        ScreenPlace(Video()->GetCtrlBar()) == bar && WindowPaintedWhole(s);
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
    rows->push_back(
        {"Config_FastPlayThreshold",
         "with the threshold at 2X every picture plays at 2X, and at 4X only the key frames (one "
         "in ten): the frame numbers of the pictures shown at each speed",
         [] {
             const int before = SettingValue("MINPLAYRATE");
             InConfig([](CConfigDlg* dialog) {
                 ChooseEntry(dialog->Control(CConfigDlg::IDC_COMBO_MINPLAYRATE), 1);
                 Click(dialog->Control(CConfigDlg::IDOK));
             });
             ExpectSetting("MINPLAYRATE", 1);
             Play(kAnyRecording);
             EnsureRunning();
             ToNormalSpeed();
             const auto keyFrames = [](const std::set<int>& frames) {
                 return size_t(std::count_if(frames.begin(), frames.end(),
                                             [](int f) { return f % kKeyFrameEvery == 0; }));
             };
             Click(Bar(CDlgCtrlBar::IDC_BTN_FAST));
             ASSERT_TRUE(Wait([] { return Video()->GetPlayRate() == 1; }));
             const std::set<int> twice = FramesPlayed();
             EXPECT_GE(twice.size() - keyFrames(twice), 3u)
                 << "at 2X " << twice.size() << " pictures showed, " << keyFrames(twice)
                 << " of them key frames";
             Click(Bar(CDlgCtrlBar::IDC_BTN_FAST));
             ASSERT_TRUE(Wait([] { return Video()->GetPlayRate() == 2; }));
             const std::set<int> fourTimes = FramesPlayed();
             EXPECT_GE(fourTimes.size(), 2u) << "at 4X the pictures stood still";
             EXPECT_EQ(keyFrames(fourTimes), fourTimes.size())
                 << "at 4X " << fourTimes.size() << " pictures showed, only "
                 << keyFrames(fourTimes) << " of them key frames";
             ToNormalSpeed();
             InConfig([&](CConfigDlg* dialog) {
                 ChooseEntry(dialog->Control(CConfigDlg::IDC_COMBO_MINPLAYRATE), before);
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

// The program started once more from the desktop beside the running one, with the path the
// operator gives it (none when empty): a process of its own, ended by the row (by its id) when
// it is still running. Its windows, which can cover this program's, have left the screen once
// it is gone, before the operator turns back to this program.
class FurtherStart {
public:
    explicit FurtherStart(const QString& path = QString()) {
        m_process.setProgram(QString::fromStdString(testsupport::BinDir() + "korvane"));
        if (!path.isEmpty())
            m_process.setArguments({path});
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
        EXPECT_TRUE(Wait([&] { return m_x.WindowsOf(m_pid).empty(); }))
            << "the started program's window stays";
    }
    FurtherStart(const FurtherStart&) = delete;
    FurtherStart& operator=(const FurtherStart&) = delete;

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

// A click at a place of the screen, for a window of another process (the test's own windows
// take ScreenClick).
void ClickOnScreen(QPoint at) {
    testsupport::ScreenMoveTo(at);
    testsupport::ScreenButton(Qt::LeftButton, true);
    testsupport::ScreenButton(Qt::LeftButton, false);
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

// A further start, several instances on, with the association check on and nothing associated
// shows the prompt; `first` works in it (the prompt's window, where the X server has it), then
// `key` answers it. The prompt closes and the started program's main window shows.
void PromptAnswered(const char* shot, KeySym key,
                    const std::function<void(const XWindowAttributes&)>& first = {}) {
    // The program's own pictures stand still, so that only the prompt changes the screen.
    HoldRecording(kAnyRecording);
    QTest::qWait(kQuietMs);
    const QImage before = ScreenNow();
    {
        FurtherStart further;
        const Window prompt = further.WindowLargerThan(0);
        ASSERT_NE(prompt, 0u) << "the further start showed no window";
        ASSERT_LT(further.X().Area(prompt), kMainWindowArea) << "no prompt came before the window";
        // The prompt is on the screen once its place there shows what the prompt paints itself.
        EXPECT_TRUE(WaitForScreen(shot, [&](const QImage& s) {
            return ShowsForeignWindow(s, before, further.X().Connection(), prompt);
        })) << "the prompt is not on the screen";
        if (first) {
            XWindowAttributes place{};
            ASSERT_TRUE(XGetWindowAttributes(further.X().Connection(), prompt, &place));
            first(place);
        }
        further.X().SendKey(prompt, key);
        EXPECT_TRUE(further.WindowLargerThan(kMainWindowArea) != 0)
            << "the started program's window did not follow the prompt";
    }
}

void AnswerStartupPrompt(const char* shot, KeySym key) {
    SetMulti(true);
    PromptAnswered(shot, key);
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
                     ScreenClick(table->viewport(), place.center());
                     ScreenKey(Qt::Key_Space);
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
    rows->push_back(
        {"Config_AssociationList_Cancel",
         "an extension ticked or unticked in the association list and Cancel change nothing in "
         "the desktop's association files",
         [] {
             const auto files = [] {
                 programtest::Digests digests;
                 for (const QString& path :
                      {DesktopFilePath(), MimePackagePath(), MimeAppsListPath()})
                     digests[path] = Digest(path);
                 return digests;
             };
             const programtest::Digests before = files();
             programtest::WhenShown<CDlgFileRelation> list([&](CDlgFileRelation* relation) {
                 QTableWidget* table = relation->List();
                 for (const QString& extension : {QStringLiteral(".mdv"), QStringLiteral(".avi")}) {
                     const int row = int(relation->Extensions().indexOf(extension));
                     ASSERT_GE(row, 0);
                     const bool was = relation->IsChecked(row);
                     ScreenClick(table->viewport(),
                                 table->visualItemRect(table->item(row, 0)).center());
                     TakesKeys(relation);
                     ScreenKey(Qt::Key_Space);
                     ASSERT_TRUE(Wait([&] { return relation->IsChecked(row) != was; }, 10000));
                 }
                 EXPECT_TRUE(WaitForScreen(
                     "Config_AssociationList_Cancel_changed",
                     [&](const QImage& s) { return PaintedWhole(s, table->viewport()); }));
                 Click(relation->findChildren<CCxTextButton*>().value(1));
             });
             InConfig([&](CConfigDlg* dialog) {
                 Click(dialog->Control(CConfigDlg::IDC_BTN_ASSOCIATION));
                 EXPECT_TRUE(list.Wait(kRowWaitMs)) << "the association list did not open";
                 EXPECT_FALSE(ShownWindow<CDlgFileRelation>()) << "the list stays open";
                 Click(dialog->Control(CConfigDlg::IDCANCEL));
             });
             QTest::qWait(kQuietMs);
             const programtest::Digests after = files();
             for (const auto& [path, digest] : before)
                 EXPECT_EQ(after.at(path), digest) << path.toStdString() << " changed";
         }});
    rows->push_back(
        {"StartupPrompt_CheckEveryStart",
         "the start-up prompt's box unticked turns the check at every start off at once, Cancel "
         "or not: the next start shows no prompt",
         [] {
             // One extension taken off, so that the check finds something to ask about.
             programtest::WhenShown<CDlgFileRelation> list([&](CDlgFileRelation* relation) {
                 const int row = int(relation->Extensions().indexOf(QStringLiteral(".mdv")));
                 ASSERT_GE(row, 0);
                 if (relation->IsChecked(row)) {
                     ScreenClick(
                         relation->List()->viewport(),
                         relation->List()->visualItemRect(relation->List()->item(row, 0)).center());
                     TakesKeys(relation);
                     ScreenKey(Qt::Key_Space);
                 }
                 Click(relation->findChildren<CCxTextButton*>().value(0));
             });
             InConfig([&](CConfigDlg* dialog) {
                 Click(dialog->Control(CConfigDlg::IDC_BTN_ASSOCIATION));
                 EXPECT_TRUE(list.Wait(kRowWaitMs)) << "the association list did not open";
                 Click(dialog->Control(CConfigDlg::IDCANCEL));
             });
             ASSERT_TRUE(Wait([] { return !DesktopOpensWithUs(QStringLiteral(".mdv")); }));
             ExpectSetting("AUTOCHK", 1);
             SetMulti(true);
             PromptAnswered(
                 "StartupPrompt_CheckEveryStart_prompt", XK_Escape,
                 [](const XWindowAttributes& prompt) {
                     // The box where the prompt has it (its place in the prompt is
                     // the program's own layout).
                     CDlgRelation layout;
                     const QWidget* box = layout.findChild<QCheckBox*>(QStringLiteral("ctl1035"));
                     ASSERT_NE(box, nullptr);
                     ClickOnScreen(QPoint(prompt.x, prompt.y) + box->geometry().topLeft() +
                                   QPoint(8, box->height() / 2));
                     EXPECT_TRUE(Wait([] { return SettingLine("AUTOCHK") == "AUTOCHK=0"; }))
                         << "the check at every start stays on";
                 });
             // The next start comes up with its main window alone.
             {
                 FurtherStart next;
                 const Window first = next.WindowLargerThan(0);
                 EXPECT_NE(first, 0u) << "the next start showed no window";
                 EXPECT_GE(next.X().Area(first), kMainWindowArea) << "a prompt came again";
             }
             EXPECT_FALSE(DesktopOpensWithUs(QStringLiteral(".mdv")));
             SetMulti(false);
         }});
    rows->push_back(
        {"HandOver_Folder",
         "a further start with a folder, several instances off, ends; the running program "
         "searches that folder: its calendar and its list show the folder's recordings",
         [] {
             SetMulti(false);
             ShowFilePanel();
             const auto days = programtest::DayFolders(g_rig->other);
             ASSERT_FALSE(days.empty());
             {
                 FurtherStart further(QString::fromStdString(g_rig->other));
                 EXPECT_TRUE(Wait([&] { return further.Ended(); })) << "the further start runs on";
                 EXPECT_EQ(further.ExitCode(), 0);
             }
             CWndCalendar* calendar = Main()->GetFilePanel()->GetCalendar();
             EXPECT_TRUE(Wait([&] {
                 return programtest::Settled(Main()) && calendar->GetDates() == days &&
                        ListsDay(days.front()) && Listed().size() == 2;
             })) << "the running program did not search "
                 << g_rig->other;
             EXPECT_TRUE(WaitForScreen("HandOver_Folder_searched", [](const QImage& s) {
                 return PaintedWhole(s, Main()->GetFilePanel()) &&
                        Main()->GetPreview()->Cell(0)->StartText().startsWith(
                            QStringLiteral("2023-06-01"));
             }));
             // Back to the first tree, handed over the same way.
             FurtherStart back(QString::fromStdString(g_rig->recorder));
             EXPECT_TRUE(Wait([&] { return back.Ended(); }));
             EXPECT_TRUE(Wait([&] {
                 return programtest::Settled(Main()) && calendar->GetDates() == g_rig->days;
             }));
         }});
    rows->push_back(
        {"HandOver_File",
         "a further start with a recording's file, several instances off, ends; the running "
         "program plays that recording, and no other, from its start",
         [] {
             SetMulti(false);
             constexpr int kWanted = 5;  // not the first of its day
             PickDay(g_rig->days.at(1));
             const FileGroupCopy wanted = Listed().at(kWanted);
             const QString file = PathOf(wanted.group, 3);
             // Another recording plays meanwhile.
             HoldRecording(kAnyRecording);
             {
                 FurtherStart further(file);
                 EXPECT_TRUE(Wait([&] { return further.Ended(); })) << "the further start runs on";
                 EXPECT_EQ(further.ExitCode(), 0);
             }
             EXPECT_TRUE(Wait([&] {
                 PlayInfo info{};
                 return Video()->IsPlayerOpen() && Video()->GetCurrentIndex() == kWanted &&
                        PathOf(Shown().group, 3) == file &&
                        Video()->GetPlayer().GetFileInfo(&info) &&
                        std::memcmp(&info.start, &wanted.group.start, sizeof(SYSTEMTIME)) == 0;
             })) << "the running program does not play "
                 << file.toStdString();
             // It plays: its pictures move on from the recording's first seconds.
             EXPECT_TRUE(WaitForScreen("HandOver_File_playing", [](const QImage& s) {
                 const int frame = FirstFrameShown(s);
                 return frame >= 0 && frame < 100 && AllPicturesShown(s);
             }));
             EXPECT_TRUE(PicturesMoveOn());
         }});
}

// ---- closing, keys --------------------------------------------------------------------------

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
             EnsureRunning();
             for (int answer : {int(IDCANCEL), kPressEscape}) {
                 const size_t boxes = g_rig->boxes.size();
                 ClickMainWindow();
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
                         // From the recording's start: the sound of the next one starts on.
                         Play(kAnyRecording);
                         EnsureRunning();
                         ASSERT_TRUE(SoundComesBack()) << "the sound device got no sound";
                         Key(Qt::Key_M);
                         // What was on its way to the device when the key came is let
                         // through first: the device then gets silence.
                         EXPECT_TRUE(SoundFallsSilent()) << "the sound goes on after M";
                         Key(Qt::Key_M);
                         EXPECT_TRUE(SoundComesBack()) << "the sound stays off after a second M";
                     }});
    rows->push_back(
        {"Key_CtrlS",
         "Ctrl+S stops play: the channel windows show no picture any more, the play button shows "
         "play and the map no vehicle",
         [] {
             EnsureRunning();
             ASSERT_TRUE(Wait([] { return FirstFrameShown(ScreenNow()) >= 0; }));
             ClickMainWindow();
             ScreenKey(Qt::Key_S, Qt::ControlModifier);
             EXPECT_TRUE(WaitForScreen("Key_CtrlS_stopped", [](const QImage& s) {
                 for (int w = 0; w < kWindows; ++w)
                     if (RampSlope(PictureIn(s, w)) > 0.1)
                         return false;
                 return PlayButtonShowsPlay(s) && MapShowsNoVehicle(s) && WindowPaintedWhole(s);
             })) << "a picture, the pause button or the vehicle still shows";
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

// ---- check-box trees and the alarm types ------------------------------------------------------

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

// The item of a tree whose data is `data`.
QTreeWidgetItem* ItemWithData(QTreeWidget* tree, uint32_t data) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toUInt() == data)
            return *it;
    return nullptr;
}

// A click on an item's label selects it; Space then flips its box, as the operator does it
// with the keyboard.
void SpaceOn(CDGTreeCtrl* tree, QTreeWidgetItem* item) {
    tree->scrollToItem(item);
    ScreenClick(tree->viewport(), tree->LabelRect(item).center());
    ASSERT_TRUE(Wait([&] { return tree->currentItem() == item; }, 10000));
    TakesKeys(tree->window());
    ScreenKey(Qt::Key_Space);
}

// The boxes of the chooser's root and of the alarm types `types` as the screen shows them
// ("<root><types>", marked as DrawnCheck marks them).
std::string BoxesShown(const QImage& screen, CDGTreeCtrl* tree, const std::vector<int>& types) {
    std::string shown = DrawnCheck(screen, tree, tree->topLevelItem(0));
    for (int type : types)
        shown += DrawnCheck(screen, tree, ItemWithData(tree, 1u << type));
    return shown;
}

// The folder the operator chooses with the browse button is searched and its days shown.
void OpenFolder(const std::string& folder) {
    ShowFilePanel();
    FileDialogAnswer answer(QString::fromStdString(folder));
    Click(FilterControl(CDlgFileType::IDC_BROWSE));
    ASSERT_TRUE(answer.Wait(kRowWaitMs)) << "the folder dialog was not answered";
    const auto days = programtest::DayFolders(folder);
    CWndCalendar* calendar = Main()->GetFilePanel()->GetCalendar();
    ASSERT_TRUE(Wait([&] { return programtest::Settled(Main()) && calendar->GetDates() == days; }))
        << folder << " was not searched";
}

// A recorder card of one day whose alarms are of two types in turn: status codes 1 (alarm
// type 1) and 40 (alarm type 2) in the recorders' container. Written once, by its first row.
const std::string& TypedAlarmsTree() {
    static std::string folder;
    if (folder.empty()) {
        const std::string path = g_rig->home + "/typed";
        std::string error;
        EXPECT_TRUE(programtest::MakeTree(
            {"--format",     "larch_birch", "--days",   "1", "--first-day",    "2022-03-10",
             "--recordings", "1",           "--alarms", "4", "--alarm-codes",  "1,40",
             "--channels",   "2",           "--length", "4", "--alarm-length", "4",
             "--fps",        "10",          "--out",    path},
            &error))
            << error;
        folder = path;
    }
    return folder;
}

// The file panel lists the alarms of one type (event flag `flag`) alone, and the preview shows
// that many recordings.
bool ListsAlarmsFlagged(int flag, size_t count) {
    if (!programtest::Settled(Main()))
        return false;
    const auto groups = Listed();
    if (groups.size() != count ||
        !std::all_of(groups.begin(), groups.end(),
                     [&](const FileGroupCopy& g) { return g.group.eventFlag == flag; }))
        return false;
    CDlgPreview* preview = Main()->GetPreview();
    size_t shown = 0;
    for (int cell = 0; cell < CDlgPreview::kPerPage; ++cell)
        shown += preview->Cell(cell)->GetIndex() >= 0;
    return shown == count;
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
                     ScreenClick(tree->viewport(), tree->StateIconRect(item).center());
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
        {"Filter_AlarmTypes",
         "the chooser's root box unticks and ticks every type, Space on a selected type flips "
         "its box and leaves the root partial (the boxes read on the screen); the query then "
         "lists the chosen type's alarms alone",
         [] {
             // Alarm type 1 (event bit 1) and type 2 (bit 2), two recordings of each.
             constexpr int kTypeOne = 1;
             constexpr int kTypeTwo = 2;
             const std::vector<int> types{kTypeOne, kTypeTwo};
             OpenFolder(TypedAlarmsTree());
             PickDay(programtest::DayFolders(TypedAlarmsTree()).at(0));
             Click(FilterControl(CDlgFileType::IDC_KIND_PLAIN));
             ASSERT_TRUE(
                 Wait([] { return FilterControl(CDlgFileType::IDC_CHOOSER)->isVisible(); }));
             // The boxes of the root, type 1 and type 2 ("x" ticked, "-" partial, "." not).
             const auto boxesRead = [&](CDGTreeCtrl* tree, const std::string& expected) {
                 std::string shown;
                 EXPECT_TRUE(Wait([&] {
                     shown = BoxesShown(ScreenNow(), tree, types);
                     return shown == expected;
                 })) << "the root and the two types show \""
                     << shown << "\", not \"" << expected << "\"";
             };
             std::string opened;
             InAlarmTypes(QStringLiteral("Filter_AlarmTypes_chooser"), &opened,
                          [&](CDGTreeCtrl* tree) {
                              // Every type ticked first, unless the root shows them so.
                              if (opened.front() != 'x') {
                                  ClickBox(tree, tree->topLevelItem(0));
                                  boxesRead(tree, "xxx");
                              }
                              // The root unticks its every type, then ticks them again.
                              ClickBox(tree, tree->topLevelItem(0));
                              boxesRead(tree, "...");
                              ClickBox(tree, tree->topLevelItem(0));
                              boxesRead(tree, "xxx");
                              SpaceOn(tree, ItemWithData(tree, 1u << kTypeOne));
                              boxesRead(tree, "-.x");
                          });
             Click(FilterControl(CDlgFileType::IDC_QUERY));
             EXPECT_TRUE(Wait([] { return ListsAlarmsFlagged(1 << kTypeTwo, 2); }))
                 << "listed " << Listed().size();
             EXPECT_TRUE(WaitForScreen("Filter_AlarmTypes_two", [](const QImage& s) {
                 return PaintedWhole(s, Main()->GetPreview());
             }));
             // The chooser opens on the types chosen; the other type chosen alone now.
             InAlarmTypes(QStringLiteral("Filter_AlarmTypes_again"), &opened,
                          [&](CDGTreeCtrl* tree) {
                              boxesRead(tree, "-.x");
                              SpaceOn(tree, ItemWithData(tree, 1u << kTypeTwo));
                              ClickBox(tree, ItemWithData(tree, 1u << kTypeOne));
                              boxesRead(tree, "-x.");
                          });
             Click(FilterControl(CDlgFileType::IDC_QUERY));
             EXPECT_TRUE(Wait([] { return ListsAlarmsFlagged(1 << kTypeOne, 2); }))
                 << "listed " << Listed().size();
             // Every type and kind again, on the first tree.
             InAlarmTypes(QStringLiteral("Filter_AlarmTypes_all"), &opened, [&](CDGTreeCtrl* tree) {
                 ClickBox(tree, tree->topLevelItem(0));
                 boxesRead(tree, "xxx");
             });
             Click(FilterControl(CDlgFileType::IDC_KIND_ALL));
             Click(FilterControl(CDlgFileType::IDC_QUERY));
             EXPECT_TRUE(Wait([] { return Listed().size() == 5; })) << "listed " << Listed().size();
             OpenFolder(g_rig->recorder);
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
         "an item unticked with a click on its box leaves the status window at once; Space on "
         "it, selected, ticks it again and it comes back (the boxes read on the screen)",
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
             CDGTreeCtrl* tree = setup->Tree();
             ASSERT_TRUE(WaitForScreen("StatusSetup_CheckBox_open", [&](const QImage& s) {
                 return Painted(s, setup) && DrawnCheck(s, tree, item) == "x";
             })) << "the item's box does not show ticked";
             const QImage shown = AreaOf(ScreenNow(), status);
             ClickBox(tree, item);
             EXPECT_TRUE(WaitForScreen("StatusSetup_CheckBox_hidden", [&](const QImage& s) {
                 return !StatusWindowShows(kItem) && Painted(s, status) &&
                        AreaOf(s, status) != shown && DrawnCheck(s, tree, item) == ".";
             })) << "the status window still shows the item, or its box shows ticked";
             SpaceOn(tree, item);
             EXPECT_TRUE(WaitForScreen("StatusSetup_CheckBox_shown", [&](const QImage& s) {
                 return StatusWindowShows(kItem) && Painted(s, status) &&
                        DrawnCheck(s, tree, item) == "x";
             })) << "the item does not come back, or its box shows unticked";
             Click(setup->OkButton());
             EXPECT_TRUE(Wait([&] { return !Viewable(setup); }));
         }});
}

// ---- the alarm-type tree ------------------------------------------------------------------------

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
