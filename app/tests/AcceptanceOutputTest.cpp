// The operator's acceptance table of the outputs: what a failed export, copy or conversion says
// and how its box looks, the names of what is written and the permissions it gets, and a
// captured picture against the window it was taken from (see AcceptanceTable.h for how a table
// runs).
//
// A full disk is a small tmpfs filled to its last byte, mounted in the table's own mount
// namespace; where none can be made, the rows that need one report themselves skipped.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>
#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AcceptanceTable.h"
#include "AppMessageBox.h"
#include "CxTextButton.h"
#include "CxTressloButton.h"
#include "DlgConvert.h"
#include "DlgCtrlBar.h"
#include "DlgGetPicture.h"
#include "DlgPrintNotes.h"
#include "DlgVideo.h"
#include "ExportDialogSteps.h"
#include "GPSExport.h"
#include "GpsExportJob.h"
#include "PermissionOverride.h"
#include "PrintWnd.h"
#include "RunningProgram.h"
#include "ScreenInput.h"
#include "Setting.h"
#include "SmallDisk.h"
#include "WndVideo.h"
#include "WndView.h"

using namespace acceptance;
using namespace exportsteps;

namespace {

constexpr char kNoSpace[] = "No space left on device";

// The sign a message box shows, read from its picture on the screen where the box draws it
// (48 x 48 at (50, 70)): amber for a failure, blue for information.
enum class Sign { kNone, kInformation, kWarning };

Sign SignIn(const QImage& box) {
    int amber = 0;
    int blue = 0;
    for (int y = 70; y < 118 && y < box.height(); ++y) {
        for (int x = 50; x < 98 && x < box.width(); ++x) {
            const QColor c = box.pixelColor(x, y);
            amber += c.red() > 200 && c.green() > 120 && c.blue() < 100;
            blue += c.blue() > c.red() + 60 && c.blue() > 120;
        }
    }
    if (amber > 300 && amber > blue)
        return Sign::kWarning;
    if (blue > 300)
        return Sign::kInformation;
    return Sign::kNone;
}

const char* SignName(Sign sign) {
    return sign == Sign::kWarning ? "warning" : sign == Sign::kInformation ? "information" : "none";
}

// A file system that takes not one more byte (or only `room` bytes more, or none at all when
// read-only), at a folder of the table's home; unmounted when the object goes.
class FullDisk {
public:
    explicit FullDisk(testsupport::SmallDisk::Options options = {})
        : m_root(g_rig->home + "/full" + std::to_string(++s_count)) {
        if (g_rig->ownMounts)
            m_disk = std::make_unique<testsupport::SmallDisk>(m_root, options);
    }

    bool Full() const { return m_disk && m_disk->Ready(); }
    QString Folder() const {
        return QDir::cleanPath(QString::fromStdString(m_root) + QStringLiteral("/target")) +
               QLatin1Char('/');
    }
    QStringList Files() const {
        return QDir(Folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private:
    static inline int s_count = 0;
    std::string m_root;
    std::unique_ptr<testsupport::SmallDisk> m_disk;
};

// The box the program showed after `before` boxes: its text and its sign as it was shown.
struct Shown {
    QString text;
    Sign sign = Sign::kNone;
};
Shown BoxAfter(size_t before) {
    Shown shown;
    if (g_rig->boxes.size() > before) {
        shown.text = g_rig->boxes[before];
        shown.sign = SignIn(g_rig->boxAreas.at(before));
    }
    return shown;
}

mode_t ModeOf(const QString& path) {
    struct stat st {};
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// The umask of the operator's session while it lives.
class Umask {
public:
    explicit Umask(mode_t mask) : m_before(umask(mask)) {}
    ~Umask() { umask(m_before); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t m_before;
};

CGPSExport* OpenGpsExport() {
    EnsurePlaying();
    Click(Bar(CDlgCtrlBar::IDC_BTN_GPS));
    CGPSExport* exporter = nullptr;
    Wait([&] { return (exporter = ShownWindow<CGPSExport>()) != nullptr; });
    if (exporter) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(exporter, 10000));
    }
    return exporter;
}

void FailureRows(std::vector<Row>* rows) {
    rows->push_back(
        {"GpsExport_FullDisk",
         "the export says it failed, with the file and why, under the warning sign; the bar "
         "does not claim 100 % and no output file is named",
         [] {
             FullDisk disk;
             if (!disk.Full())
                 GTEST_SKIP() << "no full file system can be mounted here";
             CGPSExport* exporter = OpenGpsExport();
             ASSERT_NE(exporter, nullptr);
             const QString before = CSetting::Instance()->GetGpsDataPath(false);
             BrowseTo(exporter, disk.Folder());
             const size_t boxes = g_rig->boxes.size();
             Click(exporter->StartButton());
             EXPECT_TRUE(
                 Wait([&] { return g_rig->boxes.size() > boxes && !exporter->IsExporting(); }));
             const Shown box = BoxAfter(boxes);
             EXPECT_TRUE(box.text.startsWith(Text(CGpsExportJob::kTextWriteFailed)))
                 << box.text.toStdString();
             EXPECT_TRUE(box.text.contains(disk.Folder()) && box.text.contains(kNoSpace))
                 << box.text.toStdString();
             EXPECT_EQ(std::string(SignName(box.sign)), SignName(Sign::kWarning));
             EXPECT_LT(exporter->Progress()->value(), 100);
             const auto* last =
                 static_cast<QLineEdit*>(exporter->Control(CDlgExportBase::IDC_EDIT_LAST));
             EXPECT_EQ(last->text(), QString()) << "it names a file that is not there";
             EXPECT_TRUE(disk.Files().isEmpty()) << disk.Files().join(", ").toStdString();
             EXPECT_TRUE(WaitForScreen("GpsExport_FullDisk_after", [&](const QImage& screen) {
                 return Painted(screen, exporter);
             }));
             // The folder dialog offers folders that exist.
             QDir().mkpath(before);
             BrowseTo(exporter, before);
             Dismiss(exporter);
         }});
    rows->push_back(
        {"ChannelMenu_SaveCopy_FullDisk",
         "the copy says it could not be copied, with the file and why, under the warning sign", [] {
             FullDisk disk;
             if (!disk.Full())
                 GTEST_SKIP() << "no full file system can be mounted here";
             HoldRecording(kAnyRecording);
             const QString target = disk.Folder() + QStringLiteral("copy.bin");
             FileDialogAnswer answer(target);
             const size_t boxes = g_rig->boxes.size();
             EXPECT_TRUE(ChooseInWindow(0, kCmdCopyFirst));
             EXPECT_TRUE(answer.Wait(kRowWaitMs));
             EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }));
             const Shown box = BoxAfter(boxes);
             EXPECT_EQ(box.text.section(QLatin1Char('\n'), 0, 0), Text(20608));
             EXPECT_TRUE(box.text.contains(target + QStringLiteral(": ") + kNoSpace))
                 << box.text.toStdString();
             EXPECT_EQ(std::string(SignName(box.sign)), SignName(Sign::kWarning));
             EXPECT_FALSE(QFileInfo::exists(target));
         }});
}

void OutputRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Convert_NamesAndUmask",
         "each channel's file names its channel, appears whole under that name and follows the "
         "umask (002: rw-rw-r--, not a fixed rw-r--r--); the end is told under the information "
         "sign",
         [] {
             EnsurePlaying();
             Click(Bar(CDlgCtrlBar::IDC_BTN_AVI));
             CDlgConvert* convert = nullptr;
             ASSERT_TRUE(Wait([&] { return (convert = ShownWindow<CDlgConvert>()) != nullptr; }));
             ASSERT_TRUE(WaitForScreen("Convert_NamesAndUmask_dialog", [&](const QImage& screen) {
                 return Painted(screen, convert);
             }));
             // Two channels, the first and the third.
             CheckOnly(convert->List(), {0, 2});
             const QDir output(CSetting::Instance()->GetOutputPath(false));
             const QStringList before = output.entryList(QDir::Files);
             const size_t boxes = g_rig->boxes.size();
             {
                 Umask mask(002);
                 Click(convert->StartButton());
                 EXPECT_TRUE(
                     Wait([&] { return g_rig->boxes.size() > boxes && !convert->IsConverting(); }));
             }
             const Shown box = BoxAfter(boxes);
             EXPECT_EQ(box.text, Text(11082));
             EXPECT_EQ(std::string(SignName(box.sign)), SignName(Sign::kInformation));
             QStringList made = output.entryList(QDir::Files);
             for (const QString& name : before)
                 made.removeAll(name);
             made.sort();
             ASSERT_EQ(made.size(), 2) << made.join(", ").toStdString();
             EXPECT_TRUE(made[0].endsWith(QStringLiteral("_CH1.avi"))) << made[0].toStdString();
             EXPECT_TRUE(made[1].endsWith(QStringLiteral("_CH3.avi"))) << made[1].toStdString();
             for (const QString& name : made) {
                 EXPECT_FALSE(name.contains(QStringLiteral("-partial"))) << name.toStdString();
                 EXPECT_EQ(ModeOf(output.filePath(name)), 0664u) << name.toStdString();
             }
             EXPECT_EQ(convert->LastOutput(), output.filePath(made[1]));
             Dismiss(convert);
         }});
    rows->push_back(
        {"GpsExport_Umask",
         "the GPS export's file follows the umask (027: rw-r-----) and is named after the "
         "recording",
         [] {
             CGPSExport* exporter = OpenGpsExport();
             ASSERT_NE(exporter, nullptr);
             const size_t boxes = g_rig->boxes.size();
             {
                 Umask mask(027);
                 Click(exporter->StartButton());
                 EXPECT_TRUE(
                     Wait([&] { return g_rig->boxes.size() > boxes && !exporter->IsExporting(); }));
             }
             EXPECT_EQ(BoxAfter(boxes).text, Text(11082));
             const QString written = exporter->LastOutput();
             ASSERT_TRUE(QFileInfo::exists(written)) << written.toStdString();
             EXPECT_EQ(ModeOf(written), 0640u) << written.toStdString();
             EXPECT_FALSE(QFileInfo(written).fileName().contains(QStringLiteral(".grec")))
                 << written.toStdString();
             Dismiss(exporter);
         }});
}

// ---- printing the picture sheet to a PDF file through the print dialog ----------------------

