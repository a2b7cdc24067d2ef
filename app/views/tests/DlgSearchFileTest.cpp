// The find-file chooser and the folder picker: drives and their date folders, channel names
// from the main dialog, the all item, and what OK checks; a screenshot under Xvfb.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTreeWidget>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AppMessageBox.h"
#include "BrowseFolder.h"
#include "DlgSearchFile.h"
#include "Language.h"
#include "PathManager.h"
#include "QtTestSupport.h"
#include "TestSupport.h"
#include "ViewTestSettings.h"

namespace {

using testsupport::TempDir;

// Looks up a language string by its number, so the expected titles, channel texts and messages
// follow whichever language the loaded test settings choose.
QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

// Each test gets a dialog with three channels and two drives: an empty temporary folder first and
// the card folder last. The card holds two well-formed date folders among decoys: "2024-5-3"
// without zero padding, "notes", "2024-05-0x" and a plain file. The tests expect only the two
// well-formed folders to be offered.
class SearchFileDialog : public testing::Test {
protected:
    void SetUp() override {
        LoadTestSettings(m_home);
        CPathManager::Instance().Load(QString::fromStdString(testsupport::BinDir()));
        // Records every message text and answers OK, so a test can check what the dialog said
        // without a modal box blocking it.
        SetMessageBoxHandler([this](const QString& text, unsigned, QWidget*) {
            m_boxes.push_back(text);
            return static_cast<int>(IDOK);
        });
        // The folders are made out of order, so the sorted list the tests expect shows that the
        // dialog sorts them itself.
        for (const char* name : {"2024-05-02", "2024-05-01", "2024-5-3", "notes", "2024-05-0x"})
            QDir().mkpath(QString::fromStdString(m_card.file(name)));
        // A file whose name looks like a date; its absence from the expected folder list shows
        // that only folders count.
        QFile file(QString::fromStdString(m_card.file("2024-05-04")));  // a file, not a folder
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Made once the settings and the theme are loaded, as the program makes it.
        m_dialog = std::make_unique<CDlgSearchFile>();
        const QString names[3] = {"Front", "Rear", "Cabin"};
        const int numbers[3] = {0, 1, 2};
        m_dialog->SetIONames(names, numbers, 3);
        m_dialog->SetDrives({QString::fromStdString(m_empty.path()), Card()});
        // Takes the place of reading channel names from a folder and records each folder asked.
        // For 2024-05-01 it writes "Door" and then a full 20-character field with no terminator.
        // The expected 20 'x' text shows that a name is read to at most 20 characters.
        m_dialog->SetIoNameSource([this](const QString& folder, char names[][20]) {
            m_asked.push_back(folder);
            if (folder.endsWith("2024-05-01")) {
                std::memcpy(names[0], "Door", 4);
                std::memset(names[1], 'x', 20);  // a whole field without its terminator
            }
        });
    }
    // The dialog is destroyed before the handlers are cleared and the settings released.
    void TearDown() override {
        m_dialog.reset();
        SetMessageBoxHandler({});
        SetBrowseFolderHandler({});
        CSetting::Release();
    }
    // The card's path with its last character dropped; this is the form the drive combo is
    // expected to show.
    QString Card() { return QString::fromStdString(m_card.path()).chopped(1); }
    QStringList Items(QComboBox* combo) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    QStringList Channels() {
        QStringList texts;
        for (int i = 0; i < m_dialog->ChannelList()->topLevelItemCount(); ++i)
            texts << m_dialog->ChannelList()->topLevelItem(i)->text(0);
        return texts;
    }
    // One flag per row, including the all item in the last row.
    std::vector<bool> Ticks() {
        std::vector<bool> ticks;
        for (int i = 0; i < m_dialog->ChannelList()->topLevelItemCount(); ++i)
            ticks.push_back(m_dialog->ChannelList()->topLevelItem(i)->checkState(0) == Qt::Checked);
        return ticks;
    }
    // Sets the check state directly; the tests rely on the dialog reacting to this change as it
    // would to a click.
    void Tick(int row, bool on) {
        m_dialog->ChannelList()->topLevelItem(row)->setCheckState(0,
                                                                  on ? Qt::Checked : Qt::Unchecked);
    }

