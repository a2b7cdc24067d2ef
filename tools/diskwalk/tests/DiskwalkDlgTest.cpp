// The window's commands on generated disk images: lists, the detail file, the export of
// what is ticked, refusals during an export, and FORMAT's checks and questions.
#include <sys/stat.h>

#include <dirent.h>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <set>

#include "AsfProbe.h"
#include "DialogFixture.h"
#include "OutputFiles.h"

namespace {

// Returns the entries of a folder whose names start with the prefix, leaving out "." and "..". An
// empty prefix matches every name. A folder that cannot be opened gives an empty list, which the
// tests use to check that nothing was created. The result is sorted, so it can be compared with an
// expected vector whatever order readdir gives.
std::vector<std::string> FilesIn(const std::string& folder, const std::string& prefix = "") {
    std::vector<std::string> out;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            // rfind(prefix, 0) may only match at position 0, so this is a starts-with test.
            if (name != "." && name != ".." && name.rfind(prefix, 0) == 0)
                out.push_back(name);
        }
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

using Strings = std::vector<std::string>;

// Search by time builds a root item with one unticked child per day, in the order the days are
// expected. The position role counts from 1.
TEST_F(DialogTest, SearchByTimeListsTheDaysAsWritten) {
    m_dlg->OnSearchByTime();
    ASSERT_NE(nullptr, Root());
    EXPECT_EQ("Partition", Root()->text(0).toStdString());
    EXPECT_FALSE(Root()->data(0, Qt::CheckStateRole).isValid());  // no check box
    EXPECT_TRUE(Root()->isExpanded());
    EXPECT_EQ(Strings({"2024-05-02", "2024-05-03", "2040-01-15"}), Texts(Root()));
    for (int i = 0; i < Root()->childCount(); ++i) {
        EXPECT_EQ(Qt::Unchecked, Root()->child(i)->checkState(0));
        // The first day carries position 1 and the third carries 3.
        EXPECT_EQ(i + 1, Root()->child(i)->data(0, CDiskwalkDlg::kPositionRole).toInt());
    }
    // The expected text spans two lines, so the part-count message must come directly before the
    // days message.
    EXPECT_TRUE(HasLine("Get Media Part Count = 1\nGet 3 Days Record\n"));
    EXPECT_TRUE(m_dlg->findChild<QPushButton*>("1003")->isEnabled());
    // A time search fills only the tree; the list widget stays empty.
    EXPECT_EQ(0, m_dlg->List()->count());
}

// A unit gets no check box of its own. Double-clicking it adds its recordings as children, in
// record order rather than name order: 000300 comes before 000000.
TEST_F(DialogTest, AUnitListsItsOwnRecordings) {
    m_dlg->OnSearchInOrder();
    EXPECT_EQ(Strings({"block10000 (2024-05-02 08:00:00)", "block10001 (2024-05-03 10:00:00)",
                       "block10002 (2040-01-15 12:00:00)"}),
              Texts(Root()));
    QTreeWidgetItem* unit = Child("block10000");
    ASSERT_NE(nullptr, unit);
    EXPECT_FALSE(unit->data(0, Qt::CheckStateRole).isValid());
    // The recording texts below are checked only at their start, because find() == 0 means the
    // text begins with the expected part.
    m_dlg->OnTreeDoubleClick(unit);
    Strings texts = Texts(unit);
    ASSERT_EQ(3u, texts.size());
    EXPECT_EQ(0u, texts[0].find("T081542000300.asf    08:15:42~08:15:44    (00000601 "));
    EXPECT_EQ(0u, texts[1].find("T081542000000.asf    08:15:42~08:15:44"));
    EXPECT_EQ(0u, texts[2].find("T081542001200.asf    08:15:42~08:15:44    (00001803 "));
    EXPECT_TRUE(
        HasLine("Start to Search: block10000 (2024-05-02 08:00:00)\nGet 3 Records\n"
                "Getting Info of Record...\n"));
    // The unit shows its recordings now: a second double click does nothing.
    std::string before = Lines();
    m_dlg->OnTreeDoubleClick(unit);
    EXPECT_EQ(before, Lines());
    // A recording is neither a day nor a unit.
    m_dlg->OnTreeDoubleClick(unit->child(0));
    // A double click on a recording only logs "Start to Search:" with its text; it adds no
    // children and no other lines.
    EXPECT_EQ(before + "Start to Search: " + texts[0] + "\n", Lines());
    EXPECT_EQ(0, unit->child(0)->childCount());
}

// The day lies past 2038, so its recording must still list once the day is opened.
TEST_F(DialogTest, ADayAfter2038ListsItsRecording) {
    m_dlg->OnSearchByTime();
    QTreeWidgetItem* day = Child("2040-01-15");
    ASSERT_NE(nullptr, day);
    m_dlg->OnTreeDoubleClick(day);
    Strings texts = Texts(day);
    ASSERT_EQ(1u, texts.size());
    // The two numbers are matched as written, with a space on each side so they stand as whole
    // fields of the text.
    EXPECT_NE(std::string::npos, texts[0].find(" 2210241600 2210241602 "));
}

// Each OnDetail call writes its own diskdetail- file, and both files must exist, so the second
// call did not reuse the first name. Each call also logs the file it wrote and shows one box.
TEST_F(DialogTest, DetailWritesANewFileEachTime) {
    m_dlg->OnDetail();
    m_dlg->OnDetail();
    Strings files = FilesIn(".", "diskdetail-");
    ASSERT_EQ(2u, files.size());
    for (const std::string& f : files) {
        std::string text = testsupport::ReadFileText(f);
        EXPECT_NE(std::string::npos, text.find("Disk: " + m_image + "\n")) << f;
        EXPECT_NE(std::string::npos, text.find("block10002  2040-01-15 12:00:00  1 recordings"));
        EXPECT_TRUE(HasLine("Disk Detail File: ./" + f + "\n"));
    }
    // One box per call; the first box starts with the finish message, followed by the file's path.
    ASSERT_EQ(2u, m_boxes.size());
    EXPECT_EQ(0u, m_boxes[0].text.find("Export Disk Detail Finish\n./diskdetail-"));
    EXPECT_TRUE(HasLine("Get Media Part Count = 1\nExport Disk Detail Finish\n"));
}

// Search by time, search in order and detail each stop with exactly one box. This holds both when
// the image has no media part and when no image is named. No tree and no detail file are left
// behind.
TEST_F(DialogTest, CommandsWithoutAMediaPartEndAtOnce) {
    std::string partless = m_dir.file("partless.img");
    testsupport::WriteFileBytes(partless, mkdisk::WriteDisk(mkdisk::PartlessPlan()).bytes);
    // The same checks run for both images. The boxes are cleared on each pass, so the count of
    // three is per image.
    for (const std::string& image : {partless, std::string()}) {
        m_dlg->SetImage(image);
        m_boxes.clear();
        m_dlg->OnSearchByTime();
        m_dlg->OnSearchInOrder();
        m_dlg->OnDetail();
        // Three commands give three boxes: none of them may stay silent or show two.
        ASSERT_EQ(3u, m_boxes.size()) << image;
        for (const CMsgBox::Request& r : m_boxes)
            EXPECT_EQ(image.empty() ? "The disk image cannot be opened\nno disk image is named"
                                    : "No Media Part",
                      r.text);
        EXPECT_EQ(nullptr, Root());
        EXPECT_TRUE(FilesIn(".", "diskdetail-").empty());
    }
}

// Ticking a day that was never opened still exports every recording of that day.
TEST_F(DialogTest, ATickedDayThatWasNeverListedIsExported) {
    m_dlg->OnSearchByTime();
    Child("2024-05-02")->setCheckState(0, Qt::Checked);
    m_dlg->OnExport();
    // OnExport returns while the export is still running, so IsExporting is checked before
    // WaitExport waits for the end.
    ASSERT_TRUE(m_dlg->IsExporting());
    ASSERT_TRUE(WaitExport()) << Lines();
    EXPECT_EQ(Strings({"T081542000000.asf", "T081542000300.asf", "T081542001200.asf"}),
              FilesIn("Bus 12/2024-05-02"));
    EXPECT_EQ(Strings({"2024-05-02"}), FilesIn("Bus 12"));
    EXPECT_TRUE(HasLine("Export Node: 1, T081542000300.asf"));
    EXPECT_TRUE(HasLine("ALL FINISHED\n"));
    EXPECT_TRUE(m_dlg->Progress()->isHidden());
    // The log: its lines carry the local time in front.
    Strings logs = FilesIn(".", "logfile-");
    ASSERT_EQ(1u, logs.size());
    std::string log = testsupport::ReadFileText(logs[0]);
    EXPECT_EQ(0u, log.find("[")) << log;
    // The log starts with "[" and "] Start Export\n" begins at offset 16, so the bracketed local
    // time fills characters 1 to 15.
    EXPECT_EQ("] Start Export\n", log.substr(16, 15));
    EXPECT_NE(std::string::npos, log.find("] ExportOneFile[2]: T081542000000.asf"));
    EXPECT_NE(std::string::npos, log.find("] End Export\n"));
    // The exported file must parse as ASF and hold three streams.
    asfprobe::Report r = asfprobe::Probe("Bus 12/2024-05-02/T081542001200.asf");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(3u, r.streams.size());
}

// Recordings listed under a ticked day come up ticked. Unticking one leaves the day partially
// checked, and the export then takes only the children that are still ticked.
TEST_F(DialogTest, TicksMeanWhatTheyShow) {
    m_dlg->OnSearchByTime();
    QTreeWidgetItem* day = Child("2024-05-02");
    day->setCheckState(0, Qt::Checked);
    m_dlg->OnTreeDoubleClick(day);  // listed under a ticked day: ticked
    ASSERT_EQ(3, day->childCount());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Qt::Checked, day->child(i)->checkState(0));
    day->child(1)->setCheckState(0, Qt::Unchecked);  // channel 0
    EXPECT_EQ(Qt::PartiallyChecked, day->checkState(0));
    m_dlg->OnExport();
    ASSERT_TRUE(WaitExport()) << Lines();
    // Child 1, T081542000000.asf, was unticked and must not be exported.
    EXPECT_EQ(Strings({"T081542000300.asf", "T081542001200.asf"}), FilesIn("Bus 12/2024-05-02"));
}

