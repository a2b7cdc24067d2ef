// The operator's acceptance table of the conversion dialog's audio choice (see
// AcceptanceTable.h for how a table runs). Its rows play a recorder tree whose channels each
// sound a tone of their own (mkrec --channel-tones: channel n at 300 + 200 n Hz), choose an
// entry of the audio box with the mouse or the keys, convert, and read the sound of the AVI
// file the program wrote: the tone it plays names the channel it came from. A last row plays
// the tree and reads what the sound device receives as channel windows are clicked.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "AcceptanceTable.h"
#include "CxTextButton.h"
#include "CxTressloButton.h"
#include "DlgConvert.h"
#include "DlgCtrlBar.h"
#include "DlgFileType.h"
#include "DlgPanelFile.h"
#include "DlgPreview.h"
#include "DlgVideo.h"
#include "RunningProgram.h"
#include "ScreenInput.h"
#include "TestSupport.h"
#include "ToneMeter.h"
#include "TressloDlg.h"
#include "WndPopoTitle.h"
#include "WndVideo.h"
#include "WndView.h"

using namespace acceptance;
using namespace testsupport;

namespace {

// The tone tree: one recording of four channels, each sounding its own tone.
constexpr int kToneChannels = 4;
constexpr int kToneSeconds = 8;

double ToneOf(int channel) {
    return 300.0 + 200.0 * channel;
}

// The tones a file may play: every channel's, and the one tone of a tree without
// --channel-tones.
std::vector<double> Candidates() {
    std::vector<double> tones{440.0};
    for (int channel = 0; channel < kToneChannels; ++channel)
        tones.push_back(ToneOf(channel));
    return tones;
}

// The tone tree, written by mkrec on first use.
const std::string& ToneTree() {
    static const std::string folder = [] {
        const std::string path =
            QDir::cleanPath(QString::fromStdString(g_rig->home + "/tones")).toStdString();
        std::string error;
        const bool made = programtest::MakeTree({"--format",
                                                 "cedar",
                                                 "--channels",
                                                 std::to_string(kToneChannels),
                                                 "--days",
                                                 "1",
                                                 "--first-day",
                                                 "2024-03-05",
                                                 "--recordings",
                                                 "1",
                                                 "--alarms",
                                                 "0",
                                                 "--length",
                                                 std::to_string(kToneSeconds),
                                                 "--fps",
                                                 "10",
                                                 "--size",
                                                 "176x144",
                                                 "--audio",
                                                 "g711a",
                                                 "--channel-tones",
                                                 "--out",
                                                 path},
                                                &error);
        EXPECT_TRUE(made) << error;
        return made ? path : std::string();
    }();
    return folder;
}

// ---- what the written file sounds like --------------------------------------------------------

uint32_t U32At(const QByteArray& bytes, qsizetype at) {
    if (at < 0 || at + 4 > bytes.size())
        return 0;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData() + at);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint16_t U16At(const QByteArray& bytes, qsizetype at) {
    if (at < 0 || at + 2 > bytes.size())
        return 0;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData() + at);
    return uint16_t(b[0] | b[1] << 8);
}

// The sound track of an AVI file: its format and the first channel's 16-bit samples.
struct AviSound {
    int rate = 0;
    int channels = 0;
    int bits = 0;
    std::vector<int16_t> samples;
};

// Walks the chunks of one RIFF list body [from, to): the stream headers say which stream is
// the sound ("auds") and its format, and the sound chunks ("NNwb") carry its PCM.
void ReadChunks(const QByteArray& bytes, qsizetype from, qsizetype to, int* stream, int* sound,
                AviSound* out) {
    qsizetype at = from;
    while (at + 8 <= to) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = U32At(bytes, at + 4);
        const qsizetype body = at + 8;
        if (body + size > to)
            return;  // cut short: what came before stands
        if (id == "LIST") {
            ReadChunks(bytes, body + 4, body + size, stream, sound, out);
        } else if (id == "strh") {
            ++*stream;
            if (bytes.mid(body, 4) == "auds")
                *sound = *stream;
        } else if (id == "strf" && *stream == *sound && size >= 16) {
            out->channels = U16At(bytes, body + 2);
            out->rate = int(U32At(bytes, body + 4));
            out->bits = U16At(bytes, body + 14);
        } else if (*sound >= 0 && id == QString::asprintf("%02dwb", *sound).toLatin1() &&
                   out->bits == 16 && out->channels > 0) {
            const qsizetype step = 2 * qsizetype(out->channels);
            for (qsizetype s = body; s + step <= body + size; s += step)
                out->samples.push_back(int16_t(U16At(bytes, s)));
        }
        at = body + size + (size & 1);
    }
}

