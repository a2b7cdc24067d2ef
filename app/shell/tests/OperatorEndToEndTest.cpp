// End to end: the program's own main routine runs in this process on a demo recorder folder
// (start-up, engine, plug-ins, map library and theme from the build's bin/ folder) and the
// operator's part is played through the controls alone: mouse clicks on the real widgets and
// the channel window's own menu. Each test is one start of the program; ctest runs each in a
// process of its own. Every picture file a view asks for while the program runs must be one
// the theme manifest lists.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "AppMessageBox.h"
#include "ButtonSTEX.h"
#include "Calendar.h"
#include "ConfigDlg.h"
#include "CxTressloButton.h"
#include "DlgFileType.h"
#include "DlgPanelFile.h"
#include "DlgPanelVideo.h"
#include "DlgPreview.h"
#include "DlgTop.h"
#include "DlgVideo.h"
#include "ImgGdiPlus.h"
#include "IniFile.h"
#include "Language.h"
#include "PathManager.h"
#include "PrivateMessages.h"
#include "QtTestSupport.h"
#include "RunningProgram.h"
#include "Setting.h"
#include "ShownChannels.h"
#include "SoundStarted.h"
#include "TestSupport.h"
#include "ThemeManifest.h"
#include "TressloApp.h"
#include "TressloDlg.h"
#include "WndCalendar.h"
#include "WndPreview.h"
#include "WndVideo.h"

namespace {

using testsupport::TempDir;

constexpr int kWaitMs = 120000;

using programtest::MainWindow;
using programtest::Settled;
using programtest::Text;

void Shot(QWidget* window, const QString& name) {
    programtest::SaveTestShotOfWindow(window, QStringLiteral("operator_") + name);
}

void Click(QWidget* control, Qt::MouseButton button = Qt::LeftButton) {
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->isVisible());
    QTest::mouseClick(control, button, {}, control->rect().center());
}

// Every picture file asked for while the program runs, as paths.
std::mutex g_loadedLock;
std::set<QString> g_loaded;

// What the operator's part reports back to the test once the program ended.
bool g_driven = false;

// The texts of the message boxes the program showed.
std::vector<QString> g_boxes;

// What the program's UI thread handled while the operator's part ran, for a failure's
// message: each private message (but the frames' own information, which comes with every
// picture) and each step of the test, with the time and whether and what the view played then.
class MessageTrace : public QObject {
public:
    MessageTrace() {
        m_clock.start();
        qApp->installEventFilter(this);
    }
    ~MessageTrace() override { qApp->removeEventFilter(this); }
    MessageTrace(const MessageTrace&) = delete;
    MessageTrace& operator=(const MessageTrace&) = delete;

    void Note(const QString& text) {
        m_lines.push_back(QStringLiteral("%1 ms %2 [%3]").arg(m_clock.elapsed()).arg(text, Play()));
        if (m_lines.size() > kKept)
            m_lines.pop_front();
    }

    std::string Text() const {
        std::string text;
        for (const QString& line : m_lines)
            text += "\n  " + line.toStdString();
        return text;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const int type = event->type();
        const CMessageEvent* message = CMessageEvent::From(event);
        if (message && (type < WM_GPS_INFO || type > WM_GSENSOR_INFO)) {
            Note(QStringLiteral("message %1 (%2, %3) to %4")
                     .arg(MessageNumber(type))
                     .arg(message->WParam())
                     .arg(message->LParam())
                     .arg(ReceiverName(watched)));
        } else if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            Note(QStringLiteral("mouse %1 on %2")
                     .arg(type == QEvent::MouseButtonPress ? QStringLiteral("press")
                                                           : QStringLiteral("double-click"))
                     .arg(QString::fromLatin1(watched->metaObject()->className())));
        }
        return false;
    }