// One ticked recording under a unit is exported alone, into the folder of its own day.
TEST_F(DialogTest, AUnitsTickedRecordingIsExportedByItsOwnRecord) {
    m_dlg->OnSearchInOrder();
    QTreeWidgetItem* unit = Child("block10000");
    m_dlg->OnTreeDoubleClick(unit);
    unit->child(2)->setCheckState(0, Qt::Checked);  // channel 12
    m_dlg->OnExport();
    ASSERT_TRUE(WaitExport()) << Lines();
    EXPECT_EQ(Strings({"T081542001200.asf"}), FilesIn("Bus 12/2024-05-02"));
    // The info box names the written file by its path, followed by ": ".
    EXPECT_TRUE(HasLine("./Bus 12/2024-05-02/T081542001200.asf: "));
}

// Export with no tick does not start and reports "Nothing is ticked". This is checked after both
// kinds of search, and no Bus folder may appear.
TEST_F(DialogTest, NothingTickedSaysSo) {
    m_dlg->OnSearchInOrder();
    m_dlg->OnExport();
    EXPECT_FALSE(m_dlg->IsExporting());
    EXPECT_TRUE(HasLine("Nothing is ticked"));
    m_dlg->OnSearchByTime();
    m_dlg->OnExport();
    EXPECT_FALSE(m_dlg->IsExporting());
    EXPECT_TRUE(FilesIn(".", "Bus").empty());
}