AviSound ReadAviSound(const QString& path) {
    AviSound sound;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return sound;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "AVI ")
        return sound;
    int stream = -1;
    int audio = -1;
    ReadChunks(bytes, 12, bytes.size(), &stream, &audio, &sound);
    return sound;
}

// The file plays channel `channel`'s tone, and for about as long as the recording.
void ExpectSoundOf(const QString& path, int channel) {
    const AviSound sound = ReadAviSound(path);
    ASSERT_EQ(sound.bits, 16) << path.toStdString() << " has no 16-bit sound track";
    EXPECT_GE(sound.samples.size(), size_t(sound.rate) * (kToneSeconds - 2)) << path.toStdString();
    double share = 0;
    const double tone = testsupport::StrongestTone(sound.samples, sound.rate, Candidates(), &share);
    EXPECT_EQ(tone, ToneOf(channel)) << path.toStdString() << " sounds " << tone
                                     << " Hz, not channel " << channel + 1 << "'s tone";
    EXPECT_GT(share, 0.9) << path.toStdString() << ": the tone is not clean";
}

QStringList AviFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.avi")}, QDir::Files, QDir::Name);
}

// ---- bringing the program to the tone recording ------------------------------------------------

// The tone recording plays, paused, as the operator holds it before converting it.
void HoldToneRecording() {
    const std::string& tree = ToneTree();
    ASSERT_FALSE(tree.empty());
    HoldFirstOf(tree);
}

// The conversion dialog of the tone recording, opened with the control bar's button, its
// files going to the new folder `name` chosen with Browse.
CDlgConvert* OpenConvert(const QString& name, QString* folder) {
    HoldToneRecording();
    if (::testing::Test::HasFatalFailure())
        return nullptr;
    Click(Bar(CDlgCtrlBar::IDC_BTN_AVI));
    CDlgConvert* convert = nullptr;
    EXPECT_TRUE(Wait([&] { return (convert = ShownWindow<CDlgConvert>()) != nullptr; }));
    if (!convert || !QTest::qWaitForWindowExposed(convert, 10000))
        return nullptr;
    *folder = QDir(QString::fromStdString(g_rig->out)).filePath(name);
    QDir(*folder).removeRecursively();
    QDir().mkpath(*folder);
    FileDialogAnswer answer(*folder);
    Click(convert->Control(CDlgExportBase::IDC_BTN_BROWSE));
    EXPECT_TRUE(answer.Wait(kRowWaitMs)) << "no folder dialog was answered";
    return convert;
}

// The dialog's close button in its title, as the operator closes it.
void CloseByTitle(CDlgConvert* convert) {
    Click(convert->GetTitle()->GetCloseButton());
    EXPECT_TRUE(Wait([&] { return !convert->isVisible(); }, 10000));
}

// Only the channel rows of `keep` stay ticked, and all in one as `allInOne`.
void Choose(CDlgConvert* convert, const std::vector<int>& keep, bool allInOne) {
    QTreeWidget* list = convert->List();
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const bool wanted = std::find(keep.begin(), keep.end(), row) != keep.end();
        if (wanted != (list->topLevelItem(row)->checkState(0) == Qt::Checked))
            ClickCheckBox(list, row);
    }
    if (convert->AllInOneBox()->isChecked() != allInOne)
        Click(convert->AllInOneBox());
}