// A modal window left open longer than the table allows is closed: the waits inside one end
// before that.
constexpr int kInDialogMs = 20000;

// The sign a box of the print dialog's own shows where its icon lies on the screen.
Sign SignOnScreen(QWidget* icon) {
    const QImage area = AreaOf(ScreenNow(), icon);
    int amber = 0;
    int blue = 0;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const QColor c = area.pixelColor(x, y);
            amber += c.red() > 200 && c.green() > 120 && c.blue() < 100;
            blue += c.blue() > c.red() + 60 && c.blue() > 120;
        }
    }
    const int enough = area.width() * area.height() / 10;
    return amber > enough && amber > blue ? Sign::kWarning
           : blue > enough                ? Sign::kInformation
                                          : Sign::kNone;
}

// What the operator met printing the sheet: whether the print dialog opened, and the boxes the
// print dialog itself showed about the file name (its text and its sign on the screen).
struct PrintRun {
    bool dialogOpened = false;
    std::vector<Shown> dialogBoxes;
};

// The operator prints the paused pictures' sheet with its notes: Print on the notes window,
// then in the print dialog the printer chosen (the PDF file printer when `printer` is empty,
// `pdf` typed as its file) and Print pressed. A box of the print dialog's own about the name is
// read and answered OK, and then the print dialog is cancelled. `shot` names the screenshots.
void PrintSheet(const QString& shot, const QString& printer, const QString& pdf, PrintRun* run) {
    HoldPictures();
    programtest::WhenShown<CDlgGetPicture> open([&](CDlgGetPicture* shown) {
        QPointer<CDlgGetPicture> sheet(shown);
        QPointer<CDlgPrintNotes> notes(shown->Notes());
        ASSERT_NE(notes, nullptr);
        ASSERT_TRUE(WaitForScreen(
            shot + QStringLiteral("_sheet"),
            [&](const QImage& screen) { return notes && Painted(screen, notes); }, kInDialogMs))
            << "the notes window is not on the screen";
        programtest::WhenShown<QPrintDialog> printing([&](QPrintDialog* dialog) {
            run->dialogOpened = true;
            QPointer<QPrintDialog> held(dialog);
            ChoosePrinter(dialog, printer.isEmpty() ? QStringLiteral("PDF") : printer, kInDialogMs);
            if (printer.isEmpty())
                TypePrintFile(dialog, pdf, kInDialogMs);
            EXPECT_TRUE(WaitForScreen(
                shot + QStringLiteral("_dialog"),
                [&](const QImage& screen) { return Painted(screen, dialog); }, kInDialogMs));
            // The print dialog's own refusal of the name.
            programtest::WhenShown<QMessageBox> refusal([&](QMessageBox* box) {
                Shown seen;
                seen.text = box->text();
                auto* icon = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
                EXPECT_TRUE(WaitForScreen(
                    shot + QStringLiteral("_refused"),
                    [&](const QImage& screen) { return Painted(screen, box); }, kInDialogMs));
                seen.sign = icon ? SignOnScreen(icon) : Sign::kNone;
                run->dialogBoxes.push_back(seen);
                testsupport::ScreenClick(box->button(QMessageBox::Ok));
            });
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            testsupport::ScreenClick(buttons->button(QDialogButtonBox::Ok));
            if (held && held->isVisible())
                testsupport::ScreenClick(buttons->button(QDialogButtonBox::Cancel));
            EXPECT_TRUE(Wait([&] { return !held || !held->isVisible(); }, kInDialogMs))
                << "the print dialog stayed open";
        });
        testsupport::ScreenClick(notes->PrintButton());
        EXPECT_TRUE(printing.Wait(kInDialogMs)) << "no print dialog opened";
        // A failed print's box is answered by the table as it shows, before the print counts
        // as ended.
        EXPECT_TRUE(
            Wait([&] { return !sheet || !sheet->PrintWindow()->IsPrinting(); }, kInDialogMs))
            << "the print did not end";
        if (sheet)
            Dismiss(sheet);
    });
    testsupport::ScreenClick(Bar(CDlgCtrlBar::IDC_BTN_REPORT));
    EXPECT_TRUE(open.Wait(kRowWaitMs)) << "the picture sheet did not open";
}

// A print server of the table's own (CUPS) with one printer that refuses every job, which the
// program's print dialog offers while the object lives. Not ready where no print server can be
// started here.
class RefusingPrinter {
public:
    static constexpr char kName[] = "refuser";