// An image whose recorder name tries to climb out of the working folder is exported under a
// flattened folder name. Nothing is written into the parent folder.
TEST_F(DialogTest, ANameClimbingOutStaysInTheWorkingFolder) {
    std::string error;
    // Only the image with this name is written. If none matches, climb.img is never created and
    // the steps below fail.
    for (const mkdisk::HostileImage& h : mkdisk::HostileImages(&error))
        if (h.name == "name climbing out")
            testsupport::WriteFileBytes(m_dir.file("climb.img"), h.bytes);
    m_dlg->SetImage(m_dir.file("climb.img"));
    m_dlg->OnSearchByTime();
    Child("2024-05-02")->setCheckState(0, Qt::Checked);
    m_dlg->OnExport();
    ASSERT_TRUE(WaitExport()) << Lines();
    // The name's separators come out as underscores, so the whole name becomes one folder inside
    // the working folder.
    EXPECT_EQ(Strings({"T081542000300.asf"}), FilesIn(".._.._escape_../2024-05-02"));
    EXPECT_EQ(Strings({"T090000000100.asf"}), FilesIn("Bus 12/2024-05-02"));
    // No entry starting with "escape" may appear one folder up.
    EXPECT_TRUE(FilesIn("..", "escape").empty());
}

// With the log clock fixed to one second, each new log and each repeated export must pick a free
// name instead of replacing a file that already exists.
TEST_F(DialogTest, NothingIsOverwritten) {
    time_t fixed = std::time(nullptr);
    // SetClock fixes the time the log uses for its name; Restart makes the log start over with
    // that clock.
    CDiskLog::Instance().SetClock([fixed] { return fixed; });
    CDiskLog::Instance().Restart();
    // A file with the fixed second's log name is written before any export, so the log must choose
    // another name.
    std::string logName = "logfile-" + LocalStamp(fixed) + ".txt";
    testsupport::WriteFileText(logName, "an earlier log");
    ASSERT_EQ(0, mkdir("Bus 12", 0777));
    ASSERT_EQ(0, mkdir("Bus 12/2024-05-02", 0777));
    testsupport::WriteFileText("Bus 12/2024-05-02/T081542001200.asf", "evidence");
    m_dlg->OnSearchInOrder();
    QTreeWidgetItem* unit = Child("block10000");
    m_dlg->OnTreeDoubleClick(unit);
    unit->child(2)->setCheckState(0, Qt::Checked);
    m_dlg->OnExport();
    ASSERT_TRUE(WaitExport());
    // A second log in the same second, as a second run of the program would open.
    CDiskLog::Instance().Restart();
    m_dlg->OnExport();
    ASSERT_TRUE(WaitExport());
    // Clearing the clock and restarting lets later tests name their logs by real time.
    CDiskLog::Instance().SetClock(nullptr);
    CDiskLog::Instance().Restart();
    EXPECT_EQ("an earlier log", testsupport::ReadFileText(logName));
    std::string stem = "logfile-" + LocalStamp(fixed);
    // stem.txt is the file written before any export, _1 is the first export's log, and _2 is the
    // log opened after the second Restart.
    EXPECT_EQ(Strings({stem + ".txt", stem + "_1.txt", stem + "_2.txt"}), FilesIn(".", "logfile-"));
    EXPECT_EQ("evidence", testsupport::ReadFileText("Bus 12/2024-05-02/T081542001200.asf"));
    // The "evidence" file keeps its text, and each of the two exports adds a numbered copy, _1
    // then _2.
    EXPECT_EQ(Strings({"T081542001200.asf", "T081542001200_1.asf", "T081542001200_2.asf"}),
              FilesIn("Bus 12/2024-05-02"));
}