// The audio box's entry of channel `channel` (from 0) as the operator reads it.
QString EntryOf(int channel) {
    return QStringLiteral("%1 %2").arg(Text(10004)).arg(channel + 1);
}

// The entries the open list of the audio box draws, top to bottom.
QStringList EntriesDrawn(QAbstractItemView* view) {
    QStringList entries;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QModelIndex index = view->model()->index(row, 0);
        if (view->viewport()->rect().intersects(view->visualRect(index)))
            entries << index.data().toString();
    }
    return entries;
}

// The audio box's list opened with a click, as the screen shows it (kept as <shot>.png); the
// entries it draws, or nothing when it did not open.
QAbstractItemView* OpenAudioList(CDlgConvert* convert, const QString& shot, QStringList* drawn) {
    QComboBox* combo = convert->Combo();
    Click(combo);
    QAbstractItemView* view = combo->view();
    if (!Wait([&] { return view->isVisible(); }, 10000)) {
        ADD_FAILURE() << "the audio box's list did not open";
        return nullptr;
    }
    EXPECT_TRUE(WaitForScreen(shot, [&](const QImage& screen) {
        return Painted(screen, view->window()) && Painted(screen, convert->List());
    })) << "the open list was not drawn";
    if (drawn)
        *drawn = EntriesDrawn(view);
    return view;
}

// The entries the audio box's open list draws; the list is closed again with Escape, which
// closes the list alone: the program asks nothing.
QStringList ListDrawn(CDlgConvert* convert, const QString& shot) {
    QStringList drawn;
    QAbstractItemView* view = OpenAudioList(convert, shot, &drawn);
    if (view) {
        const size_t boxes = g_rig->boxes.size();
        ScreenKey(Qt::Key_Escape);
        EXPECT_TRUE(Wait([&] { return !view->isVisible(); }, 10000)) << "the list stayed open";
        QTest::qWait(kQuietMs);
        EXPECT_EQ(g_rig->boxes.size(), boxes)
            << "Escape on the open list asked: " << g_rig->boxes.back().toStdString();
        EXPECT_TRUE(convert->isVisible()) << "Escape on the open list closed the dialog";
    }
    return drawn;
}

// Channel `channel`'s entry chosen in the open list: clicked with the mouse, or reached with
// the arrow keys and taken with Return.
void ChooseEntry(CDlgConvert* convert, QAbstractItemView* view, int channel, bool mouse) {
    QComboBox* combo = convert->Combo();
    const int row = combo->findText(EntryOf(channel));
    ASSERT_GE(row, 0) << "the list has no entry " << EntryOf(channel).toStdString();
    if (mouse) {
        // The pointer goes to the entry and clicks once the entry lights up under it. The list
        // takes no click for a moment after it opened (a double click's time), and a move may
        // come before the list follows the pointer: the operator tries again while it stays
        // open.
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        for (int tries = 0; tries < 20 && view->isVisible(); ++tries) {
            // From the entry's left part to its middle: a move to where the pointer already
            // is (the list may open over it) is no move.
            ScreenMove(view->viewport(), QPoint(at.x() / 2, at.y()));
            ScreenMove(view->viewport(), at);
            if (Wait([&] { return view->currentIndex().row() == row; }, 1000)) {
                ScreenClick(view->viewport(), at);
                Wait([&] { return !view->isVisible(); }, 1000);
            }
        }
    } else {
        for (int i = 0; i < combo->count() && view->currentIndex().row() != row; ++i)
            ScreenKey(view->currentIndex().row() < row ? Qt::Key_Down : Qt::Key_Up);
        ScreenKey(Qt::Key_Return);
    }
    ASSERT_TRUE(Wait([&] { return !view->isVisible(); }, 10000)) << "the list stayed open";
}