    RefusingPrinter() {
        const QString root = QString::fromStdString(g_rig->home) + QStringLiteral("/cups");
        QDir(root).removeRecursively();
        for (const char* folder : {"conf", "spool", "cache", "state", "tmp", "log"})
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(folder));
        m_socket = root + QStringLiteral("/cups.sock");
        const QString conf = root + QStringLiteral("/conf/cupsd.conf");
        const QString files = root + QStringLiteral("/conf/cups-files.conf");
        if (!WriteText(conf, QStringLiteral("Listen %1\nWebInterface No\nBrowsing No\n"
                                            "<Location />\n  Order allow,deny\n  Allow all\n"
                                            "</Location>\n")
                                 .arg(m_socket)) ||
            !WriteText(files, QStringLiteral("ServerRoot %1/conf\nRequestRoot %1/spool\n"
                                             "CacheDir %1/cache\nStateDir %1/state\n"
                                             "TempDir %1/tmp\nAccessLog %1/log/access_log\n"
                                             "ErrorLog %1/log/error_log\n"
                                             "PageLog %1/log/page_log\nFileDevice Yes\n")
                                  .arg(root)))
            return;
        m_server.start(QStringLiteral("cupsd"), {QStringLiteral("-f"), QStringLiteral("-c"), conf,
                                                 QStringLiteral("-s"), files});
        if (!m_server.waitForStarted(kInDialogMs) ||
            !Wait([&] { return QFileInfo::exists(m_socket); }, kInDialogMs))
            return;
        // A queue that takes no job, as an operator's stopped printer does.
        if (!Admin(QStringLiteral("lpadmin"),
                   {QStringLiteral("-p"), QLatin1String(kName), QStringLiteral("-E"),
                    QStringLiteral("-v"), QStringLiteral("file:///dev/null")}) ||
            !Admin(QStringLiteral("cupsreject"), {QLatin1String(kName)}))
            return;
        UseServer(m_socket);
        m_ready = true;
    }
    ~RefusingPrinter() {
        if (m_ready)
            UseServer(QString());
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(kInDialogMs))
                m_server.kill();
        }
    }
    RefusingPrinter(const RefusingPrinter&) = delete;
    RefusingPrinter& operator=(const RefusingPrinter&) = delete;

    bool Ready() const { return m_ready; }

private:
    static bool WriteText(const QString& path, const QString& text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
    }
    bool Admin(const QString& tool, QStringList arguments) const {
        QProcess run;
        run.start(tool, QStringList{QStringLiteral("-h"), m_socket} + arguments);
        return run.waitForFinished(kInDialogMs) && run.exitStatus() == QProcess::NormalExit &&
               run.exitCode() == 0;
    }
    // The print server the program asks from now on: ours, or the usual one for an empty path.
    // Threads started later read it from the environment; the program's own thread was told
    // its server already, which the print library keeps until it is set again.
    static void UseServer(const QString& socket) {
        if (socket.isEmpty())
            unsetenv("CUPS_SERVER");
        else
            setenv("CUPS_SERVER", QFile::encodeName(socket).constData(), 1);
        if (void* cups = dlopen("libcups.so.2", RTLD_NOW)) {
            using SetServer = void (*)(const char*);
            if (const auto set = reinterpret_cast<SetServer>(dlsym(cups, "cupsSetServer")))
                set(socket.isEmpty() ? nullptr : QFile::encodeName(socket).constData());
            dlclose(cups);
        }
    }

    QString m_socket;
    QProcess m_server;
    bool m_ready = false;
};

// An empty folder of the operator's output folder.
QString EmptyOutFolder(const char* name) {
    const QString folder = QDir(QString::fromStdString(g_rig->out)).filePath(QLatin1String(name));
    QDir(folder).removeRecursively();
    return QDir().mkpath(folder) ? folder : QString();
}