private:
    static constexpr size_t kKept = 400;

    static QString ReceiverName(QObject* watched) {
        if (const auto* receiver = qobject_cast<CMessageReceiver*>(watched))
            return QStringLiteral("receiver %1").arg(receiver->Id());
        return QString::fromLatin1(watched->metaObject()->className());
    }

    static QString Play() {
        CTressloDlg* dialog = programtest::MainWindow();
        CDlgVideo* video = dialog ? dialog->GetVideoView() : nullptr;
        if (!video)
            return QStringLiteral("no view");
        return video->IsPlayerOpen() ? QStringLiteral("playing %1").arg(video->GetCurrentIndex())
                                     : QStringLiteral("closed");
    }

    QElapsedTimer m_clock;
    std::deque<QString> m_lines;
};

std::unique_ptr<MessageTrace> g_trace;

void Trace(const QString& text) {
    if (g_trace)
        g_trace->Note(text);
}

// Why a recording double-clicked on the preview page does not play, for a failure's message:
// the recording the cell holds, the view's list, what the windows show, every box shown and
// what the program handled meanwhile.
std::string WhyNotPlaying(CTressloDlg* dialog) {
    CDlgVideo* video = dialog->GetVideoView();
    std::string text = "the first cell holds recording " +
                       std::to_string(dialog->GetPreview()->Cell(0)->GetIndex()) + " of " +
                       std::to_string(video->GetPlayList().size()) + "; " +
                       shownchannels::WhatWindowsShow(video);
    for (const QString& box : g_boxes)
        text += "; box: " + box.toStdString();
    if (g_trace)
        text += "; handled:" + g_trace->Text();
    return text;
}

// The operator's part: runs once the program's event loop runs; closes the program at its
// end whether it got through or not.
std::function<bool(CTressloDlg*)> g_drive;

void StartOperator() {
    QTimer::singleShot(0, [] {
        CTressloDlg* dialog = MainWindow();
        g_trace = std::make_unique<MessageTrace>();
        g_driven = dialog && g_drive(dialog);
        g_trace.reset();
        // The title bar's close, answered through the confirmation's seam.
        programtest::CloseProgram(dialog, kWaitMs);
    });
}

// Waits for the start folder's days, clicks the second one and waits for the preview page's
// first picture.
bool ShowSecondDay(CTressloDlg* dialog, const std::string& folder) {
    if (!QTest::qWaitForWindowExposed(dialog, kWaitMs))
        return false;
    const QStringList names = QDir(QString::fromStdString(folder))
                                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    CWndCalendar* calendar = dialog->GetFilePanel()->GetCalendar();
    const bool found = QTest::qWaitFor(
        [&] { return Settled(dialog) && int(calendar->GetDates().size()) == names.size(); },
        kWaitMs);
    EXPECT_TRUE(found) << "the start folder's days were not listed";
    if (!found || names.size() < 2)
        return false;
    const int day = names.at(1).section(QLatin1Char('-'), 2, 2).toInt();
    CCalendar* grid = calendar->GetCalendar();
    Trace(QStringLiteral("test: click day %1").arg(day));
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->DayBox(day).center());
    const bool listed = QTest::qWaitFor(
        [&] {
            return Settled(dialog) && !dialog->Search().GroupsA().empty() &&
                   dialog->Search().GroupsA().front().group.start.wDay == day;
        },
        kWaitMs);
    EXPECT_TRUE(listed) << "the second day's recordings were not listed";
    Trace(QStringLiteral("test: day listed"));
    CDlgPreview* preview = dialog->GetPreview();
    const bool pictured =
        listed && QTest::qWaitFor([&] { return !preview->GetPreviewPath(0).isEmpty(); }, kWaitMs);
    Trace(QStringLiteral("test: first picture made"));
    EXPECT_TRUE(pictured) << "the preview page made no picture";
    return pictured;
}