// Detail, the log and the export each report a file they cannot create, with the system's reason,
// and do not report success.
TEST_F(DialogTest, OutputsThatCannotBeCreatedAreReported) {
    // A working folder that was removed: nothing can be created in it.
    ASSERT_EQ(0, mkdir("gone", 0777));
    ASSERT_EQ(0, chdir("gone"));
    // The folder is removed by its full path while the process still stands in it, so every
    // relative path used afterwards fails.
    ASSERT_EQ(0, rmdir(m_dir.file("gone").c_str()));
    m_dlg->OnDetail();
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ(0u, m_boxes[0].text.find("Disk Detail File cannot be created: ./diskdetail-"));
    EXPECT_TRUE(HasLine(": No such file or directory\n"));
    EXPECT_FALSE(HasLine("Export Disk Detail Finish"));
    m_dlg->OnSearchByTime();
    Child("2040-01-15")->setCheckState(0, Qt::Checked);
    m_dlg->OnExport();
    ASSERT_TRUE(WaitExport());
    // qWait lets queued events run for 50 ms, so messages sent as the export ends are in place
    // before the lines are read.
    QTest::qWait(50);
    EXPECT_TRUE(HasLine("Log file cannot be created: ./logfile-")) << Lines();
    // The reason is the system error text for the missing folder, appended after the path the
    // export tried to create.
    EXPECT_TRUE(HasLine("Export Failed: ./Bus 12: No such file or directory\n")) << Lines();
    EXPECT_TRUE(HasLine("T120000000000.asf: FAILED: ./Bus 12: No such file or directory\n"))
        << Lines();
}