    TempDir m_home;
    TempDir m_card;
    TempDir m_empty;
    std::unique_ptr<CDlgSearchFile> m_dialog;
    std::vector<QString> m_boxes;
    // Every folder passed to the name source, in order; an empty string means no folder was
    // chosen.
    std::vector<QString> m_asked;
};

// The last drive given (the card) is chosen by default, and its first folder in sorted order
// supplies the channel names. The third name, not written by the source, falls back to "I/O_3".
TEST_F(SearchFileDialog, OffersTheDateFoldersOfTheLastDrive) {
    m_dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
    EXPECT_EQ(m_dialog->windowTitle(), Text(11104));
    EXPECT_EQ(m_dialog->DriveCombo()->currentText(), Card());
    EXPECT_EQ(Items(m_dialog->FolderCombo()), (QStringList{"2024-05-01", "2024-05-02"}));
    EXPECT_EQ(Channels(), (QStringList{"Door", QString(20, 'x'), "I/O_3", Text(10019)}));
    EXPECT_EQ(m_asked.back(), Card() + "/2024-05-01");
    testsupport::SaveTestShot(m_dialog.get(), "search-file");

    // Index 1 is 2024-05-02, which the name source leaves untouched, so all three channels show
    // their fallback names.
    m_dialog->FolderCombo()->setCurrentIndex(1);
    EXPECT_EQ(Channels(), (QStringList{"I/O_1", "I/O_2", "I/O_3", Text(10019)}));
    // A drive without date folders: no folder, no path, the plain names.
    m_dialog->DriveCombo()->setCurrentIndex(0);
    EXPECT_EQ(m_dialog->FolderCombo()->count(), 0);
    // With no folder, the name source is still called, but with an empty path.
    EXPECT_EQ(m_asked.back(), QString());
    EXPECT_EQ(Channels(), (QStringList{"I/O_1", "I/O_2", "I/O_3", Text(10019)}));
}

// Trace: all four ticked; unticking row 1 also unticks the all item; ticking row 1 again leaves
// the all item off; ticking the all item ticks everything; unticking it clears everything. After
// accept, Ticks() holds only the three channels, so {1,0,0}.
TEST_F(SearchFileDialog, TheAllItemFollowsTheChannels) {
    m_dialog->show();
    EXPECT_EQ(Ticks(), (std::vector<bool>{true, true, true, true}));
    Tick(1, false);  // a channel unticked unticks the all item
    EXPECT_EQ(Ticks(), (std::vector<bool>{true, false, true, false}));
    Tick(1, true);  // ticking it again leaves the all item alone
    EXPECT_EQ(Ticks(), (std::vector<bool>{true, true, true, false}));
    Tick(3, true);
    EXPECT_EQ(Ticks(), (std::vector<bool>{true, true, true, true}));
    Tick(3, false);
    EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, false, false}));
    Tick(0, true);
    m_dialog->accept();
    EXPECT_EQ(m_dialog->Ticks(), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(m_dialog->FolderPath(), Card() + "/2024-05-01");
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
}

struct OkCase {
    const char* name;
    const char* drive;  // "card": the card; otherwise typed as it stands
    // Nonzero sets the end picker one second before the start picker.
    int endBeforeStart;
    // Otherwise, the number of the language string expected as the one message box.
    int text;  // 0: accepted
};
// Lets gtest name each case by its name field instead of printing raw bytes.
void PrintTo(const OkCase& c, std::ostream* os) {
    *os << c.name;
}

class SearchFileOk : public SearchFileDialog, public testing::WithParamInterface<OkCase> {};