// A home of the test's own and a demo recorder folder; the program's read-only files are those
// beside the built program.
class OperatorEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // A home of its own: settings, caches, the instance lock and the hand-over socket.
        programtest::UseHome(m_home.path());
        m_demo = m_home.file("demo");
        std::string error;
        ASSERT_TRUE(programtest::MakeTree({"--demo", m_demo}, &error)) << error;
        g_boxes.clear();
        programtest::KeepMessageBoxes(&g_boxes);
        CImgGdiPlus::SetLoadWatcher([](const QString& path) {
            std::lock_guard<std::mutex> guard(g_loadedLock);
            g_loaded.insert(path);
        });
        g_driven = false;
    }
    void TearDown() override {
        CImgGdiPlus::SetLoadWatcher({});
        SetMessageBoxHandler({});
    }

    // Runs the program on the demo folder (or on `folder`) with `drive` as the operator; its
    // exit code.
    int Run(std::function<bool(CTressloDlg*)> drive, const std::string& folder = std::string()) {
        g_drive = std::move(drive);
        qAddPreRoutine(&StartOperator);
        return programtest::RunMainRoutine(folder.empty() ? m_demo : folder);
    }

    // Every theme picture asked for is one the theme manifest lists, under its exact name.
    static void ExpectOnlyManifestPictures() {
        QList<ThemeEntry> entries;
        QString error;
        ASSERT_TRUE(ReadThemeManifest(
            QString::fromStdString(testsupport::SourceDir()) + "app/theme/theme-manifest.txt",
            &entries, &error))
            << error.toStdString();
        std::set<QString> drawn;
        for (const ThemeEntry& e : entries)
            if (!e.compiled)
                drawn.insert(e.name);
        const QString theme =
            QDir(QString::fromStdString(testsupport::BinDir() + "Theme")).absolutePath() + "/";
        std::lock_guard<std::mutex> guard(g_loadedLock);
        int themePictures = 0;
        for (const QString& path : g_loaded) {
            const QString absolute = QFileInfo(path).absoluteFilePath();
            if (!absolute.startsWith(theme))
                continue;
            ++themePictures;
            const QString name = absolute.mid(theme.size());
            // The style folder's pictures are listed under Default/.
            EXPECT_TRUE(drawn.count(name) || drawn.count(QStringLiteral("Default/") + name))
                << "the theme draws no " << name.toStdString();
        }
        EXPECT_GT(themePictures, 40);
    }

    TempDir m_home;
    std::string m_demo;
};

// ---- sound without a sound device ---------------------------------------------------------

// On a machine without a sound device (here a sound driver that does not exist), the
// recording the operator plays, its sound switched on, plays to its end and the day's next
// recording follows, as on a machine with sound.
TEST_F(OperatorEndToEnd, WithoutASoundDeviceTheNextRecordingFollows) {
    if (testsupport::SoundStartedInProcess())
        GTEST_SKIP() << "sound was started by an earlier test of this process";
    setenv("SDL_AUDIODRIVER", "korvane-no-such-driver", 1);
    // ".mdv" recordings of 4 s with their sound, two a day, one channel.
    const std::string folder = m_home.file("short");
    std::string error;
    ASSERT_TRUE(
        programtest::MakeTree({"--format", "larch", "--days", "2", "--recordings", "2", "--alarms",
                               "0", "--channels", "1", "--length", "4", "--out", folder},
                              &error))
        << error;
    const int code = Run(
        [&](CTressloDlg* dialog) {
            if (!ShowSecondDay(dialog, folder))
                return false;
            CDlgVideo* video = dialog->GetVideoView();
            Trace(QStringLiteral("test: double-click the first cell"));
            QTest::mouseDClick(dialog->GetPreview()->Cell(0), Qt::LeftButton);
            const bool first = QTest::qWaitFor(
                [&] { return video->IsPlayerOpen() && video->GetCurrentIndex() == 0; }, kWaitMs);
            EXPECT_TRUE(first) << "the first recording did not play: " << WhyNotPlaying(dialog);
            if (!first) {
                programtest::SaveTestShotOfScreen(QStringLiteral("operator_no_sound_not_playing"));
                return false;
            }
            EXPECT_FALSE(video->GetPlayer().IsSoundOff()) << "the sound is not switched on";
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return shownchannels::WindowsShowTheirChannels(video); }, kWaitMs));
            // The screen is kept once the program has painted its new layout around the picture.
            QTest::qWait(600);
            programtest::SaveTestShotOfScreen(QStringLiteral("operator_no_sound_first_recording"));
            // Both recordings are of channel 0: the window shows the next one's picture, not
            // the first one's last, once a second of it has played.
            const bool next = QTest::qWaitFor(
                [&] {
                    return video->IsPlayerOpen() && video->GetCurrentIndex() == 1 &&
                           video->GetPlayer().GetPlayTime() >= 1000 &&
                           shownchannels::WindowsShowTheirChannels(video);
                },
                kWaitMs);
            EXPECT_TRUE(next) << "the next recording did not follow the first one's end";
            programtest::SaveTestShotOfScreen(QStringLiteral("operator_no_sound_next_recording"));
            return next;
        },
        folder);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(g_driven);
}