// While an export is held, each command only adds the busy line. None changes the tree, opens a
// box or writes the image, and the held export still finishes.
TEST_F(DialogTest, CommandsAreRefusedWhileAnExportRuns) {
    HoldExport();
    m_dlg->OnSearchByTime();
    Child("2024-05-02")->setCheckState(0, Qt::Checked);
    // The digest taken before the export proves later that no refused command, FORMAT included,
    // wrote to the image.
    uint64_t digest = testsupport::FileDigest(m_image);
    m_dlg->OnExport();
    ASSERT_TRUE(WaitHeld());
    // Pending events run first, so the export's own output is in the lines before "before" is
    // taken for each command.
    QApplication::processEvents();
    int items = Root()->childCount();
    const std::string busy = "EXPORTING,PLS WAITING...\n";
    std::vector<std::pair<std::string, std::function<void()>>> commands = {
        {"search by time", [&] { m_dlg->OnSearchByTime(); }},
        {"search in order", [&] { m_dlg->OnSearchInOrder(); }},
        {"double click", [&] { m_dlg->OnTreeDoubleClick(Child("2024-05-03")); }},
        {"export", [&] { m_dlg->OnExport(); }},
        {"format", [&] { m_dlg->OnFormat(); }},
        {"image", [&] { m_dlg->OnChooseImage(); }},
    };
    // Two OK answers are ready in case FORMAT asks its questions. The empty box list checked later
    // shows that it never asked.
    m_answers = {CMsgBox::kIdOk, CMsgBox::kIdOk};
    for (auto& [name, run] : commands) {
        std::string before = Lines();
        run();
        // Each command must add exactly the busy line and nothing else.
        EXPECT_EQ(before + busy, Lines()) << name;
    }
    EXPECT_EQ(items, Root()->childCount());
    EXPECT_EQ(0, Child("2024-05-03")->childCount());
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(digest, testsupport::FileDigest(m_image));
    // Closing asks first; "No" keeps the window and the export.
    EXPECT_FALSE(m_dlg->close());
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ(CMsgBox::kYesNo, m_boxes[0].buttons);
    EXPECT_EQ(CMsgBox::kIdNo, m_boxes[0].defaultAnswer);
    EXPECT_TRUE(m_dlg->IsExporting());
    EXPECT_FALSE(m_dlg->Progress()->isHidden());
    // The progress maximum is 3, the number of recordings of the ticked day.
    EXPECT_EQ(3, m_dlg->Progress()->maximum());
    ReleaseExport();
    ASSERT_TRUE(WaitExport());
    EXPECT_EQ(3u, FilesIn("Bus 12/2024-05-02").size());
}

// Closing during an export asks first. Answering Yes cancels the export, and the one partly
// written file must still parse, with three streams, at least ten packets and no decode errors.
TEST_F(DialogTest, ClosingDuringAnExportCancelsItAndLeavesAFileThatReads) {
    HoldExport();
    m_dlg->OnSearchByTime();
    Child("2024-05-02")->setCheckState(0, Qt::Checked);
    m_dlg->OnExport();
    ASSERT_TRUE(WaitHeld());
    m_dlg->show();
    // This answerer records the box, releases the held export while the question is still open,
    // and answers Yes.
    CMsgBox::SetAnswerer([this](const CMsgBox::Request& r) {
        m_boxes.push_back(r);
        ReleaseExport();  // the export goes on while the window waits for it
        return int(CMsgBox::kIdYes);
    });
    // close() returns only after the export has stopped, so IsExporting is already false on the
    // next line.
    EXPECT_TRUE(m_dlg->close());
    EXPECT_FALSE(m_dlg->IsExporting());
    Strings files = FilesIn("Bus 12/2024-05-02");
    ASSERT_EQ(1u, files.size());
    asfprobe::Report r = asfprobe::Probe("Bus 12/2024-05-02/" + files[0]);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(3u, r.streams.size());
    EXPECT_GE(r.packets.size(), 10u);
    EXPECT_EQ("", asfprobe::DecodeErrors("Bus 12/2024-05-02/" + files[0]));
}

// FORMAT: which images it changes, and what it asks.
struct FormatCase {
    // The case name, printed by PrintTo and used in the test's name.
    std::string name;
    // Builds the path to format from the fixture's image and folder; some cases first create a
    // special file there.
    std::function<std::string(const std::string& image, const std::string& dir)> target;
    // The answers given to the boxes, in order; a case that stops early lists fewer answers.
    std::deque<int> answers;
    std::string box;  // the last box's text (a part of it)
    // Whether the format must happen: three boxes, and zero days found afterwards.
    bool formatted;
};