void PrintRows(std::vector<Row>* rows) {
    rows->push_back(
        {"PrintSheet_Pdf_Whole",
         "the sheet printed to a PDF file gives a whole document of the sheet and its notes "
         "page under the chosen name, and nothing else in the folder",
         [] {
             const QString folder = EmptyOutFolder("printed");
             ASSERT_FALSE(folder.isEmpty());
             const QString pdf = QDir(folder).filePath(QStringLiteral("sheet.pdf"));
             const size_t boxes = g_rig->boxes.size();
             PrintRun run;
             PrintSheet(QStringLiteral("PrintSheet_Pdf_Whole"), QString(), pdf, &run);
             EXPECT_TRUE(run.dialogOpened);
             EXPECT_TRUE(run.dialogBoxes.empty()) << run.dialogBoxes[0].text.toStdString();
             EXPECT_EQ(g_rig->boxes.size(), boxes)
                 << "the print said: " << BoxAfter(boxes).text.toStdString();
             const QString info = programtest::ToolOutput(QStringLiteral("pdfinfo"), {pdf});
             EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))))
                 << "pdfinfo: " << info.toStdString();
             EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                       QStringList{QStringLiteral("sheet.pdf")});
         }});
    rows->push_back(
        {"PrintSheet_Pdf_FullDisk",
         "printing to a PDF file on a full disk says the sheet was not printed, with the file "
         "and why, under the warning sign, and leaves no file in the folder",
         [] {
             FullDisk disk;
             if (!disk.Full())
                 GTEST_SKIP() << "no full file system can be mounted here";
             const QString pdf = disk.Folder() + QStringLiteral("p.pdf");
             const size_t boxes = g_rig->boxes.size();
             PrintRun run;
             PrintSheet(QStringLiteral("PrintSheet_Pdf_FullDisk"), QString(), pdf, &run);
             EXPECT_TRUE(run.dialogOpened);
             EXPECT_TRUE(run.dialogBoxes.empty()) << run.dialogBoxes[0].text.toStdString();
             ASSERT_GT(g_rig->boxes.size(), boxes) << "the print said nothing";
             const Shown box = BoxAfter(boxes);
             EXPECT_EQ(box.text.section(QLatin1Char('\n'), 0, 0), Text(92904));
             EXPECT_TRUE(box.text.contains(pdf + QStringLiteral(": ") + kNoSpace))
                 << box.text.toStdString();
             EXPECT_EQ(std::string(SignName(box.sign)), SignName(Sign::kWarning));
             EXPECT_TRUE(disk.Files().isEmpty()) << disk.Files().join(", ").toStdString();
         }});
    rows->push_back(
        {"PrintSheet_Printer_Refused",
         "a printer whose print system refuses the job: the print says the sheet was not "
         "printed, with the printer and the print system's reason, under the warning sign",
         [] {
             RefusingPrinter printer;
             if (!printer.Ready())
                 GTEST_SKIP() << "no print server (cupsd) can be started here";
             const size_t boxes = g_rig->boxes.size();
             PrintRun run;
             PrintSheet(QStringLiteral("PrintSheet_Printer_Refused"),
                        QLatin1String(RefusingPrinter::kName), QString(), &run);
             EXPECT_TRUE(run.dialogOpened);
             ASSERT_GT(g_rig->boxes.size(), boxes) << "the print said nothing";
             const Shown box = BoxAfter(boxes);
             EXPECT_EQ(box.text.section(QLatin1Char('\n'), 0, 0), Text(92904));
             EXPECT_TRUE(box.text.contains(QStringLiteral("%1: ").arg(RefusingPrinter::kName)) &&
                         box.text.contains(QStringLiteral("not accepting jobs")))
                 << box.text.toStdString();
             EXPECT_EQ(std::string(SignName(box.sign)), SignName(Sign::kWarning));
         }});
    rows->push_back(
        {"PrintSheet_Pdf_ReadOnlyFolder",
         "a PDF file in a read-only folder is refused with the file and why under the warning "
         "sign, and the folder stays empty",
         [] {
             const QString folder = EmptyOutFolder("locked");
             ASSERT_FALSE(folder.isEmpty());
             ASSERT_TRUE(
                 QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
             const QString pdf = QDir(folder).filePath(QStringLiteral("p.pdf"));
             const size_t boxes = g_rig->boxes.size();
             PrintRun run;
             {
                 // The operator has no right to pass over the folder's permissions.
                 testsupport::NoPermissionOverride asOperator;
                 PrintSheet(QStringLiteral("PrintSheet_Pdf_ReadOnlyFolder"), QString(), pdf, &run);
             }
             QFile::setPermissions(
                 folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
             EXPECT_TRUE(run.dialogOpened);
             // Refused by the print dialog, or by the print when the dialog let it through.
             Shown refusal;
             if (!run.dialogBoxes.empty())
                 refusal = run.dialogBoxes.front();
             else if (g_rig->boxes.size() > boxes)
                 refusal = BoxAfter(boxes);
             EXPECT_TRUE(refusal.text.contains(pdf)) << refusal.text.toStdString();
             EXPECT_TRUE(refusal.text.contains(QStringLiteral("not writable")) ||
                         refusal.text.contains(QStringLiteral("Permission denied")))
                 << refusal.text.toStdString();
             EXPECT_EQ(std::string(SignName(refusal.sign)), SignName(Sign::kWarning));
             EXPECT_TRUE(QDir(folder)
                             .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)
                             .isEmpty());
         }});
}

// ---- failures with their file and reason, under the warning sign, in order ----------------

// A folder of the table's home the operator may not write to. Root passes over permissions:
// the row's thread gives up that right while `NoOverride` lives.
QString ReadOnlyFolder(const char* name) {
    const QString folder = QDir::cleanPath(QString::fromStdString(g_rig->home) + QLatin1Char('/') +
                                           QLatin1String(name)) +
                           QLatin1Char('/');
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    return folder;
}
using NoOverride = testsupport::NoPermissionOverride;

QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The box shown after `before` boxes holds `text` and shows the warning sign.
void ExpectFailureBox(size_t before, const QString& text) {
    const Shown box = BoxAfter(before);
    EXPECT_EQ(box.text.toStdString(), text.toStdString());
    EXPECT_EQ(std::string(SignName(box.sign)), SignName(Sign::kWarning)) << box.text.toStdString();
}

// The capture button's picture, saved as `target`, cannot be written: the box names the file
// and why, under the warning sign, and nothing is left in the folder.
void CaptureCannotBeSaved(const QString& target, const char* why) {
    HoldRecording(kAnyRecording);
    const QString folder = QFileInfo(target).path();
    FileDialogAnswer answer(target);
    const size_t boxes = g_rig->boxes.size();
    testsupport::ScreenClick(Bar(CDlgCtrlBar::IDC_BTN_CAPTURE));
    EXPECT_TRUE(answer.Wait(kRowWaitMs)) << "the save dialog did not open";
    EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }));
    EXPECT_EQ(g_rig->boxes.size(), boxes + 1);
    ExpectFailureBox(boxes, Text(93001) + QLatin1Char('\n') + target + QStringLiteral(": ") +
                                QLatin1String(why));
    EXPECT_TRUE(FilesIn(folder).isEmpty()) << FilesIn(folder).join(", ").toStdString();
}