// ---- mirroring through the channel window's menu ------------------------------------------

// Right-clicks the picture of channel window `window` and chooses the menu item `text` with a
// click on it; false when the menu did not open or had no such item.
bool ChooseFromWindowMenu(CDlgVideo* video, int window, const QString& text) {
    bool chosen = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        answer.stop();
        for (QAction* action : menu->actions()) {
            if (action->text() == text && action->isEnabled()) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                chosen = true;
                return;
            }
        }
        menu->close();
    });
    answer.start(50);
    CWndVideo* channel = video->GetChannelWnd(window);
    QWidget* picture = channel->GetPictureWindow();
    Click(picture, Qt::RightButton);
    QTest::qWait(100);
    answer.stop();
    return chosen;
}

// True once every open channel window shows its own channel's picture, each turned left to
// right exactly when `mirrored` says so for it.
bool WindowsShow(CDlgVideo* video, const std::vector<bool>& mirrored) {
    FileGroupCopy shown{};
    if (!video->GetShownGroup(&shown))
        return false;
    for (int i = 0; i < video->GetOpenChannelCount(); ++i) {
        int tag = -1;
        const bool turned = i < int(mirrored.size()) && mirrored[size_t(i)];
        if (shownchannels::ReadFrame(video, i, &tag, turned) < 0 ||
            tag != (shown.group.channels[i] & 15))
            return false;
    }
    return true;
}