// Lets gtest print a case by its name instead of by its bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class FormatTest : public DialogTest, public ::testing::WithParamInterface<FormatCase> {};

// A sibling image with normal bytes proves that FORMAT changes only the target. The box text
// checked is always the last one shown.
TEST_P(FormatTest, FormatsOnlyWhatTheOperatorConfirmedTwice) {
    const FormatCase& c = GetParam();
    std::string sibling = m_dir.file("sibling.img");
    testsupport::WriteFileBytes(sibling, NormalBytes());
    // The target is built before SetImage, so special files and changed modes already exist when
    // the dialog sees the path.
    std::string target = c.target(m_image, m_dir.path());
    m_dlg->SetImage(target);
    struct stat st {};
    // stat follows links, so the link to /dev/zero counts as not regular. Only regular files get a
    // digest to compare.
    bool regular = stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    uint64_t before = regular ? testsupport::FileDigest(target) : 0;
    m_answers = c.answers;
    m_dlg->OnFormat();
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_NE(std::string::npos, m_boxes.back().text.find(c.box)) << m_boxes.back().text;
    EXPECT_EQ(NormalBytes(), testsupport::ReadFileBytes(sibling));
    if (c.formatted) {
        // Two warning questions come first, each defaulting to Cancel and naming the target, then
        // the finish box.
        ASSERT_EQ(3u, m_boxes.size());
        for (int i = 0; i < 2; ++i) {
            EXPECT_NE(std::string::npos, m_boxes[i].text.find(target)) << i;
            EXPECT_EQ("Warning", m_boxes[i].caption);
            EXPECT_EQ(CMsgBox::kOkCancel, m_boxes[i].buttons);
            EXPECT_EQ(CMsgBox::kIdCancel, m_boxes[i].defaultAnswer);
        }
        EXPECT_TRUE(HasLine("Format Media Part\nFormat ret = 0\n"));
        // Once formatted, the image lists zero days.
        m_dlg->OnSearchByTime();
        EXPECT_TRUE(HasLine("Get 0 Days Record\n"));
        EXPECT_EQ(0, Root()->childCount());
    } else {
        EXPECT_FALSE(HasLine("Format ret"));
        for (const CMsgBox::Request& r : m_boxes)
            EXPECT_EQ(std::string::npos, r.text.find("Format Finished"));
        if (regular) {
            EXPECT_EQ(before, testsupport::FileDigest(target));
        }
    }
}

// Formats the fixture's own image.
std::string Same(const std::string& image, const std::string&) {
    return image;
}

// Nine cases: two confirmations format the image. Stopping at either question, a target that is
// not a regular file, not an image, read-only or without a media part each leave it unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatTest,
    ::testing::Values(
        FormatCase{
            "confirmed twice", Same, {CMsgBox::kIdOk, CMsgBox::kIdOk}, "Format Finished", true},
        FormatCase{
            "cancelled at the first question", Same, {CMsgBox::kIdCancel}, "Are you sure", false},
        FormatCase{"cancelled at the second question",
                   Same,
                   {CMsgBox::kIdOk, CMsgBox::kIdCancel},
                   "Formatting erases",
                   false},
        FormatCase{"dev null",
                   [](auto&, auto&) { return std::string("/dev/null"); },
                   {CMsgBox::kIdOk, CMsgBox::kIdOk},
                   "it is not a regular file",
                   false},
        FormatCase{"a link to dev zero",
                   [](auto&, const std::string& dir) {
                       std::string link = dir + "zero.img";
                       EXPECT_EQ(0, symlink("/dev/zero", link.c_str()));
                       return link;
                   },
                   {CMsgBox::kIdOk, CMsgBox::kIdOk},
                   "it is not a regular file",
                   false},
        FormatCase{"a FIFO",
                   [](auto&, const std::string& dir) {
                       std::string fifo = dir + "fifo.img";
                       EXPECT_EQ(0, mkfifo(fifo.c_str(), 0644));
                       return fifo;
                   },
                   {CMsgBox::kIdOk, CMsgBox::kIdOk},
                   "it is not a regular file",
                   false},
        FormatCase{"a file that is not an image",
                   [](auto&, const std::string& dir) {
                       std::string path = dir + "notes.img";
                       // 2048 bytes of 'n' form a regular file that is not a disk image.
                       testsupport::WriteFileText(path, std::string(2048, 'n'));
                       return path;
                   },
                   {CMsgBox::kIdOk, CMsgBox::kIdOk},
                   "it is not a recorder disk image",
                   false},
        FormatCase{"a read-only image",
                   [](const std::string& image, auto&) {
                       // The image is made read-only, so FORMAT must refuse it after both
                       // confirmations.
                       EXPECT_EQ(0, chmod(image.c_str(), 0444));
                       return image;
                   },
                   {CMsgBox::kIdOk, CMsgBox::kIdOk},
                   "it is read-only",
                   false},
        FormatCase{"a disk without media part",
                   [](auto&, const std::string& dir) {
                       std::string path = dir + "partless.img";
                       testsupport::WriteFileBytes(path,
                                                   mkdisk::WriteDisk(mkdisk::PartlessPlan()).bytes);
                       return path;
                   },
                   {CMsgBox::kIdOk, CMsgBox::kIdOk},
                   "No Media Part",
                   false}),
    [](const ::testing::TestParamInfo<FormatCase>& info) {
        // Turns the case's description into a test name gtest accepts.
        return testsupport::CaseName(info.param.name);
    });

}  // namespace