// The conversion dialog of the playing recording, shown.
CDlgConvert* OpenConvert() {
    EnsurePlaying();
    testsupport::ScreenClick(Bar(CDlgCtrlBar::IDC_BTN_AVI));
    CDlgConvert* convert = nullptr;
    EXPECT_TRUE(Wait([&] { return (convert = ShownWindow<CDlgConvert>()) != nullptr; }));
    if (convert) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(convert, 10000));
    }
    return convert;
}

// The list's rows `checked` ticked and every other row not, each changed with a click on its
// box.
void CheckRows(QTreeWidget* list, const std::set<int>& checked) {
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const Qt::CheckState wanted = checked.count(row) ? Qt::Checked : Qt::Unchecked;
        if (list->topLevelItem(row)->checkState(0) != wanted)
            ClickCheckBox(list, row);
        EXPECT_EQ(list->topLevelItem(row)->checkState(0), wanted) << "row " << row;
    }
}

// The name the conversion gives channel `slot`'s file of the shown recording, in `folder`:
// the source's name and the channel; `partial` names it as a file cut short.
QString ConvertedName(const QString& folder, int slot, bool partial) {
    const FileGroupCopy shown = acceptance::Shown();
    const QString stem = QFileInfo(PathOf(shown.group, slot)).completeBaseName();
    return folder + stem +
           QStringLiteral("_CH%1%2.avi")
               .arg(shown.group.channels[slot] + 1)
               .arg(partial ? QStringLiteral("-partial") : QString());
}

// The entry of a combo box chosen as the operator does: its list opened with a click, the
// mouse moved onto the entry and the entry clicked.
void ChooseInCombo(QComboBox* combo, int index) {
    ASSERT_GE(index, 0);
    testsupport::ScreenClick(combo);
    ASSERT_TRUE(Wait([&] { return combo->view()->isVisible(); }, 10000));
    const QRect entry = combo->view()->visualRect(combo->model()->index(index, 0));
    testsupport::ScreenMove(combo->view()->viewport(), entry.center());
    testsupport::ScreenClick(combo->view()->viewport(), entry.center());
    EXPECT_TRUE(Wait([&] { return !combo->view()->isVisible(); }, 10000));
    EXPECT_EQ(combo->currentIndex(), index);
}

// While it lives, the dialog writes into `folder`, chosen with its browse button; the folder
// it showed before is chosen again when it goes.
class BrowsedTo {
public:
    BrowsedTo(CDlgExportBase* dialog, const QString& folder)
        : m_dialog(dialog),
          m_before(
              static_cast<QLineEdit*>(dialog->Control(CDlgExportBase::IDC_EDIT_FOLDER))->text()) {
        BrowseTo(dialog, folder);
    }
    ~BrowsedTo() {
        // The folder dialog offers folders that exist.
        QDir().mkpath(m_before);
        BrowseTo(m_dialog, m_before);
    }
    BrowsedTo(const BrowsedTo&) = delete;
    BrowsedTo& operator=(const BrowsedTo&) = delete;

private:
    CDlgExportBase* m_dialog;
    QString m_before;
};

// The list rows `checked` of the playing recording converted one by one into `folder`, until
// the conversion ended with `count` boxes: the index of the first of them.
size_t ConvertInto(const QString& folder, const std::set<int>& checked, size_t count) {
    const size_t first = g_rig->boxes.size();
    CDlgConvert* convert = OpenConvert();
    EXPECT_NE(convert, nullptr);
    if (!convert)
        return first;
    {
        BrowsedTo into(convert, folder);
        CheckRows(convert->List(), checked);
        testsupport::ScreenClick(convert->StartButton());
        EXPECT_TRUE(
            Wait([&] { return g_rig->boxes.size() >= first + count && !convert->IsConverting(); }));
        EXPECT_EQ(g_rig->boxes.size(), first + count);
    }
    Dismiss(convert);
    return first;
}

// The export started into `folder` (chosen with the browse button, and the folder before
// chosen again after) and ended with a box: that box.
Shown ExportInto(CGPSExport* exporter, const QString& folder) {
    BrowsedTo into(exporter, folder);
    const size_t boxes = g_rig->boxes.size();
    testsupport::ScreenClick(exporter->StartButton());
    EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes && !exporter->IsExporting(); }));
    return BoxAfter(boxes);
}

// The export dialog's workbook entry; -1 when no workbook driver is installed.
int WorkbookEntry(CGPSExport* exporter) {
    return exporter->Combo()->findText(QStringLiteral("EXCEL"), Qt::MatchStartsWith);
}

