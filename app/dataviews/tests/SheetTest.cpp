// The picture sheet and its notes dialog: the grid on screen, choosing a picture, saving it,
// the map's position, printing to a PDF file read back with poppler's tools, and the files
// removed when the sheet closes. Pictures are captured by the engine from a recording of our
// writer, beside synthetic BMP files of one colour each.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QWindow>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AVPlayer.h"
#include "AppMessageBox.h"
#include "Cartolo.h"
#include "CxTextButton.h"
#include "DlgGetPicture.h"
#include "DlgPrintNotes.h"
#include "Language.h"
#include "PathManager.h"
#include "PictureSave.h"
#include "PrintWnd.h"
#include "QtTestSupport.h"
#include "RunProgram.h"
#include "Setting.h"
#include "ShellFunctions.h"
#include "TestSupport.h"
#include "ViewTestSettings.h"
#include "WndImg.h"

namespace {

using testsupport::ProgramResult;
using testsupport::RunProgram;
using testsupport::TempDir;

// Looks up a message or heading by its language number, so checks follow whatever language file is
// loaded.
QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

bool Exists(const QString& path) {
    return QFile::exists(path);
}

// On a launch failure or a non-zero exit it returns "failed: " plus stderr, so a later search for
// expected text fails and shows why.
std::string Output(const std::vector<std::string>& argv) {
    ProgramResult result;
    if (!RunProgram(argv, &result) || result.exitCode != 0)
        return "failed: " + result.err;
    return result.out;
}

int PdfPages(const std::string& pdf) {
    const std::string info = Output({"pdfinfo", pdf});
    const size_t at = info.find("Pages:");
    // The 6 skips "Pages:" and atoi skips the spaces after it. Output without that label,
    // including a failed run, gives -1.
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// pdftotext's text with every run of white space made one space.
std::string PdfWords(const std::string& pdf) {
    // Leading white space is dropped and a trailing single space can remain.
    // NotesThatDoNotFitGoOnFurtherPages relies on that space after the last line.
    std::string words;
    for (char c : Output({"pdftotext", pdf, "-"})) {
        const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (!space)
            words += c;
        else if (!words.empty() && words.back() != ' ')
            words += ' ';
    }
    return words;
}

// A page of the PDF file as poppler draws it at `dpi`.
QImage PdfPage(const std::string& pdf, int page, int dpi, const TempDir& dir) {
    const std::string prefix = dir.file("page" + std::to_string(page));
    ProgramResult result;
    // With -singlefile, pdftoppm writes prefix.ppm with no page number in the name, which is the
    // file read back below.
    RunProgram({"pdftoppm", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l",
                std::to_string(page), "-singlefile", pdf, prefix},
               &result);
    // If pdftoppm failed, no file exists and the image is null; only page 1's result is asserted
    // non-null.
    return QImage(Q(prefix + ".ppm")).convertToFormat(QImage::Format_RGB32);
}

// Each channel may differ by up to the tolerance. Red and magenta still differ by 170 in blue, so
// their boxes never merge.
bool Near(QRgb pixel, const QColor& colour, int tolerance = 40) {
    return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
           std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// The bounding box of the pixels of a colour.
QRect ColourBox(const QImage& image, const QColor& colour, const QRect& within = QRect()) {
    // A null rectangle means the whole image; any other is clipped to the image first.
    const QRect area = within.isNull() ? image.rect() : within & image.rect();
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (Near(image.pixel(x, y), colour)) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    // right stays -1 only when no pixel matched, giving an empty rectangle.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The synthetic pictures: one colour each, in a size of their own.
struct Marker {
    QColor colour;
    QSize size;
};
// The markers differ in size and aspect: 352x240, 320x120 (8:3), 200x200. Page 2's check compares
// magenta's printed aspect with its 8:3.
const Marker kRed{QColor(220, 30, 30), QSize(352, 240)};
const Marker kMagenta{QColor(200, 30, 200), QSize(320, 120)};
const Marker kBlue{QColor(30, 30, 220), QSize(200, 200)};

// Writes base + ".bmp" and base + ".jpg" of one colour; returns the base.
QString WriteMarkerPicture(const TempDir& dir, const std::string& name, const Marker& marker) {
    QImage picture(marker.size, QImage::Format_RGB32);
    picture.fill(marker.colour);
    const QString base = Q(dir.file(name));
    picture.save(base + QStringLiteral(".bmp"), "BMP");
    // JPEG quality 95 keeps the flat colour close enough for Near after decoding.
    picture.save(base + QStringLiteral(".jpg"), "JPG", 95);
    return base;
}

// One recording of our writer, two channels, found through the engine as the program does.
struct TestRecording {
    std::unique_ptr<TempDir> dir;
    std::string error;
    char key[AVPLAY_KEY_SIZE] = {};
    FileGroupRecord group{};
};

const TestRecording& Recording() {
    // Built on the first call and shared by every later test. A failure is stored in error rather
    // than asserted, so each caller decides; SheetPrintout asserts it is empty.
    static TestRecording* recording = [] {
        auto* r = new TestRecording;
        r->dir = std::make_unique<TempDir>();
        r->dir->RemoveAtExit();  // the folder object is never destroyed
        ProgramResult run;
        // mkrec writes one day with one recording of two channels, length 2, 352x240, without
        // alarms.
        if (!RunProgram({testsupport::BinDir() + "mkrec", "--format", "cedar", "--out",
                         r->dir->path(), "--days", "1", "--channels", "2", "--recordings", "1",
                         "--alarms", "0", "--length", "2", "--size", "352x240"},
                        &run) ||
            run.exitCode != 0) {
            r->error = "mkrec failed: " + run.err;
            return r;
        }
        TerminalInfo terminal{};
        AVIOName ioName{};
        // CheckFolder fills key, which every later engine call needs to reach the same plug-in.
        if (AVPLAY_CheckFolder(r->dir->path().c_str(), nullptr, 0, 1, r->key, &terminal, &ioName) !=
            AVPLAY_OK) {
            r->error = "no plug-in takes the folder";
            return r;
        }
        std::vector<DayRecord> days;
        // The search reports days through a callback; the user pointer carries the vector each
        // record is copied into.
        AVPLAY_SearchDay(r->dir->path().c_str(), r->key, &days, [](DayRecord* d, void* user) {
            static_cast<std::vector<DayRecord>*>(user)->push_back(*d);
        });
        std::vector<FileGroupRecord> groups;
        // Only the first day is searched for file groups.
        if (!days.empty()) {
            AVPLAY_SearchFile(days[0].path, r->key, &groups, [](FileGroupRecord* g, void* user) {
                static_cast<std::vector<FileGroupRecord>*>(user)->push_back(*g);
            });
        }
        if (groups.empty())
            r->error = "the recording was not found";
        else
            r->group = groups[0];
        return r;
    }();
    return *recording;
}

// Captures both channels' first pictures as the video view does: base + ".jpg" and ".bmp".
std::vector<QString> CapturePictures(const TempDir& dir) {
    const TestRecording& r = Recording();
    CAVPlayer player;
    player.SetPluginName(r.key);
    // A zero handle for every file, so the player opens with no display windows.
    const uint32_t noWindows[AV_MAX_GROUP_FILES] = {};
    std::vector<QString> bases;
    // The player must open and play its first frame before Capture. On failure the list is empty,
    // which FivePictures reports as fewer than two captures.
    if (player.Open(r.group, r.group.channels, noWindows, r.group.count, 0) != AVPLAY_OK ||
        !player.PlayFirstFrame())
        return bases;
    for (int channel = 0; channel < 2; ++channel) {
        const QString base = Q(dir.file("capture" + std::to_string(channel)));
        if (player.Capture(channel, base, CAVPlayer::kCaptureBoth))
            bases.push_back(base);
    }
    return bases;
}

TerminalInfo Terminal(const char* plate, const char* driver) {
    TerminalInfo terminal{};
    // Copies at most the field's size. A shorter text ends at the zero bytes left by the {}
    // initialisation.
    std::memcpy(terminal.text3, plate, std::min(std::strlen(plate), sizeof terminal.text3));
    std::memcpy(terminal.text4, driver, std::min(std::strlen(driver), sizeof terminal.text4));
    return terminal;
}

// Settings, skin and language of the test's own; the printer answers with a PDF file, the
// save dialog with the test's choice, message boxes are written down.
class Sheet : public ::testing::Test {
protected:
    // The engine and the map library are started once per suite and stopped in reverse order.
    static void SetUpTestSuite() {
        AVPLAY_Initialize();
        MAP_Initialize();
    }
    static void TearDownTestSuite() {
        MAP_UnInitialize();
        AVPLAY_UnInitialize();
    }

    void SetUp() override {
        LoadTestSettings(m_home);
        CPathManager::Instance().Load(Q(testsupport::BinDir()));
        // Records every message box's text and answers IDOK at once, so no modal box blocks the
        // test.
        SetMessageBoxHandler([this](const QString& text, unsigned, QWidget*) {
            m_boxes.push_back(text);
            return static_cast<int>(IDOK);
        });
        // Counts print dialogs and records their parent. It then either cancels or sends the
        // printer to m_pdf as PDF. m_pdf is read at call time, so a test can change it between
        // prints.
        CPrintWnd::SetPrintDialogHandler([this](QPrinter* printer, QWidget* parent) {
            ++m_printDialogs;
            m_printParent = parent;
            if (m_cancelPrint)
                return false;
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(Q(m_pdf));
            return true;
        });
        // Records the proposed name and the filter list, and sets the selected filter only when
        // the test chose one. The path returned is what the dialog "chose".
        CDlgGetPicture::SetSaveDialogHandler(
            [this](QWidget*, const QString& proposed, const QString& filters, QString* selected) {
                m_proposed = proposed;
                m_filters = filters;
                if (!m_saveFilter.isEmpty())
                    *selected = m_saveFilter;
                return m_savePath;
            });
    }
    // The handlers capture this, so they are cleared before the fixture goes away and cannot be
    // called on a destroyed test.
    void TearDown() override {
        CDlgGetPicture::SetSaveDialogHandler({});
        CPrintWnd::SetPrintDialogHandler({});
        SetMessageBoxHandler({});
        CPathManager::Instance().Load(CPathManager::DefaultDataRoot());
        CSetting::Release();
    }

    // Prints through the notes dialog's button and waits for the end: the result.
    bool Print(CDlgGetPicture& sheet) {
        // The spy exists before the click so an emission during the click is caught. The signal's
        // first argument is the result.
        QSignalSpy finished(sheet.PrintWindow(), &CPrintWnd::PrintFinished);
        sheet.Notes()->PrintButton()->click();
        // No print in progress means the dialog was cancelled or printing did not start, so there
        // is nothing to wait for.
        if (!sheet.PrintWindow()->IsPrinting())
            return false;
        if (!finished.wait(60000))
            return false;
        return finished.at(0).at(0).toBool();
    }

    void Show(CDlgGetPicture& sheet) {
        sheet.show();
        // Lets the show, layout and paint events run before geometry is read.
        QApplication::processEvents();
    }

    TempDir m_home;
    TempDir m_dir;
    // Initialised from m_dir, which is declared above it, so the member order must stay as it is.
    std::string m_pdf = m_dir.file("sheet.pdf");
    std::vector<QString> m_boxes;
    int m_printDialogs = 0;
    QWidget* m_printParent = nullptr;
    bool m_cancelPrint = false;
    QString m_savePath;
    QString m_saveFilter;
    QString m_proposed;
    QString m_filters;
};

// ---- the grid on screen ------------------------------------------------------------------

class SheetGridOnScreen : public Sheet, public ::testing::WithParamInterface<int> {};

TEST_P(SheetGridOnScreen, ShowsTheFirstNinePicturesAndIgnoresOtherIndexes) {
    const int count = GetParam();
    std::vector<QString> bases;
    for (int i = 0; i < count; ++i)
        bases.push_back(WriteMarkerPicture(m_dir, "p" + std::to_string(i), i % 2 ? kRed : kBlue));
    CDlgGetPicture sheet;
    sheet.AddPictures(bases, Terminal("", ""), QString(), QString(), QString(), 0);
    Show(sheet);

    // Only the first nine pictures get a window; the rest are ignored.
    const int shown = std::min(count, 9);
    const QRect client = sheet.rect();
    const QRect map = sheet.MapHost()->geometry();
    EXPECT_TRUE(client.contains(map));
    EXPECT_GT(map.height(), 50);
    std::vector<QRect> cells;
    // All kPictureWindows windows exist whatever the count; those past the shown pictures must be
    // hidden.
    for (int i = 0; i < CDlgGetPicture::kPictureWindows; ++i) {
        CWndImg* picture = sheet.PictureWindow(i);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->isVisible(), i < shown) << i;
        if (i >= shown)
            continue;
        const QRect cell = picture->geometry();
        EXPECT_TRUE(client.contains(cell)) << i;
        EXPECT_FALSE(cell.intersects(map)) << i;
        EXPECT_GT(cell.width(), 0);
        EXPECT_GT(cell.height(), 0);
        for (const QRect& other : cells)
            EXPECT_FALSE(cell.intersects(other)) << i;
        cells.push_back(cell);
        EXPECT_EQ(picture->GetImageFile(), bases[static_cast<size_t>(i)] + ".bmp");
    }
    // The notes dialog starts on the first picture's BMP file, or on an empty path when there are
    // no pictures.
    EXPECT_EQ(sheet.Notes()->GetPicture(), count ? bases[0] + ".bmp" : QString());

    // Picture windows report their index; one past the shown pictures changes nothing.
    for (const uintptr_t index : {uintptr_t(shown), uintptr_t(9), uintptr_t(12), ~uintptr_t(0)}) {
        PostMessageTo(sheet.ReceiverId(), WM_PICTURE_SELECT, index);
        QApplication::processEvents();
        EXPECT_EQ(sheet.GetChosen(), 0);
    }
    // With one picture, the last window is also the first, so the click would prove nothing.
    if (shown > 1) {
        QTest::mouseClick(sheet.PictureWindow(shown - 1), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(sheet.GetChosen(), shown - 1);
        EXPECT_EQ(sheet.Notes()->GetPicture(), bases[static_cast<size_t>(shown - 1)] + ".bmp");
    }
    // Saving without a picture does nothing at all.
    if (count == 0) {
        // With no pictures the save dialog is never asked for, so no name is proposed and no file
        // appears.
        m_savePath = Q(m_dir.file("nothing.jpg"));
        sheet.Notes()->SaveButton()->click();
        EXPECT_TRUE(m_proposed.isEmpty());
        EXPECT_FALSE(Exists(m_savePath));
    }
}

// The counts cover the empty sheet, each grid shape, exactly nine, and more than nine.
INSTANTIATE_TEST_SUITE_P(Counts, SheetGridOnScreen, ::testing::Values(0, 1, 2, 4, 5, 9, 10, 12),
                         [](const auto& info) { return std::to_string(info.param) + "pictures"; });

TEST_F(Sheet, AMissingOrDamagedPictureShowsAndPrintsBlack) {
    const QString good = WriteMarkerPicture(m_dir, "good", kRed);
    const QString damaged = Q(m_dir.file("damaged"));
    // Starts with the BMP signature but holds no image, so it is found but cannot be decoded.
    testsupport::WriteFileText(damaged.toStdString() + ".bmp", "BM this is no picture");
    const QString missing = Q(m_dir.file("missing"));
    CDlgGetPicture sheet;
    sheet.AddPictures({good, damaged, missing}, Terminal("", ""), QString(), QString(), QString(),
                      0);
    Show(sheet);
    // Windows 1 and 2 hold the damaged and the missing picture; each must paint black in its
    // centre.
    for (int i = 1; i < 3; ++i) {
        const QImage shown = sheet.PictureWindow(i)->grab().toImage();
        EXPECT_EQ(shown.pixelColor(shown.rect().center()), QColor(Qt::black)) << i;
    }

    // The sheet page on a plain picture at one dot per screen pixel.
    CDlgGetPicture::SheetPrint print;
    print.title = QStringLiteral("Sheet");
    print.pictures = {good + ".bmp", damaged + ".bmp", missing + ".bmp"};
    QImage page(1000, 1400, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    // Scale 1.0 in both directions draws the sheet at one dot per pixel, so cell sizes can be
    // measured directly.
    CDlgGetPicture::PrintSheetPage(painter, page.rect(), 1.0, 1.0, print);
    painter.end();
    const QRect red = ColourBox(page, kRed.colour);
    ASSERT_FALSE(red.isEmpty());
    // 2 x 2 cells: the second right of the first, the third and fourth below, all black.
    const int step = red.width() + 2;
    for (const QPoint& at :
         {QPoint(step, 0), QPoint(0, red.height() + 2), QPoint(step, red.height() + 2)}) {
        EXPECT_EQ(page.pixelColor(red.center() + at), QColor(Qt::black)) << at.x() << "," << at.y();
    }
}

// ---- the map's position ------------------------------------------------------------------

// A map library that writes down the calls the sheet makes.
std::vector<std::string> g_mapCalls;

// Converts a UTF-16 argument for the call log; a null pointer shows as "(null)".
std::string U(const char16_t* text) {
    return text ? QString::fromUtf16(text).toStdString() : "(null)";
}

// Only InitMap, SetCenter, FreeMap and UpdateVehicle are logged; every other entry returns 0.
// InitMap hands back handle 5.
const MapFunctions kMapRecording{
    [](const char16_t*) -> int32_t { return 0; },
    [](int32_t, void*, int32_t zoom, const char16_t* lon, const char16_t* lat, int32_t,
       const char16_t*, int32_t, const char16_t*, int32_t* handle) -> int32_t {
        g_mapCalls.push_back("InitMap(" + std::to_string(zoom) + "," + U(lon) + "," + U(lat) + ")");
        *handle = 5;
        return 0;
    },
    [](int32_t) -> int32_t { return 0; },
    [](int32_t, int32_t, int32_t) -> int32_t { return 0; },
    [](int32_t, void*, MAP_MARKER_CALLBACK) -> int32_t { return 0; },
    [](int32_t, const char16_t* lon, const char16_t* lat, int32_t, int32_t) -> int32_t {
        g_mapCalls.push_back("SetCenter(" + U(lon) + "," + U(lat) + ")");
        return 0;
    },
    [](int32_t) -> int32_t { return 0; },
    [](int32_t) -> int32_t {
        g_mapCalls.push_back("FreeMap");
        return 0;
    },
    [](int32_t, int32_t) -> int32_t { return 0; },
    [](int32_t, int32_t, const char16_t*) -> int32_t { return 0; },
    [](int32_t, int32_t id, const char16_t* lon, const char16_t* lat, int32_t dir, int32_t,
       const char16_t* label, const char16_t*, const char16_t*) -> int32_t {
        g_mapCalls.push_back("UpdateVehicle(" + std::to_string(id) + "," + U(lon) + "," + U(lat) +
                             "," + std::to_string(dir) + "," + U(label) + ")");
        return 0;
    },
    [](int32_t, int32_t) -> int32_t { return 0; },
    [](int32_t, int32_t) -> int32_t { return 0; },
    [](int32_t, int32_t*) -> int32_t { return 0; },
    [](int32_t) -> int32_t { return 0; },
    [](int32_t, const char16_t*, const char16_t*) -> int32_t { return 0; },
    [](int32_t) -> int32_t { return 0; },
    [](double, double, double*, double*) -> int32_t { return 0; },
    [](int32_t, double, double, int32_t, double*, double*) -> int32_t { return 0; },
};

struct PositionCase {
    const char* name;
    const char* longitude;
    const char* latitude;
    bool shown;
};

void PrintTo(const PositionCase& c, std::ostream* os) {
    *os << c.name;
}

class SheetPosition : public Sheet, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(SheetPosition, ShowsTheVehicleOnlyWhereItWas) {
    const PositionCase& c = GetParam();
    int type = 0, zoom = 0;
    QString page, centreLongitude, centreLatitude;
    // The configured map centre from the settings; without a full position the map is expected to
    // open and centre there.
    CSetting::Instance()->GetMapParam(&type, &page, &centreLongitude, &centreLatitude, &zoom);
    const std::string lon = c.shown ? c.longitude : centreLongitude.toStdString();
    const std::string lat = c.shown ? c.latitude : centreLatitude.toStdString();
    ASSERT_FALSE(lon.empty());

    // The call log is global, so it is cleared before each case's sheet is built.
    g_mapCalls.clear();
    {
        // The sheet uses the logging table in place of the real map library.
        CDlgGetPicture sheet(nullptr, kMapRecording);
        sheet.AddPictures({WriteMarkerPicture(m_dir, "p", kRed)}, Terminal("", ""), Q(c.longitude),
                          Q(c.latitude), QStringLiteral("48 km/h"), 3);
        Show(sheet);
        EXPECT_EQ(sheet.HasPosition(), c.shown);
        // Waits until the map has been created and centred, at least two calls, before pressing
        // the centre button.
        QTRY_VERIFY_WITH_TIMEOUT(g_mapCalls.size() >= 2, 20000);
        sheet.CenterButton()->click();
    }
    // Zoom 16 comes from the sheet; UpdateVehicle (id 0, direction 3, the speed as label) appears
    // only with a position. The second SetCenter comes from the button, and FreeMap from
    // destroying the sheet.
    std::vector<std::string> expected{"InitMap(16," + lon + "," + lat + ")"};
    if (c.shown)
        expected.push_back("UpdateVehicle(0," + lon + "," + lat + ",3,48 km/h)");
    expected.push_back("SetCenter(" + lon + "," + lat + ")");
    expected.push_back("SetCenter(" + lon + "," + lat + ")");
    expected.push_back("FreeMap");
    EXPECT_EQ(g_mapCalls, expected);
}

// A position counts only when both coordinates are given; one alone is treated like none.
INSTANTIATE_TEST_SUITE_P(Positions, SheetPosition,
                         ::testing::Values(PositionCase{"withPosition", "121.4737010", "31.2304160",
                                                        true},
                                           PositionCase{"withoutPosition", "", "", false},
                                           PositionCase{"longitudeOnly", "121.4737010", "", false},
                                           PositionCase{"latitudeOnly", "", "31.2304160", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- saving ------------------------------------------------------------------------------

struct SaveCase {
    const char* name;
    const char* typed;  // relative to the test's folder unless absolute
    bool bmpFilter;
    const char* written;  // the file expected, "" none
    const char* source;   // ".jpg" or ".bmp"
    int message;          // language number of the message, 0 none
};

void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.name;
}

class SheetSave : public Sheet, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SheetSave, CopiesThePictureTheExtensionNames) {
    const SaveCase& c = GetParam();
    const QString first = WriteMarkerPicture(m_dir, "first", kRed);
    const QString chosen = WriteMarkerPicture(m_dir, "chosen", kMagenta);
    CDlgGetPicture sheet;
    sheet.AddPictures({first, chosen},
                      Terminal("KV/12\x01"
                               "34",
                               ""),
                      QString(), QString(), QString(), 0);
    Show(sheet);
    // Chooses the magenta picture, index 1; the proposed name numbers it from 1, hence "_2".
    PostMessageTo(sheet.ReceiverId(), WM_PICTURE_SELECT, 1);
    QApplication::processEvents();

    TempDir out;
    // Names starting with '/' are taken as they are; others go into a fresh folder.
    const std::string typed = c.typed[0] == '/' ? c.typed : out.file(c.typed);
    // An earlier file of the name is replaced.
    testsupport::WriteFileText(out.file("shot.jpg"), "earlier");
    m_savePath = Q(typed);
    // Picking the BMP filter decides the extension only when the typed name has none; "shot.JPG"
    // still gives JPEG bytes.
    m_saveFilter = c.bmpFilter ? CDlgGetPicture::BmpFilter() : QString();
    sheet.Notes()->SaveButton()->click();

    EXPECT_EQ(m_filters, QStringLiteral("JPG File (*.jpg);;BMP File(*.bmp)"));
    // The plate made fit for a file name, the time, the picture's number, with the extension
    // the file dialog checks the name with.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^KV_12_34_\\d{8}_\\d{6}_2\\.jpg$"))
                    .match(m_proposed)
                    .hasMatch())
        << m_proposed.toStdString();
    if (*c.written) {
        // The saved file must equal the chosen picture's source file byte for byte.
        EXPECT_EQ(testsupport::ReadFileBytes(out.file(c.written)),
                  testsupport::ReadFileBytes(chosen.toStdString() + c.source));
    }
    // A failure says what failed, and on the next line why.
    ASSERT_EQ(m_boxes.size(), c.message ? 1u : 0u);
    if (c.message) {
        EXPECT_EQ(m_boxes[0].section(QLatin1Char('\n'), 0, 0), Text(c.message));
        // 92902 is the write failure; its second line must start with the path and ": ", followed
        // by the reason.
        if (c.message == 92902) {
            EXPECT_TRUE(m_boxes[0].contains(QStringLiteral("\n") + Q(typed) + ": "))
                << m_boxes[0].toStdString();
        }
    }
    // Nothing else was written beside it, and the sources are whole.
    for (const char* suffix : {".jpg", ".bmp"})
        EXPECT_TRUE(Exists(chosen + suffix));
}

// Extensions match without regard to case; a missing one takes the selected filter's. An unknown
// one gives 92903, and an unwritable or missing folder gives 92902.
INSTANTIATE_TEST_SUITE_P(
    Names, SheetSave,
    ::testing::Values(SaveCase{"jpg", "shot.jpg", false, "shot.jpg", ".jpg", 0},
                      SaveCase{"upperCaseJpg", "shot.JPG", true, "shot.JPG", ".jpg", 0},
                      SaveCase{"bmp", "shot.bmp", true, "shot.bmp", ".bmp", 0},
                      SaveCase{"noExtensionJpgFilter", "picture", false, "picture.jpg", ".jpg", 0},
                      SaveCase{"noExtensionBmpFilter", "picture", true, "picture.bmp", ".bmp", 0},
                      SaveCase{"otherExtension", "shot.png", false, "", "", 92903},
                      SaveCase{"unwritableFolder", "/proc/korvane-shot.jpg", false, "", "", 92902},
                      SaveCase{"missingFolder", "none/shot.jpg", false, "", "", 92902}),
    [](const auto& info) { return std::string(info.param.name); });

struct NameCase {
    const char* name;
    const char* plate;
    const char* proposed;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class ProposedName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ProposedName, IsSafeForAFileName) {
    const NameCase& c = GetParam();
    // Ends in 3 here; the number is passed as given.
    const QDateTime now(QDate(2024, 5, 7), QTime(9, 3, 2));
    EXPECT_EQ(ProposedPictureName(QString::fromUtf8(c.plate), now, 3).toStdString(), c.proposed);
}

// With no plate, the date uses dashes and a space. Separators, control characters and leading dots
// each become '_', while inner dots, spaces and non-ASCII text are kept: "../a\\b/c" gives
// "___a_b_c".
INSTANTIATE_TEST_SUITE_P(
    Plates, ProposedName,
    ::testing::Values(NameCase{"noPlate", "", "2024-05-07 09-03-02_3"},
                      NameCase{"plate", "KV 1234", "KV 1234_20240507_090302_3"},
                      NameCase{"separators", "../a\\b/c", "___a_b_c_20240507_090302_3"},
                      NameCase{"leadingDots", "..hidden.x", "__hidden.x_20240507_090302_3"},
                      NameCase{"controlCharacters", "A\tB\x7f", "A_B__20240507_090302_3"},
                      NameCase{"recorderText",
                               "\xe4\xba\xac"
                               "A12345",
                               "\xe4\xba\xac"
                               "A12345_20240507_090302_3"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- printing ----------------------------------------------------------------------------

class SheetPrintout : public Sheet {
protected:
    void SetUp() override {
        Sheet::SetUp();
        // Without poppler's tools the PDF cannot be read back, so the printing tests are skipped
        // rather than failed.
        if (!testsupport::ProgramAvailable("pdfinfo") || !testsupport::ProgramAvailable("pdftoppm"))
            GTEST_SKIP() << "poppler-utils are not installed";
        // The shared recording must exist, since FivePictures captures from it.
        ASSERT_TRUE(Recording().error.empty()) << Recording().error;
    }

    // Two engine captures, then red, magenta and blue pictures: five, so the sixth cell is empty.
    std::vector<QString> FivePictures() {
        // Engine captures fill cells 1 and 2, so the markers land in cells 3 to 5.
        std::vector<QString> bases = CapturePictures(m_dir);
        EXPECT_EQ(bases.size(), 2u) << "the engine captured both channels";
        bases.push_back(WriteMarkerPicture(m_dir, "red", kRed));
        bases.push_back(WriteMarkerPicture(m_dir, "magenta", kMagenta));
        bases.push_back(WriteMarkerPicture(m_dir, "blue", kBlue));
        return bases;
    }
};

TEST_F(SheetPrintout, PrintsTheSheetAndTheNotesPage) {
    const std::vector<QString> bases = FivePictures();
    ASSERT_EQ(bases.size(), 5u);
    CDlgGetPicture sheet;
    sheet.AddPictures(bases, Terminal("KV 1234", "Ana Petrova"), QStringLiteral("116.3912345"),
                      QStringLiteral("39.9073210"), QStringLiteral("62 km/h"), 2);
    Show(sheet);
    QTRY_COMPARE_WITH_TIMEOUT(sheet.Map().VehicleId(), 0, 20000);
    // Magenta is chosen for the notes page.
    QTest::mouseClick(sheet.PictureWindow(3), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(sheet.GetChosen(), 3);

    // Five-character words "w000 " up to 400 characters, trimmed to 399. Its wrapped lines come
    // back from PdfWords joined by single spaces.
    QString longLine;
    for (int word = 0; longLine.size() < 400; ++word)
        longLine += QStringLiteral("w%1 ").arg(word, 3, 10, QLatin1Char('0'));
    longLine = longLine.left(400).trimmed();
    sheet.Notes()->NotesEdit()->setPlainText(QStringLiteral("Collision at the crossing\n") +
                                             longLine + QStringLiteral("\nWitness: none"));
    ASSERT_TRUE(Print(sheet));
    EXPECT_EQ(m_printDialogs, 1);
    EXPECT_TRUE(m_boxes.empty());
    // Printing uses the map's picture and leaves no snapshot path behind.
    EXPECT_TRUE(sheet.GetSnapshotPath().isEmpty()) << "the map's picture goes with the print";

    EXPECT_EQ(PdfPages(m_pdf), 2);
    const std::string words = PdfWords(m_pdf);
    // Headings by language number, the driver after ": ", the speed after a space, and the notes'
    // text.
    for (const QString& expected :
         {Text(11105), Text(11106), Text(11111) + QStringLiteral(": Ana Petrova"),
          Text(11112) + QStringLiteral(" 62 km/h"), QStringLiteral("Collision at the crossing"),
          QStringLiteral("Witness: none"), longLine}) {
        EXPECT_NE(words.find(expected.toStdString()), std::string::npos)
            << expected.toStdString() << "\n"
            << words;
    }

    // Page 1 at 40 dots per inch: the grid of 2 x 3 cells, the map below it.
    const QImage first = PdfPage(m_pdf, 1, 40, m_dir);
    ASSERT_FALSE(first.isNull());
    testsupport::SaveTestShot(first, QStringLiteral("sheet_printed_page1"));
    const QRect red = ColourBox(first, kRed.colour);
    const QRect magenta = ColourBox(first, kMagenta.colour);
    const QRect blue = ColourBox(first, kBlue.colour);
    ASSERT_FALSE(red.isEmpty() || magenta.isEmpty() || blue.isEmpty());
    // Red is cell 3 (row 1, column 3), magenta cell 4 and blue cell 5 (row 2, columns 1 and 2).
    EXPECT_LT(magenta.right(), blue.left());
    EXPECT_LT(blue.right(), red.left());
    EXPECT_LT(red.bottom(), magenta.top());
    EXPECT_NEAR(magenta.top(), blue.top(), 1);
    EXPECT_NEAR(magenta.width(), red.width(), 2);
    // The sixth cell is black; the captured pictures fill the first two.
    EXPECT_EQ(first.pixelColor(red.center().x(), magenta.center().y()), QColor(Qt::black));
    // The first row under magenta's and blue's columns holds the engine captures: neither page
    // white nor black.
    for (const QRect& column : {magenta, blue}) {
        const QColor captured = first.pixelColor(column.center().x(), red.center().y());
        EXPECT_NE(captured, QColor(Qt::white));
        EXPECT_NE(captured, QColor(Qt::black));
    }
    // The map is drawn below the grid and stays inside the page's margins.
    int lowest = -1;
    for (int y = magenta.bottom() + 2; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            if (first.pixel(x, y) != qRgb(255, 255, 255))
                lowest = y;
    EXPECT_GT(lowest, magenta.bottom() + 40) << "a map below the grid";
    EXPECT_LT(lowest, first.height() - 20) << "inside the page";

    // Page 2: the chosen picture in its own aspect.
    const QImage second = PdfPage(m_pdf, 2, 40, m_dir);
    testsupport::SaveTestShot(second, QStringLiteral("sheet_printed_page2"));
    const QRect notesPicture = ColourBox(second, kMagenta.colour);
    ASSERT_FALSE(notesPicture.isEmpty());
    // Width over height must be within 2% of the source's 320 / 120.
    const double ratio = static_cast<double>(notesPicture.width()) / notesPicture.height();
    const double source = static_cast<double>(kMagenta.size.width()) / kMagenta.size.height();
    EXPECT_NEAR(ratio / source, 1.0, 0.02) << notesPicture.width() << "x" << notesPicture.height();
}

TEST_F(SheetPrintout, NotesThatDoNotFitGoOnFurtherPages) {
    CDlgGetPicture sheet;
    sheet.AddPictures({WriteMarkerPicture(m_dir, "red", kRed)}, Terminal("", ""), QString(),
                      QString(), QString(), 0);
    Show(sheet);
    QStringList lines;
    // 80 lines are more than the notes page holds, so printing needs more than two pages.
    for (int i = 1; i <= 80; ++i)
        lines << QStringLiteral("Note line %1 of the incident").arg(i);
    sheet.Notes()->NotesEdit()->setPlainText(lines.join(QLatin1Char('\n')));
    ASSERT_TRUE(Print(sheet));
    EXPECT_GT(PdfPages(m_pdf), 2);
    const std::string words = PdfWords(m_pdf);
    for (const QString& line : lines)
        EXPECT_NE(words.find(line.toStdString() + " "), std::string::npos) << line.toStdString();
}

// Cancelled and failed prints, and a sheet of more than nine pictures: closing removes every
// picture file handed over and the map's picture.
TEST_F(Sheet, ClosingRemovesEveryFileAlsoAfterACancelledOrFailedPrint) {
    std::vector<QString> bases;
    // Twelve pictures, three past the shown nine; every one must still be removed on closing.
    for (int i = 0; i < 12; ++i)
        bases.push_back(WriteMarkerPicture(m_dir, "p" + std::to_string(i), kBlue));
    auto sheet = std::make_unique<CDlgGetPicture>();
    sheet->AddPictures(bases, Terminal("", ""), QString(), QString(), QString(), 0);
    Show(*sheet);

    m_cancelPrint = true;
    EXPECT_FALSE(Print(*sheet));
    EXPECT_EQ(m_printDialogs, 1);
    EXPECT_TRUE(sheet->GetSnapshotPath().isEmpty());
    EXPECT_TRUE(m_boxes.empty()) << "a cancelled print says nothing";
    // A cancelled print must not create the PDF file.
    EXPECT_FALSE(Exists(Q(m_pdf)));

    // A PDF file that cannot be written: the print fails and says where and why.
    m_cancelPrint = false;
    // The print dialog handler reads m_pdf at call time, so this second print goes to an
    // unwritable path.
    m_pdf = "/proc/korvane-sheet.pdf";
    EXPECT_FALSE(Print(*sheet));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].startsWith(Text(92904) + QStringLiteral("\n/proc/korvane-sheet.pdf: ")))
        << m_boxes[0].toStdString();
    // 26 is the length of "\n/proc/korvane-sheet.pdf: ", so a reason must follow the path.
    EXPECT_GT(m_boxes[0].size(), Text(92904).size() + 26) << "no reason given";
    EXPECT_TRUE(sheet->GetSnapshotPath().isEmpty());

    // Read while the sheet is open, so the map picture files can be looked for there after it is
    // gone.
    const QString folder = PrivateTempFolder();
    // Closing the notes window closes the sheet as well, which the wait below checks.
    sheet->Notes()->close();
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->isVisible(), 5000);
    // Destroying the sheet must have removed every picture file handed to it, both formats.
    sheet.reset();
    for (const QString& base : bases) {
        EXPECT_FALSE(Exists(base + ".bmp")) << base.toStdString();
        EXPECT_FALSE(Exists(base + ".jpg")) << base.toStdString();
    }
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("tresslo*")}, QDir::Files).isEmpty());
}

TEST_F(Sheet, EnterIsSwallowedAndEscapeClosesThePair) {
    CDlgGetPicture sheet;
    const QString base = WriteMarkerPicture(m_dir, "p", kRed);
    sheet.AddPictures({base}, Terminal("", ""), QString(), QString(), QString(), 0);
    Show(sheet);
    // Return on the sheet and Enter on the notes are swallowed, so neither window closes.
    QTest::keyClick(&sheet, Qt::Key_Return);
    QTest::keyClick(sheet.Notes(), Qt::Key_Enter);
    QApplication::processEvents();
    EXPECT_TRUE(sheet.isVisible());
    ASSERT_NE(sheet.Notes(), nullptr);
    EXPECT_TRUE(sheet.Notes()->isVisible());
    // Escape in the notes closes both windows; Notes() then returns null and the picture files are
    // gone.
    QTest::keyClick(sheet.Notes(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!sheet.isVisible(), 5000);
    EXPECT_EQ(sheet.Notes(), nullptr);
    EXPECT_FALSE(Exists(base + ".bmp"));
}

// The sheet and its notes window each belong to the window that opened them, so the window
// manager keeps them above it; the print dialog belongs to the notes window, where Print is.
TEST_F(Sheet, NotesSheetAndPrintDialogStayAboveTheirOwners) {
    QWidget mainWindow;
    mainWindow.resize(800, 600);
    mainWindow.show();
    // The sheet is opened from a child view, yet its transient parent must be the top-level main
    // window.
    QWidget* view = new QWidget(&mainWindow);
    CDlgGetPicture sheet(view);
    const QString base = WriteMarkerPicture(m_dir, "p", kRed);
    sheet.AddPictures({base}, Terminal("", ""), QString(), QString(), QString(), 0);
    Show(sheet);
    ASSERT_NE(sheet.Notes(), nullptr);
    ASSERT_NE(sheet.windowHandle(), nullptr);
    ASSERT_NE(sheet.Notes()->windowHandle(), nullptr);
    EXPECT_EQ(sheet.windowHandle()->transientParent(), mainWindow.windowHandle());
    EXPECT_EQ(sheet.Notes()->windowHandle()->transientParent(), sheet.windowHandle())
        << "the notes window belongs to no window and may open behind the main window";
    EXPECT_TRUE(Print(sheet));
    ASSERT_NE(m_printParent, nullptr);
    // The print dialog's parent lies in the notes window, where the Print button is.
    EXPECT_EQ(m_printParent->window(), sheet.Notes());
    // Printing must not change the notes window's owner or hide it.
    EXPECT_EQ(sheet.Notes()->windowHandle()->transientParent(), sheet.windowHandle());
    EXPECT_TRUE(sheet.Notes()->isVisible());
    sheet.reject();
}

}  // namespace