namespace {

// Runs the next test once for each unusable image that mkdisk builds.
class UnusableImageDialogTest : public DialogTest,
                                public ::testing::WithParamInterface<mkdisk::UnusableImage> {};

// Every kind of unusable image gets its own message, naming what is wrong and where, in the
// box and in the information box; nothing is listed.
TEST_P(UnusableImageDialogTest, SaysWhatIsWrong) {
    const mkdisk::UnusableImage& image = GetParam();
    const std::string path = m_dir.file("bad.img");
    // The image is placed in a file of its own, and its path must appear in the logged line.
    ASSERT_TRUE(mkdisk::PlaceImage(image, path));
    m_dlg->SetImage(path);
    m_dlg->OnSearchByTime();
    ASSERT_EQ(1u, m_boxes.size());
    const std::string& text = m_boxes[0].text;
    EXPECT_NE("No Media Part", text);
    EXPECT_TRUE(m_boxes[0].warning);
    EXPECT_NE(std::string::npos, text.find(image.reason)) << text;
    // The logged line carries the case's result number, then "): " and the image path.
    EXPECT_TRUE(HasLine(std::to_string(image.result) + "): " + path)) << Lines();
    EXPECT_EQ(nullptr, Root());
}

// Builds the unusable images and expects their generation to report no error.
std::vector<mkdisk::UnusableImage> Unusable() {
    std::string error;
    std::vector<mkdisk::UnusableImage> images = mkdisk::UnusableImages(&error);
    EXPECT_EQ("", error);
    return images;
}

INSTANTIATE_TEST_SUITE_P(Images, UnusableImageDialogTest, ::testing::ValuesIn(Unusable()),
                         [](const auto& info) { return testsupport::CaseName(info.param.name); });

// The messages differ from each other: the operator can tell the cases apart.
TEST_F(DialogTest, UnusableImagesGetDistinctMessages) {
    std::set<std::string> texts;
    int n = 0;
    // Each image gets its own file, bad0.img, bad1.img and so on.
    for (const mkdisk::UnusableImage& image : Unusable()) {
        const std::string path = m_dir.file("bad" + std::to_string(n++) + ".img");
        ASSERT_TRUE(mkdisk::PlaceImage(image, path));
        m_dlg->SetImage(path);
        m_boxes.clear();
        m_dlg->OnSearchByTime();
        ASSERT_EQ(1u, m_boxes.size());
        std::string text = m_boxes[0].text;
        // The path is replaced by IMAGE, so the messages are compared without the file names that
        // differ between cases.
        texts.insert(text.replace(text.find(path), path.size(), "IMAGE"));
    }
    // One distinct message per image: if two messages matched, the set would be smaller.
    EXPECT_EQ(Unusable().size(), texts.size());
}

// A disk with one bad record entry lists its days and its five good recordings; the bad one
// is left out, and said so in the information box and the log.
TEST_F(DialogTest, ADamagedDiskShowsWhatItStillHolds) {
    // The damaged image replaces the fixture's image before any search.
    std::string error;
    ASSERT_TRUE(testsupport::WriteFileBytes(m_image, mkdisk::DamagedRecordImage(&error)));
    ASSERT_EQ("", error);
    m_dlg->OnSearchByTime();
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Strings({"2024-05-02", "2024-05-03", "2040-01-15"}), Texts(Root())) << Lines();
    EXPECT_TRUE(HasLine("Get 3 Days Record\n"));
    // The skipped record is named by its unit and record index and described by its data size.
    EXPECT_TRUE(HasLine("block10000 record 1 skipped: its data (4294967295 bytes")) << Lines();
    m_dlg->OnTreeDoubleClick(Child("2024-05-02"));
    EXPECT_EQ(2u, Texts(Child("2024-05-02")).size());
    m_dlg->OnSearchInOrder();
    m_dlg->OnTreeDoubleClick(Child("block10000"));
    // Record 1 of block10000 is missing, and the two remaining records keep their full texts.
    EXPECT_EQ(Strings({"T081542000300.asf    08:15:42~08:15:44    (00000601 110 1714637742 "
                       "1714637744 00000000)",
                       "T081542001200.asf    08:15:42~08:15:44    (00001803 110 1714637742 "
                       "1714637744 00010004)"}),
              Texts(Child("block10000")));
    Strings logs = FilesIn(".", "logfile-");
    ASSERT_EQ(1u, logs.size());
    EXPECT_NE(std::string::npos,
              testsupport::ReadFileText(logs[0]).find("block10000 record 1 skipped: "));
}