// The time range lies within one UTC day. A failed check shows exactly one box and leaves the
// dialog open, because accept() returns without closing.
TEST_P(SearchFileOk, ChecksTheDriveAndTheTimes) {
    const OkCase& c = GetParam();
    m_dialog->SetTimeRange(QDateTime(QDate(2024, 5, 2), QTime(0, 0, 1), Qt::UTC),
                           QDateTime(QDate(2024, 5, 2), QTime(23, 59, 59), Qt::UTC));
    m_dialog->show();
    // Trailing doubled separators are added so that the card still counts as an existing drive
    // when typed this way.
    const QString drive =
        std::string(c.drive) == "card" ? Card() + "//" : QString::fromUtf8(c.drive);
    m_dialog->DriveCombo()->setEditText(drive);
    if (c.endBeforeStart)
        m_dialog->EndPicker()->setDateTime(m_dialog->StartPicker()->dateTime().addSecs(-1));
    m_dialog->accept();
    if (c.text == 0) {
        EXPECT_TRUE(m_boxes.empty());
        EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
        return;
    }
    EXPECT_EQ(m_boxes, (std::vector<QString>{Text(c.text)}));
    EXPECT_TRUE(m_dialog->isVisible());
}

// A blank drive and a missing path give the same string, 11108; an end before the start gives
// 11092.
INSTANTIATE_TEST_SUITE_P(Cases, SearchFileOk,
                         testing::Values(OkCase{"Card", "card", 0, 0},
                                         OkCase{"EmptyDrive", "   ", 0, 11108},
                                         OkCase{"MissingDrive", "/no/such/drive", 0, 11108},
                                         OkCase{"EndBeforeStart", "card", 1, 11092}),
                         [](const testing::TestParamInfo<OkCase>& info) {
                             return std::string(info.param.name);
                         });

// A count of 40 is clamped to 12 channels plus the all item; the arrays hold 13, so reading 12
// stays in bounds. A negative count leaves only the all item, which starts ticked.
TEST(SearchFileNames, CountsAreClamped) {
    CDlgSearchFile dialog;
    const QString names[13];
    const int numbers[13] = {};
    dialog.SetIONames(names, numbers, 40);
    dialog.SetDrives({});
    dialog.show();
    EXPECT_EQ(dialog.ChannelList()->topLevelItemCount(), 12 + 1);
    CDlgSearchFile none;
    none.SetIONames(names, numbers, -3);
    none.SetDrives({});
    none.show();
    EXPECT_EQ(none.ChannelList()->topLevelItemCount(), 1);
    EXPECT_EQ(none.ChannelList()->topLevelItem(0)->checkState(0), Qt::Checked);
}

// The handler replaces the folder picker and records the folder it was asked to start in. An empty
// start reuses the folder from the previous call. A start that does not exist is passed on as
// empty.
TEST(BrowseFolder, StartsAtTheInitialFolderWhileItExists) {
    TempDir dir;
    std::vector<QString> starts;
    SetBrowseFolderHandler([&](const QString& initial, const QString& title, QWidget*) {
        starts.push_back(initial);
        EXPECT_EQ(title, Text(10101));
        return QStringLiteral("/chosen");
    });
    CBrowseFolder browse;
    EXPECT_EQ(browse.Browse(QString::fromStdString(dir.path()), nullptr), "/chosen");
    EXPECT_EQ(browse.Browse(QString(), nullptr), "/chosen");  // the kept initial folder
    EXPECT_EQ(browse.Browse("/no/such/folder", nullptr), "/chosen");
    EXPECT_EQ(starts, (std::vector<QString>{QString::fromStdString(dir.path()),
                                            QString::fromStdString(dir.path()), QString()}));
    EXPECT_EQ(browse.LastResult(), "/chosen");
    // Cleared by hand, since this test has no fixture TearDown.
    SetBrowseFolderHandler({});
}

}  // namespace