// Channel `channel` chosen in the audio box; `shot` names the screenshots of the open list
// and of the box showing the choice.
void ChooseAudio(CDlgConvert* convert, int channel, bool mouse, const QString& shot) {
    QAbstractItemView* view = OpenAudioList(convert, shot + "_open", nullptr);
    ASSERT_NE(view, nullptr);
    ChooseEntry(convert, view, channel, mouse);
    EXPECT_TRUE(WaitForScreen(shot + "_chosen",
                              [&](const QImage& screen) {
                                  return convert->Combo()->currentText() == EntryOf(channel) &&
                                         Painted(screen, convert->Combo());
                              }))
        << "the box does not show " << EntryOf(channel).toStdString();
}

// The start button; waits for the run's end box.
void Convert(CDlgConvert* convert) {
    const size_t boxes = g_rig->boxes.size();
    Click(convert->StartButton());
    ASSERT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes && !convert->IsConverting(); }))
        << "the conversion did not end";
    EXPECT_EQ(g_rig->boxes.at(boxes).toStdString(), Text(11082).toStdString());
}

// The one file the run wrote into `folder`.
QString OnlyFile(const QString& folder) {
    const QStringList files = AviFiles(folder);
    EXPECT_EQ(files.size(), 1) << files.join(' ').toStdString();
    return files.isEmpty() ? QString() : QDir(folder).filePath(files.front());
}

// ---- the rows ---------------------------------------------------------------------------------

void AllInOneRows(std::vector<Row>* rows) {
    for (int channel = 0; channel < kToneChannels; ++channel) {
        // Every other row chooses with the keys.
        const bool mouse = channel % 2 == 1;
        const std::string name = "Audio_AllInOne_Channel" + std::to_string(channel + 1);
        rows->push_back({name,
                         "all four channels in one file, channel " + std::to_string(channel + 1) +
                             " chosen in the audio box with the " + (mouse ? "mouse" : "keys") +
                             ": the file sounds that channel's tone",
                         [channel, mouse, name] {
                             QString folder;
                             CDlgConvert* convert =
                                 OpenConvert(QString::fromStdString(name), &folder);
                             ASSERT_NE(convert, nullptr);
                             Choose(convert, {0, 1, 2, 3}, true);
                             ChooseAudio(convert, channel, mouse, QString::fromStdString(name));
                             Convert(convert);
                             ExpectSoundOf(OnlyFile(folder), channel);
                             CloseByTitle(convert);
                         }});
    }
    rows->push_back(
        {"Audio_AllInOne_SomeChannels",
         "channels 2 and 4 alone in one file, channel 4 chosen: the file sounds channel 4's tone",
         [] {
             QString folder;
             CDlgConvert* convert = OpenConvert(QStringLiteral("allinone_some"), &folder);
             ASSERT_NE(convert, nullptr);
             Choose(convert, {1, 3}, true);
             ChooseAudio(convert, 3, true, QStringLiteral("Audio_AllInOne_SomeChannels"));
             Convert(convert);
             ExpectSoundOf(OnlyFile(folder), 3);
             CloseByTitle(convert);
         }});
}

void BoxRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Audio_Box_ListsTickedChannels",
         "the open audio list draws the ticked channels alone: unticking channel 2 takes it out, "
         "ticking it again puts it back in its place",
         [] {
             QString folder;
             CDlgConvert* convert = OpenConvert(QStringLiteral("box_lists"), &folder);
             ASSERT_NE(convert, nullptr);
             Choose(convert, {0, 1, 2, 3}, true);
             const QStringList all{EntryOf(0), EntryOf(1), EntryOf(2), EntryOf(3)};
             EXPECT_EQ(ListDrawn(convert, QStringLiteral("Audio_Box_ListsTickedChannels_all")),
                       all);
             Choose(convert, {0, 2, 3}, true);
             EXPECT_EQ(ListDrawn(convert, QStringLiteral("Audio_Box_ListsTickedChannels_unticked")),
                       (QStringList{EntryOf(0), EntryOf(2), EntryOf(3)}));
             Choose(convert, {0, 1, 2, 3}, true);
             EXPECT_EQ(ListDrawn(convert, QStringLiteral("Audio_Box_ListsTickedChannels_again")),
                       all);
             CloseByTitle(convert);
         }});
    rows->push_back(
        {"Audio_Box_KeepsChoice",
         "channel 3 chosen, then channel 1 unticked: the box keeps channel 3 and the file "
         "sounds its tone",
         [] {
             QString folder;
             CDlgConvert* convert = OpenConvert(QStringLiteral("box_keeps"), &folder);
             ASSERT_NE(convert, nullptr);
             Choose(convert, {0, 1, 2, 3}, true);
             ChooseAudio(convert, 2, false, QStringLiteral("Audio_Box_KeepsChoice"));
             Choose(convert, {1, 2, 3}, true);
             EXPECT_TRUE(WaitForScreen("Audio_Box_KeepsChoice_unticked", [&](const QImage& screen) {
                 return Painted(screen, convert);
             }));
             EXPECT_EQ(convert->Combo()->currentText().toStdString(), EntryOf(2).toStdString());
             Convert(convert);
             ExpectSoundOf(OnlyFile(folder), 2);
             CloseByTitle(convert);
         }});
    rows->push_back(
        {"Audio_Box_UntickChosen",
         "channel 2 chosen, then unticked: the box falls back to the first ticked channel, "
         "whose tone the file sounds",
         [] {
             QString folder;
             CDlgConvert* convert = OpenConvert(QStringLiteral("box_untick_chosen"), &folder);
             ASSERT_NE(convert, nullptr);
             Choose(convert, {1, 2, 3}, true);
             ChooseAudio(convert, 1, true, QStringLiteral("Audio_Box_UntickChosen"));
             Choose(convert, {2, 3}, true);
             EXPECT_TRUE(
                 WaitForScreen("Audio_Box_UntickChosen_unticked",
                               [&](const QImage& screen) { return Painted(screen, convert); }));
             EXPECT_EQ(convert->Combo()->currentText().toStdString(), EntryOf(2).toStdString());
             Convert(convert);
             ExpectSoundOf(OnlyFile(folder), 2);
             CloseByTitle(convert);
         }});
}

void ReopenRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Audio_Box_ReopenedStartsAtChannel1",
         "channel 3 chosen and the dialog closed: opened again on the recording, the box shows "
         "channel 1 and the file sounds channel 1's tone",
         [] {
             QString folder;
             CDlgConvert* convert = OpenConvert(QStringLiteral("box_reopened"), &folder);
             ASSERT_NE(convert, nullptr);
             Choose(convert, {0, 1, 2, 3}, true);
             ChooseAudio(convert, 2, false, QStringLiteral("Audio_Box_ReopenedStartsAtChannel1"));
             CloseByTitle(convert);
             convert = OpenConvert(QStringLiteral("box_reopened"), &folder);
             ASSERT_NE(convert, nullptr);
             Choose(convert, {0, 1, 2, 3}, true);
             EXPECT_TRUE(WaitForScreen(
                 "Audio_Box_ReopenedStartsAtChannel1_again",
                 [&](const QImage& screen) { return Painted(screen, convert->Combo()); }));
             EXPECT_EQ(convert->Combo()->currentText().toStdString(), EntryOf(0).toStdString());
             Convert(convert);
             ExpectSoundOf(OnlyFile(folder), 0);
             CloseByTitle(convert);
         }});
}

void OneByOneRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Audio_OneByOne_OwnSound",
         "channels 1 and 3 one by one, channel 3 chosen in the audio box: each file sounds its "
         "own channel's tone",
         [] {
             QString folder;
             CDlgConvert* convert = OpenConvert(QStringLiteral("onebyone"), &folder);
             ASSERT_NE(convert, nullptr);
             Choose(convert, {0, 2}, false);
             ChooseAudio(convert, 2, true, QStringLiteral("Audio_OneByOne_OwnSound"));
             Convert(convert);
             const QStringList files = AviFiles(folder);
             ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
             for (const QString& file : files) {
                 // Each file names its channel: "..._CH<n>.avi".
                 const int channel =
                     file.section(QStringLiteral("_CH"), -1).section('.', 0, 0).toInt() - 1;
                 EXPECT_TRUE(channel == 0 || channel == 2) << file.toStdString();
                 ExpectSoundOf(QDir(folder).filePath(file), channel);
             }
             CloseByTitle(convert);
         }});
}