// A recording whose frame is damaged fails: nothing is kept under its name, its item is
// marked, a box names it with the reason, and the log says it failed instead of finished.
TEST_F(DialogTest, AFailedExportIsListedAsFailed) {
    std::string error;
    std::vector<mkdisk::HostileImage> images = mkdisk::HostileImages(&error);
    // The image is picked by its name among the hostile images.
    auto it = std::find_if(images.begin(), images.end(), [](const mkdisk::HostileImage& h) {
        return h.name == "frame length 4294967295";
    });
    ASSERT_NE(images.end(), it);
    ASSERT_TRUE(testsupport::WriteFileBytes(m_image, it->bytes));
    m_dlg->OnSearchByTime();
    QTreeWidgetItem* day = Child("2024-05-02");
    m_dlg->OnTreeDoubleClick(day);
    day->setCheckState(0, Qt::Checked);
    day->setExpanded(true);
    m_dlg->OnExport();
    ASSERT_TRUE(WaitExport()) << Lines();
    QTreeWidgetItem* failed = day->child(0);
    // The failed item turns dark red with a tooltip naming its path, while the good item keeps no
    // foreground brush.
    EXPECT_EQ(QColor(0xC0, 0, 0), failed->foreground(0).color());
    EXPECT_TRUE(failed->toolTip(0).startsWith("Export failed: ./Bus 12/2024-05-02/"));
    EXPECT_EQ(Qt::NoBrush, day->child(1)->foreground(0).style());
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ("Export Failed", m_boxes[0].caption);
    // The box counts the failures, says nothing was kept, then gives each file with its path and
    // reason.
    EXPECT_EQ(0u, m_boxes[0].text.find("1 of 2 files failed to export; no file was kept for "
                                       "them:\n\nT081542000300.asf: ./Bus 12/2024-05-02/"
                                       "T081542000300.asf: the recording is damaged after"))
        << m_boxes[0].text;
    EXPECT_TRUE(m_boxes[0].warning);
    // Only the good recording is left, since nothing is kept for the failed one.
    EXPECT_EQ(Strings({"T090000000100.asf"}), FilesIn("Bus 12/2024-05-02"));
    std::string log = testsupport::ReadFileText(FilesIn(".", "logfile-").at(0));
    EXPECT_NE(std::string::npos, log.find("ExportOneFile Failed: ./Bus 12/2024-05-02/"
                                          "T081542000300.asf: the recording is damaged"))
        << log;
    // The good recording's own line in the log says it finished.
    EXPECT_NE(std::string::npos, log.find("ExportOneFile Finished\n"));  // the good one
    EXPECT_TRUE(HasLine("T081542000300.asf: FAILED: ")) << Lines();
}

}  // namespace
