#pragma once

// The steps the tables of conversion, batch and export share, on the acceptance rig (see
// AcceptanceTable.h): the operator's hand on the export dialogs (drop-down lists, the pickers,
// the channel boxes, Browse, Start), the folders the rows write to, what the desktop is asked
// to open, the slow memory card, and what the converted files hold.

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "AcceptanceTable.h"
#include "DesktopOpener.h"

class CDlgConvert;
class CDlgExportBase;
class CDlgPopupBase;
class QComboBox;
class QDateTimeEdit;
class QTreeWidget;

namespace exportsteps {

// The start tree's recordings are 20 s long at 10 pictures a second.
constexpr int kRecordingSeconds = 20;
constexpr int kFps = 10;
// The slow card's tree: one recording of two channels of 90 s (its files are several data
// blocks long), and how long a data block of it takes to read: a job on it lasts seconds.
constexpr int kCardSeconds = 90;
constexpr int kSlowReadMs = 700;

// A new empty folder of the table for one row's output.
QString NewFolder(const QString& name);
// The AVI files of a folder, by name; every file of it.
QStringList AviFiles(const QString& folder);
QStringList FilesIn(const QString& folder);
// The file part of a path without its extension.
QString BaseName(const QString& path);
// The box texts shown since `from`, in order.
std::vector<std::string> BoxesSince(size_t from);
// The dialog's close button in its title, as the operator closes it.
void CloseByTitle(CDlgPopupBase* dialog);

// What the desktop was asked to open, for the whole table.
readback::DesktopOpener& Opener();

// The slow card's tree, written on first use (empty when it could not be).
const std::string& CardTree();
// The first recording of another tree is held for the row (nothing when the tree could not be
// written); the start tree is listed again at its end, so the next row finds the program as it
// started.
class OnTree {
public:
    explicit OnTree(const std::string& tree);
    ~OnTree();
    OnTree(const OnTree&) = delete;
    OnTree& operator=(const OnTree&) = delete;
};
// The card's recording held for the row.
class OnCard : public OnTree {
public:
    OnCard() : OnTree(CardTree()) {}
};

// The packet-container card: one recording of four channels, each in a main stream of
// kMainWidth x kMainHeight and a 176x144 sub-stream, as long and as fast as the start tree's,
// written on first use (empty when it could not be).
constexpr int kMainWidth = 352;
constexpr int kMainHeight = 288;
const std::string& ContainerTree();
// The container's recording held for the row.
class OnContainer : public OnTree {
public:
    OnContainer() : OnTree(ContainerTree()) {}
};
// The file's pictures are the main stream's size (`columns` of them side by side).
void ExpectMainSize(const QString& path, int columns);
// The sizes a conversion dialog lists for the main and the sub-stream.
extern const QString kMainSize;
extern const QString kSubSize;
// The dialog's channel list shows `size` in one of its rows.
bool ListShows(const QImage& screen, CDlgExportBase* dialog, const QString& size);
// The dialog's list gives the main stream's size, and never the sub-stream's, on the screen
// (kept as `shot`).
void ExpectListsMainSize(CDlgConvert* convert, const QString& shot);
// The control bar shows the span from `start` to `end` for the recording held (the screen
// kept as `shot`).
bool BarShowsSpan(const QString& shot, const QDateTime& start, const QDateTime& end);
// The dialog shows the span from `start` to `end` beside the recording and in its two pickers
// (the screen kept as `shot`).
void ExpectDialogSpan(CDlgExportBase* dialog, const QString& shot, const QDateTime& start,
                      const QDateTime& end);

// The entry `text` of a drop-down list chosen as the operator does: the list opened with a
// click, the arrow keys to the entry and Return.
void ChooseEntry(QComboBox* combo, const QString& text);
// Types the date and time into the picker: a double click on its year selects it, and the
// digits typed fill one part after the other; Tab leaves the field.
void TypeTime(QDateTimeEdit* picker, const QDateTime& when);
// The dialog's Browse button, answered with `folder` in the folder dialog.
void BrowseTo(CDlgExportBase* dialog, const QString& folder, const QString& shot = QString());
// Only the list rows of `keep` stay checked, each changed with a click in its box.
void CheckOnly(QTreeWidget* list, const std::vector<int>& keep);
// The box of all in one ticked or not, with a click when it differs.
void SetAllInOne(CDlgExportBase* dialog, bool allInOne);
// The start button; waits for the run's last box (its end), answered with OK.
void RunToEnd(CDlgExportBase* dialog, const std::function<bool()>& busy);
// The recording held, as the video view shows it: the source every output is held against.
FileGroupCopy HeldRecording();

// The conversion dialog of the recording held, opened with the control bar's button (with no
// clip marked); of the start tree's recording, held paused.
CDlgConvert* OpenConvertOnHeld();
CDlgConvert* OpenConvert();

// The folder holds `count` AVI files, each as long as `seconds`.
void ExpectWholeFiles(const QString& folder, int count, double seconds);
// The pictures of a one-channel file: every one channel `channel`'s, one after the other
// without a gap from frame `first`, `count` of them (any number when -1).
void ExpectChannelPictures(const QString& path, int channel, int first, int count);
// The frame number of each file's first picture, -1 where none can be read.
std::vector<int> FirstFrames(const QStringList& paths);

}  // namespace exportsteps