// The sound device plays the tone recording as its G.711 track decodes: one channel of 16-bit
// samples, 8000 a second.
constexpr int kPlayedRate = 8000;
// A click leaves a recording this long to play on before it ends, for the tone to follow the
// click within the same play of the recording (at its end play opens it again, and the opening
// sounds the chosen window afresh).
constexpr int kClickBeforeEndMs = 5000;

// The tone the sound device plays now (-1 when it got nothing), and its share of the power of
// all the tones it could play.
double TonePlayed(double* share) {
    const std::vector<int16_t> samples = SoundSince(SoundMark(), 8192);
    return samples.empty() ? -1
                           : testsupport::StrongestTone(samples, kPlayedRate, Candidates(), share);
}

void PlayRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Audio_Play_SoundOfTheChosenWindow",
         "while the tone recording plays, a click on a channel window makes the sound device play "
         "that channel's tone and no other's; a click on another window moves the sound to it",
         [] {
             HoldToneRecording();
             ASSERT_FALSE(::testing::Test::HasFatalFailure());
             Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
             ASSERT_TRUE(Wait([] { return Video()->GetPlayer().IsPaused() == 0; }));
             // Window 1 comes after another one, so a click on it must move the sound.
             for (const int window : {2, 1, 3, 0}) {
                 // The click comes early enough in the recording: otherwise after its next
                 // opening.
                 const auto early = [] {
                     const int at = Video()->GetPlayer().GetPlayTime();
                     return at >= 0 && at < kToneSeconds * 1000 - kClickBeforeEndMs;
                 };
                 if (!early()) {
                     const uint32_t open = Video()->GetOpenSerial();
                     ASSERT_TRUE(Wait([&] { return Video()->GetOpenSerial() != open && early(); }))
                         << "the recording was not played again";
                 }
                 const uint32_t open = Video()->GetOpenSerial();
                 ScreenClick(Video()->GetChannelWnd(window)->GetPictureWindow());
                 double tone = -1;
                 double share = 0;
                 const bool follows = Wait([&] {
                     double heardShare = 0;
                     const double heard = TonePlayed(&heardShare);
                     if (Video()->GetOpenSerial() != open)
                         return true;
                     tone = heard;
                     share = heardShare;
                     return tone == ToneOf(window) && share > 0.9;
                 });
                 EXPECT_TRUE(follows && Video()->GetOpenSerial() == open)
                     << "after a click on window " << window + 1 << " the sound device plays "
                     << tone << " Hz (share " << share
                     << ") until the recording's end, not channel " << window + 1 << "'s "
                     << ToneOf(window) << " Hz";
                 if (Video()->GetOpenSerial() != open)
                     continue;
                 // And keeps to it.
                 tone = TonePlayed(&share);
                 EXPECT_EQ(tone, ToneOf(window)) << "window " << window + 1;
                 EXPECT_GT(share, 0.9) << "window " << window + 1;
             }
             // The screen with the last window clicked in its red frame.
             EXPECT_TRUE(WaitForScreen(
                 QStringLiteral("Audio_Play_SoundOfTheChosenWindow"), [](const QImage& screen) {
                     const QImage area = AreaOf(screen, Video()->GetChannelWnd(0));
                     return !area.isNull() && area.pixel(area.width() / 2, 1) == qRgb(255, 0, 50);
                 }));
             Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
             EXPECT_TRUE(Wait([] { return Video()->GetPlayer().IsPaused() != 0; }));
         }});
}

}  // namespace

std::vector<Row> TableRows() {
    std::vector<Row> rows;
    AllInOneRows(&rows);
    BoxRows(&rows);
    ReopenRows(&rows);
    OneByOneRows(&rows);
    PlayRows(&rows);
    return rows;
}