void ReasonRows(std::vector<Row>* rows) {
    rows->push_back({"Capture_FullDisk_SaysWhy",
                     "a picture the full disk refuses is reported with its file and why, under "
                     "the warning sign, and nothing is left",
                     [] {
                         FullDisk disk;
                         if (!disk.Full())
                             GTEST_SKIP() << "no full file system can be mounted here";
                         CaptureCannotBeSaved(disk.Folder() + QStringLiteral("capture.jpg"),
                                              kNoSpace);
                     }});
    rows->push_back({"Capture_ReadOnlyFolder_SaysWhy",
                     "a picture a read-only folder refuses is reported with its file and why, "
                     "under the warning sign, and nothing is left",
                     [] {
                         const QString folder = ReadOnlyFolder("locked-capture");
                         NoOverride noOverride;
                         CaptureCannotBeSaved(folder + QStringLiteral("capture.jpg"),
                                              "Permission denied");
                     }});
    rows->push_back(
        {"Convert_CannotStart_FullDisk",
         "a conversion that cannot start names the file it would have written and why, under "
         "the warning sign, and leaves nothing",
         [] {
             FullDisk disk;
             if (!disk.Full())
                 GTEST_SKIP() << "no full file system can be mounted here";
             const size_t box = ConvertInto(disk.Folder(), {1}, 1);
             ExpectFailureBox(box, Text(11094) + QLatin1Char('\n') +
                                       ConvertedName(disk.Folder(), 1, false) +
                                       QStringLiteral(": ") + kNoSpace);
             EXPECT_TRUE(disk.Files().isEmpty()) << disk.Files().join(", ").toStdString();
         }});
    rows->push_back(
        {"Convert_OneByOne_DiskFillsUp",
         "channel 1 that fills the disk is reported first, with its kept file and why; then "
         "channel 2 that cannot start, with its file and why; both under the warning sign",
         [] {
             testsupport::SmallDisk::Options nearlyFull;
             nearlyFull.size = 1024 * 1024;
             nearlyFull.room = 64 * 1024;
             FullDisk disk(nearlyFull);
             if (!disk.Full())
                 GTEST_SKIP() << "no small file system can be mounted here";
             const size_t box = ConvertInto(disk.Folder(), {0, 1}, 2);
             const QString kept = ConvertedName(disk.Folder(), 0, true);
             ExpectFailureBox(box, Text(CDlgConvert::kTextFilesNotWhole) + QLatin1Char('\n') +
                                       kept + QStringLiteral(": ") + kNoSpace);
             ExpectFailureBox(box + 1, Text(11094) + QLatin1Char('\n') +
                                           ConvertedName(disk.Folder(), 1, false) +
                                           QStringLiteral(": ") + kNoSpace);
             // What channel 1 wrote stays, under the name that says it is not whole.
             EXPECT_EQ(disk.Files(), QStringList{QFileInfo(kept).fileName()});
             EXPECT_GT(QFileInfo(kept).size(), 2048);
         }});
    rows->push_back(
        {"GpsExport_Workbook_FullDisk",
         "a workbook the full disk refuses says the export failed, with the file and why, under "
         "the warning sign, and keeps no file",
         [] {
             FullDisk disk;
             if (!disk.Full())
                 GTEST_SKIP() << "no full file system can be mounted here";
             CGPSExport* exporter = OpenGpsExport();
             ASSERT_NE(exporter, nullptr);
             const int workbook = WorkbookEntry(exporter);
             if (workbook < 0)
                 GTEST_SKIP() << "no workbook driver here";
             ChooseInCombo(exporter->Combo(), workbook);
             const Shown box = ExportInto(exporter, disk.Folder());
             EXPECT_TRUE(box.text.startsWith(Text(CGpsExportJob::kTextWriteFailed) +
                                             QLatin1Char('\n') + disk.Folder()))
                 << box.text.toStdString();
             EXPECT_TRUE(box.text.contains(QStringLiteral(".xlsx: ")) &&
                         box.text.endsWith(kNoSpace))
                 << box.text.toStdString();
             EXPECT_EQ(std::string(SignName(box.sign)), SignName(Sign::kWarning));
             EXPECT_TRUE(disk.Files().isEmpty()) << disk.Files().join(", ").toStdString();
             ChooseInCombo(exporter->Combo(), 0);
             Dismiss(exporter);
         }});
    rows->push_back(
        {"GpsExport_Workbook_ReadOnlyFolder",
         "a workbook a read-only folder refuses says the job could not be started, with the "
         "file and why (as a KML file does), under the warning sign, and leaves nothing",
         [] {
             CGPSExport* exporter = OpenGpsExport();
             ASSERT_NE(exporter, nullptr);
             const int workbook = WorkbookEntry(exporter);
             if (workbook < 0)
                 GTEST_SKIP() << "no workbook driver here";
             const QString folder = ReadOnlyFolder("locked-workbook");
             const int kml = exporter->Combo()->findText(QStringLiteral("KML----GPS"));
             ASSERT_GE(kml, 0);
             std::vector<Shown> boxes;
             for (int type : {kml, workbook}) {
                 ChooseInCombo(exporter->Combo(), type);
                 NoOverride noOverride;
                 boxes.push_back(ExportInto(exporter, folder));
             }
             for (const Shown& box : boxes) {
                 EXPECT_TRUE(box.text.startsWith(Text(11094) + QLatin1Char('\n') + folder))
                     << box.text.toStdString();
                 EXPECT_TRUE(box.text.endsWith(QStringLiteral(": Permission denied")))
                     << box.text.toStdString();
                 EXPECT_EQ(std::string(SignName(box.sign)), SignName(Sign::kWarning));
             }
             EXPECT_TRUE(boxes[1].text.contains(QStringLiteral(".xlsx: ")))
                 << boxes[1].text.toStdString();
             EXPECT_TRUE(FilesIn(folder).isEmpty()) << FilesIn(folder).join(", ").toStdString();
             ChooseInCombo(exporter->Combo(), 0);
             Dismiss(exporter);
         }});
    rows->push_back(
        {"ChannelMenu_DeleteQuestion_Warns",
         "the question before a channel's file is deleted names the file under the warning "
         "sign; Cancel keeps the file",
         [] {
             HoldRecording(kAnyRecording);
             const QString path = PathOf(acceptance::Shown().group, 0);
             ASSERT_TRUE(QFile::exists(path));
             g_rig->answers = {IDCANCEL};
             const size_t boxes = g_rig->boxes.size();
             EXPECT_TRUE(ChooseInWindow(0, kCmdDeleteFirst));
             EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }));
             const Shown box = BoxAfter(boxes);
             EXPECT_TRUE(box.text.contains(path) && box.text.endsWith(Text(20603)))
                 << box.text.toStdString();
             EXPECT_EQ(std::string(SignName(box.sign)), SignName(Sign::kWarning));
             QTest::qWait(kQuietMs);  // no result box may follow a Cancel
             EXPECT_EQ(g_rig->boxes.size(), boxes + 1);
             EXPECT_TRUE(QFile::exists(path));
         }});
    rows->push_back(
        {"ChannelMenu_SaveCopy_SaysWhereTo",
         "a copy that is saved says where to, under the information sign, and holds the "
         "channel's file",
         [] {
             HoldRecording(kAnyRecording);
             const QString source = PathOf(acceptance::Shown().group, 0);
             const QString target =
                 QString::fromStdString(g_rig->out) + QStringLiteral("/copy_where.bin");
             QFile::remove(target);
             FileDialogAnswer answer(target);
             const size_t boxes = g_rig->boxes.size();
             EXPECT_TRUE(ChooseInWindow(0, kCmdCopyFirst));
             EXPECT_TRUE(answer.Wait(kRowWaitMs));
             EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }));
             const Shown box = BoxAfter(boxes);
             EXPECT_EQ(box.text, Text(20607) + QLatin1Char('\n') + target);
             EXPECT_EQ(std::string(SignName(box.sign)), SignName(Sign::kInformation));
             EXPECT_FALSE(Digest(target).isEmpty());
             EXPECT_EQ(Digest(target), Digest(source));
         }});
}

void CaptureRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Capture_ChosenWindow",
         "window 6 chosen with a click, the capture button saves window 6's picture as JPEG: "
         "the same frame of the same channel the window shows, no other window's",
         [] {
             HoldPictures();
             if (::testing::Test::HasFatalFailure())
                 return;
             constexpr int kChosen = 5;
             CWndView* picture = Video()->GetChannelWnd(kChosen)->GetPictureWindow();
             testsupport::ScreenClick(picture);
             ASSERT_TRUE(Wait([] { return Video()->GetSelectedWindow() == kChosen; }))
                 << "the click did not choose window " << kChosen + 1;
             // What the windows show once the choice is drawn: the chosen one's frame around.
             QImage screen;
             ASSERT_TRUE(WaitForScreen("Capture_ChosenWindow_chosen", [&](const QImage& now) {
                 screen = now;
                 return AllPicturesShown(now);
             }));
             const PictureMarks shown = ReadMarks(PictureIn(screen, kChosen));
             const std::array<int, kWindows> tags = TagsShown(screen);
             ASSERT_GE(shown.frame, 0);
             const QString folder = NewFolder(QStringLiteral("capture_chosen"));
             const QString path = QDir(folder).filePath(QStringLiteral("chosen.jpg"));
             const size_t boxes = g_rig->boxes.size();
             FileDialogAnswer answer(path);
             Click(Bar(CDlgCtrlBar::IDC_BTN_CAPTURE));
             ASSERT_TRUE(answer.Wait(kRowWaitMs)) << "no save dialog was answered";
             QImage saved;
             ASSERT_TRUE(Wait([&] { return saved.load(path, "JPG"); }))
                 << "no picture was saved at " << path.toStdString();
             EXPECT_EQ(g_rig->boxes.size(), boxes) << g_rig->boxes.back().toStdString();
             const PictureMarks captured = ReadMarks(saved.convertToFormat(QImage::Format_RGB32));
             EXPECT_EQ(captured.tag, shown.tag)
                 << "the picture is not of the chosen window's channel";
             EXPECT_EQ(captured.frame, shown.frame)
                 << "the picture is not the frame the window shows";
             for (int w = 0; w < kWindows; ++w) {
                 if (w != kChosen) {
                     EXPECT_NE(captured.tag, tags[size_t(w)])
                         << "the picture is window " << w + 1 << "'s";
                 }
             }
             // Window 1 is chosen again for the next rows.
             testsupport::ScreenClick(Video()->GetChannelWnd(0)->GetPictureWindow());
             EXPECT_TRUE(Wait([] { return Video()->GetSelectedWindow() == 0; }));
         }});
}

}  // namespace

std::vector<Row> TableRows() {
    std::vector<Row> rows;
    FailureRows(&rows);
    OutputRows(&rows);
    PrintRows(&rows);
    ReasonRows(&rows);
    CaptureRows(&rows);
    return rows;
}