TEST_F(OperatorEndToEnd, ChannelMenuMirrorsOneChannelThenAll) {
    const int code = Run([this](CTressloDlg* dialog) {
        if (!ShowSecondDay(dialog, m_demo))
            return false;
        Trace(QStringLiteral("test: double-click the first cell"));
        QTest::mouseDClick(dialog->GetPreview()->Cell(0), Qt::LeftButton);
        CDlgVideo* video = dialog->GetVideoView();
        const bool playing = QTest::qWaitFor(
            [&] {
                return video->IsPlayerOpen() && video->GetOpenChannelCount() == 4 &&
                       shownchannels::WindowsShowTheirChannels(video);
            },
            kWaitMs);
        EXPECT_TRUE(playing) << "the recording did not play in four windows: "
                             << WhyNotPlaying(dialog);
        if (!playing) {
            programtest::SaveTestShotOfScreen(QStringLiteral("operator_mirror_not_playing"));
            return false;
        }

        EXPECT_TRUE(ChooseFromWindowMenu(video, 1, Text(10643)));
        const bool one = QTest::qWaitFor(
            [&] {
                return WindowsShow(video, {false, true, false, false});
            },
            kWaitMs);
        EXPECT_TRUE(one) << "window 2 does not show its picture mirrored, or another does";
        EXPECT_TRUE(video->IsMirrored(1));
        Shot(dialog, QStringLiteral("mirror_one"));

        EXPECT_TRUE(ChooseFromWindowMenu(video, 3, Text(10644)));
        const bool all = QTest::qWaitFor(
            [&] {
                return WindowsShow(video, {true, true, true, true});
            },
            kWaitMs);
        EXPECT_TRUE(all) << "not every window shows its picture mirrored";
        EXPECT_TRUE(video->IsAllMirrored());
        Shot(dialog, QStringLiteral("mirror_all"));

        // Chosen again, the item turns every picture back.
        EXPECT_TRUE(ChooseFromWindowMenu(video, 0, Text(10644)));
        const bool back = QTest::qWaitFor(
            [&] {
                return WindowsShow(video, {false, false, false, false});
            },
            kWaitMs);
        EXPECT_TRUE(back) << "the pictures were not turned back";
        return one && all && back;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(g_driven);
    ExpectOnlyManifestPictures();
}

// ---- the preview page follows a filter query without result ---------------------------------

QLabel* PanelLabel(CDlgPreview* preview, const char* name) {
    return preview->findChild<QLabel*>(QString::fromLatin1(name));
}

TEST_F(OperatorEndToEnd, QueryWithoutResultEmptiesThePreviewPage) {
    const int code = Run([this](CTressloDlg* dialog) {
        if (!ShowSecondDay(dialog, m_demo))
            return false;
        CDlgPreview* preview = dialog->GetPreview();
        QLabel* records = PanelLabel(preview, "static1179");
        if (!records)
            return false;
        const int found = int(dialog->Search().PlayList().size());
        EXPECT_EQ(records->text(), QString::number(found));
        // A two-hour period in which no recording of the day starts.
        std::set<int> hours;
        for (const FileGroupCopy& g : dialog->Search().PlayList())
            hours.insert(g.group.start.wHour);
        int period = -1;
        for (int k = 0; k < 12 && period < 0; ++k)
            if (!hours.count(2 * k) && !hours.count(2 * k + 1))
                period = k;
        EXPECT_GE(period, 0);
        if (period < 0)
            return false;

        // All hours off, the empty period on, then the query button.
        CDlgFileType* filters = dialog->GetFilePanel()->GetFileType();
        const std::vector<CButtonSTEX*> hourButtons = filters->GetHourButtons();
        Click(hourButtons.at(0));
        Click(hourButtons.at(size_t(period) + 1));
        CCxTressloButton* query = nullptr;
        for (CCxTressloButton* button : filters->findChildren<CCxTressloButton*>())
            if (button->GetDlgCtrlID() == CDlgFileType::IDC_QUERY)
                query = button;
        Click(query);
        const bool emptied = QTest::qWaitFor(
            [&] { return Settled(dialog) && dialog->Search().PlayList().empty(); }, kWaitMs);
        EXPECT_TRUE(emptied) << "the query left recordings of other hours listed";
        QTest::qWait(200);
        EXPECT_EQ(records->text(), QStringLiteral("0"));
        EXPECT_EQ(preview->GetPageCount(), 1);
        EXPECT_EQ(preview->GetPageFieldText(), QStringLiteral("1"));
        for (int slot = 0; slot < 8; ++slot) {
            EXPECT_EQ(preview->Cell(slot)->GetIndex(), -1) << "cell " << slot;
            EXPECT_TRUE(preview->Cell(slot)->KindText().isEmpty()) << "cell " << slot;
        }
        // The last page holds nothing either.
        preview->Command(1163);
        EXPECT_EQ(preview->Cell(0)->GetIndex(), -1);
        Shot(dialog, QStringLiteral("query_without_result"));
        return emptied;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(g_driven);
    ExpectOnlyManifestPictures();
}

// ---- the program in Chinese ------------------------------------------------------------------

// True when the font draws the two characters as two different pictures: a font without them
// draws the same empty box for both.
bool DrawsDistinctGlyphs(const QFont& font, QChar a, QChar b) {
    auto draw = [&font](QChar c) {
        QImage image(40, 40, QImage::Format_Grayscale8);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, QString(c));
        return image;
    };
    const QImage first = draw(a);
    const QImage second = draw(b);
    return first != second && first != draw(QChar(u' '));
}

TEST_F(OperatorEndToEnd, ChosenChineseShowsTheMainWindowInChinese) {
    // The language the operator chose before: the second of the seeded list.
    const QString settings = CSetting::Instance()->GetSettingsFilePath();
    ASSERT_TRUE(
        QFile::copy(QString::fromStdString(testsupport::BinDir() + "Player.ini"), settings));
    QFile::setPermissions(settings, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(IniFile::WriteString(settings.toStdString(), "LANGUAGE", "LANG", "2"));

    const int code = Run([this](CTressloDlg* dialog) {
        if (!ShowSecondDay(dialog, m_demo))
            return false;
        EXPECT_TRUE(CLanguage::Instance()->GetFile().endsWith(QStringLiteral("/chinese")));
        CCxTressloButton* fileTab = dialog->GetTopBar()->Button(CDlgTop::IDC_BTN_FILE);
        EXPECT_EQ(fileTab->accessibleName(), QStringLiteral("文件"));
        QLabel* records = PanelLabel(dialog->GetPreview(), "static1178");
        EXPECT_NE(records, nullptr);
        if (records) {
            EXPECT_EQ(records->text(), QStringLiteral("录像"));
            EXPECT_TRUE(DrawsDistinctGlyphs(records->font(), u'录', u'像'));
        }
        EXPECT_TRUE(DrawsDistinctGlyphs(fileTab->font(), u'文', u'件'));
        Shot(dialog, QStringLiteral("chinese_main_window"));
        return true;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(g_driven);
    ExpectOnlyManifestPictures();
}

// The operator who chose Chinese opens the system settings: every list of the dialog, the map
// types too, shows its entries in Chinese, none blank.
TEST_F(OperatorEndToEnd, ChineseSettingsListEveryEntryInChinese) {
    const QString settings = CSetting::Instance()->GetSettingsFilePath();
    ASSERT_TRUE(
        QFile::copy(QString::fromStdString(testsupport::BinDir() + "Player.ini"), settings));
    QFile::setPermissions(settings, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(IniFile::WriteString(settings.toStdString(), "LANGUAGE", "LANG", "2"));
    IniFile mapTypes(testsupport::BinDir() + "MapType.ini");

    const int code = Run([&mapTypes](CTressloDlg* dialog) {
        if (!QTest::qWaitForWindowExposed(dialog, kWaitMs))
            return false;
        EXPECT_TRUE(CLanguage::Instance()->GetFile().endsWith(QStringLiteral("/chinese")));
        QStringList shown;
        QStringList blank;
        programtest::WhenShown<CConfigDlg> open([&](CConfigDlg* config) {
            for (QComboBox* combo : config->findChildren<QComboBox*>()) {
                for (int i = 0; i < combo->count(); ++i) {
                    if (combo->itemText(i).trimmed().isEmpty())
                        blank << combo->objectName();
                }
            }
            auto* types = qobject_cast<QComboBox*>(config->Control(CConfigDlg::IDC_COMBO_MAPTYPE));
            if (types) {
                for (int i = 0; i < types->count(); ++i)
                    shown << types->itemText(i);
            }
            Shot(config, QStringLiteral("chinese_settings"));
            Click(config->Control(CConfigDlg::IDCANCEL));
        });
        programtest::MenuChoice choice(QString(), CDlgTop::ID_MENU_CONFIG);
        Click(dialog->GetTopBar()->Button(CDlgTop::IDC_BTN_CONFIG));
        EXPECT_TRUE(choice.Wait(kWaitMs)) << "the system menu did not open";
        EXPECT_TRUE(open.Wait(kWaitMs)) << "the settings did not open";
        EXPECT_TRUE(blank.isEmpty()) << "blank entries in " << blank.join(' ').toStdString();
        // The map types as the map-type file names them in Chinese (its second language).
        const int count = mapTypes.GetInt("CONFIG", "COUNT", 0);
        EXPECT_EQ(shown.size(), count);
        for (int n = 0; n < std::min<int>(count, shown.size()); ++n) {
            EXPECT_EQ(shown.at(n).toStdString(),
                      mapTypes.GetString("MAP_" + std::to_string(n), "Caption_1", "?"));
        }
        EXPECT_EQ(shown.value(0), QStringLiteral("地图"));
        return true;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(g_driven);
}

}  // namespace

// The program makes its own application object; this test program has none before.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
