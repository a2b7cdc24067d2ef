/*
 * Tests CPrintWnd's printing and bitmap saving against outside tools. The print dialog is swapped
 * for a handler that either cancels or points the printer at a PDF file in a temporary folder. A
 * test sets an owner callback that draws each page, and optionally a page counter, then calls
 * Print. Print returns false when the dialog is cancelled, and otherwise draws on a worker and
 * reports through PrintFinished with a success flag and an error text. The resulting PDF is read
 * back with the poppler tools, and WriteBmpFile and SaveWindowBitmap output is checked with
 * ImageMagick.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <string>
#include <vector>

#include "PermissionOverride.h"
#include "PrintWnd.h"
#include "RunProgram.h"
#include "TestSupport.h"

namespace {

using testsupport::ProgramResult;
using testsupport::RunProgram;
using testsupport::TempDir;

// Returns the tool's standard output, or "failed: " and its error text, so a failing tool shows up
// in the assertion message instead of stopping the test.
std::string Output(const std::vector<std::string>& argv) {
    ProgramResult result;
    if (!RunProgram(argv, &result) || result.exitCode != 0)
        return "failed: " + result.err;
    return result.out;
}

bool HaveTool(const char* name) {
    return testsupport::ProgramAvailable(name);
}

// The printer answers with a PDF file, or the operator cancels.
class PrintJob : public ::testing::Test {
protected:
    void SetUp() override {
        // Counts each dialog call; a cancel returns false, and otherwise the printer is made to
        // write a PDF into this fixture's folder.
        CPrintWnd::SetPrintDialogHandler([this](QPrinter* printer, QWidget*) {
            ++m_dialogs;
            if (m_cancel)
                return false;
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(QString::fromStdString(Pdf()));
            return true;
        });
    }
    // The handler captures this, so it is cleared before the fixture is destroyed and later tests
    // cannot call into a freed fixture.
    void TearDown() override { CPrintWnd::SetPrintDialogHandler({}); }
    std::string Pdf() const { return m_dir.file("print.pdf"); }

    TempDir m_dir;
    bool m_cancel = false;
    int m_dialogs = 0;
};

struct PageCall {
    int page;
    QRect rect;
    double scaleX, scaleY;
};

TEST_F(PrintJob, PrintsTheOwnersTwoPages) {
    if (!HaveTool("pdfinfo") || !HaveTool("pdftotext"))
        GTEST_SKIP() << "poppler-utils are not installed";
    CPrintWnd print;
    std::vector<PageCall> calls;
    QFont font;
    print.SetOwner([&](int page, QPainter& painter, const QRect& rect, double sx, double sy) {
        calls.push_back({page, rect, sx, sy});
        // Keeps the font CPrintWnd set on the painter before calling the owner; for example a
        // scale of 6.25 must give a pixel size of round(56.25) = 56.
        font = painter.font();
        painter.drawText(rect.adjusted(200, 200, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("Incident note page %1").arg(page));
    });
    QSignalSpy finished(&print, &CPrintWnd::PrintFinished);
    ASSERT_TRUE(print.Print());
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(finished.at(0).at(0).toBool(), true);
    EXPECT_FALSE(print.IsPrinting());

    // With no page counter, the owner is asked for exactly two pages, numbered from 1.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].page, 1);
    EXPECT_EQ(calls[1].page, 2);
    for (const PageCall& c : calls) {
        EXPECT_EQ(c.rect, QRect(0, 0, print.GetPageWidth(), print.GetPageHeight()));
        EXPECT_GT(c.rect.width(), 1000);
        // A 600-dpi printer against the screen's 96 or so.
        EXPECT_GT(c.scaleX, 5.0);
        EXPECT_GT(c.scaleY, 5.0);
    }
    EXPECT_EQ(font.family(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(font.pixelSize(), qRound(calls[0].scaleX * 9));

    const std::string info = Output({"pdfinfo", Pdf()});
    const size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    // atoi reads the number after the 6 characters of "Pages:", skipping the spaces before it.
    EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 2) << info;
    const std::string text = Output({"pdftotext", "-layout", Pdf(), "-"});
    EXPECT_NE(text.find("Incident note page 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Incident note page 2"), std::string::npos) << text;
}

// The owner counts its pages on the worker, with the printer's painter; none is a failure.
struct PageCountCase {
    const char* name;
    int count;    // -1: the owner does not count
    int printed;  // pages in the PDF file
    bool ok;
};

// Gives gtest the case name to print instead of the struct's raw bytes.
void PrintTo(const PageCountCase& c, std::ostream* os) {
    *os << c.name;
}

class PrintPageCount : public PrintJob, public ::testing::WithParamInterface<PageCountCase> {};

TEST_P(PrintPageCount, PrintsThePagesTheOwnerCounts) {
    const PageCountCase& c = GetParam();
    if (!HaveTool("pdfinfo"))
        GTEST_SKIP() << "poppler-utils are not installed";
    CPrintWnd print;
    std::vector<int> pages;
    QRect countedRect;
    print.SetOwner([&](int page, QPainter& painter, const QRect& rect, double, double) {
        pages.push_back(page);
        painter.drawText(rect.adjusted(300, 300, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("page %1").arg(page));
    });
    if (c.count >= 0) {
        print.SetPageCount([&](QPainter& painter, const QRect& rect, double sx, double sy) {
            EXPECT_TRUE(painter.isActive());
            // The horizontal scale is kResolution divided by the screen's rounded logical dpi; for
            // example 600 over 96 gives 6.25.
            EXPECT_DOUBLE_EQ(sx,
                             static_cast<double>(CPrintWnd::kResolution) /
                                 qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchX()));
            EXPECT_GT(sy, 1.0);
            countedRect = rect;
            return c.count;
        });
    }
    QSignalSpy finished(&print, &CPrintWnd::PrintFinished);
    ASSERT_TRUE(print.Print());
    ASSERT_TRUE(finished.wait(20000));
    // A count of 0 draws no page and finishes with false.
    EXPECT_EQ(finished.at(0).at(0).toBool(), c.ok);

    std::vector<int> expected;
    for (int page = 1; page <= c.printed; ++page)
        expected.push_back(page);
    EXPECT_EQ(pages, expected);
    if (c.count >= 0) {
        // The printable part of A4 or Letter at 600 dots per inch.
        EXPECT_NEAR(countedRect.width() / 600.0, 8.0, 0.6) << countedRect.width();
        EXPECT_NEAR(countedRect.height() / 600.0, 10.8, 0.8) << countedRect.height();
    }
    // The PDF is checked only on success; a failed print gives no page count to compare.
    if (c.ok) {
        const std::string info = Output({"pdfinfo", Pdf()});
        const size_t at = info.find("Pages:");
        ASSERT_NE(at, std::string::npos) << info;
        EXPECT_EQ(std::atoi(info.c_str() + at + 6), c.printed) << info;
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, PrintPageCount,
                         ::testing::Values(PageCountCase{"notCounted", -1, 2, true},
                                           PageCountCase{"one", 1, 1, true},
                                           PageCountCase{"five", 5, 5, true},
                                           PageCountCase{"none", 0, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrintJob, CancelPrintsNothing) {
    m_cancel = true;
    CPrintWnd print;
    int pages = 0;
    print.SetOwner([&](int, QPainter&, const QRect&, double, double) { ++pages; });
    // Print returns false at once when the dialog is cancelled, so no worker starts; the wait
    // gives any stray page drawing time to show before pages and the file are checked.
    EXPECT_FALSE(print.Print());
    EXPECT_EQ(m_dialogs, 1);
    EXPECT_FALSE(print.IsPrinting());
    QTest::qWait(50);
    EXPECT_EQ(pages, 0);
    EXPECT_TRUE(testsupport::ReadFileBytes(Pdf()).empty());
}

TEST_F(PrintJob, ACancelledPrintStopsBeforeTheNextPage) {
    CPrintWnd print;
    std::vector<int> pages;
    print.SetOwner([&](int page, QPainter&, const QRect&, double, double) {
        pages.push_back(page);
        // The cancel comes from inside the drawing of page 1, so page 2 is never drawn and
        // PrintFinished reports false.
        print.CancelPrint();
    });
    QSignalSpy finished(&print, &CPrintWnd::PrintFinished);
    ASSERT_TRUE(print.Print());
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(finished.at(0).at(0).toBool(), false);
    EXPECT_EQ(pages, std::vector<int>{1});
}

TEST_F(PrintJob, DestroyingTheWindowWaitsForItsPrint) {
    std::vector<int> pages;
    {
        CPrintWnd print;
        print.SetOwner([&](int page, QPainter&, const QRect&, double, double) {
            QThread::msleep(50);
            pages.push_back(page);
        });
        ASSERT_TRUE(print.Print());
    }
    // The window is destroyed while page 1 is still drawing; its destructor must wait for the
    // worker, or the worker would use the freed window, and at most the two pages can have been
    // drawn.
    EXPECT_LE(pages.size(), 2u);
}

// A PDF file the folder does not take: the print fails, says which file and why, and leaves
// the folder as it was: no new file, an earlier one under the name unchanged, no temporary.
class PrintToLockedFolder : public PrintJob, public ::testing::WithParamInterface<bool> {};

TEST_P(PrintToLockedFolder, FailsWithTheFileAndWhyAndLeavesTheFolderAsItWas) {
    const bool earlier = GetParam();
    const std::vector<uint8_t> before{'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    if (earlier) {
        ASSERT_TRUE(testsupport::WriteFileBytes(Pdf(), before));
    }
    const QString folder = QString::fromStdString(m_dir.path());
    // Recorded before the print, so it can be compared afterwards to show no file, new or
    // temporary, was left in the folder.
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden);
    // Read and search only, so nothing can be created or renamed in the folder.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    CPrintWnd print;
    int pages = 0;
    print.SetOwner([&](int, QPainter&, const QRect&, double, double) { ++pages; });
    QSignalSpy finished(&print, &CPrintWnd::PrintFinished);
    {
        // Root passes over permissions; the operator does not.
        testsupport::NoPermissionOverride asOperator;
        ASSERT_TRUE(print.Print());
        ASSERT_TRUE(finished.wait(20000));
    }
    // Gives write permission back so the temporary folder can be removed.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Both pages are still drawn; the failure comes only when the PDF file is written.
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(finished.at(0).at(0).toBool(), false);
    // The error text is the PDF path, then ": Permission denied".
    EXPECT_EQ(finished.at(0).at(1).toString(),
              QString::fromStdString(Pdf()) + QStringLiteral(": Permission denied"));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden), entries);
    if (earlier) {
        EXPECT_EQ(testsupport::ReadFileBytes(Pdf()), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, PrintToLockedFolder, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "anEarlierFile" : "aNewFile");
});

// BMP files: packed bottom-up rows of any width, padded in the file to 4 bytes.
class BmpWidth : public ::testing::TestWithParam<int> {};

TEST_P(BmpWidth, RowsArePaddedAndReadBackByImageMagick) {
    if (!HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const int width = GetParam();
    const int height = 3;
    // Pixel (x, y) from the top has B = 10 x + 1, G = 50 y + 2, R = 7.
    std::vector<uint8_t> pixels;
    // Rows go into the buffer bottom row first, as a BMP stores them, so row is the distance from
    // the top and the first three bytes are the lowest row's leftmost pixel.
    for (int row = height - 1; row >= 0; --row) {
        for (int x = 0; x < width; ++x) {
            pixels.push_back(static_cast<uint8_t>(10 * x + 1));
            pixels.push_back(static_cast<uint8_t>(50 * row + 2));
            pixels.push_back(7);
        }
    }
    TempDir dir;
    const std::string path = dir.file("w.bmp");
    ASSERT_EQ(CPrintWnd::WriteBmpFile(path.c_str(), pixels.data(), width, height), 1);

    const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
    // Each row of 3 bytes per pixel is rounded up to 4: width 1 gives 4, width 4 gives 12, width 5
    // gives 16.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    // 54 header bytes, a 14-byte file header and a 40-byte info header, before the padded rows.
    ASSERT_EQ(bytes.size(), 54 + stride * height);
    // Little-endian header fields: file size at byte 2, image size at 34, and bits per pixel, 24,
    // at 28.
    const uint32_t fileSize = bytes[2] | bytes[3] << 8 | bytes[4] << 16 | bytes[5] << 24;
    const uint32_t imageSize = bytes[34] | bytes[35] << 8 | bytes[36] << 16 | bytes[37] << 24;
    EXPECT_EQ(fileSize, bytes.size());
    EXPECT_EQ(imageSize, stride * height);
    EXPECT_EQ(bytes[28], 24);

    // ImageMagick's own reading of each pixel.
    const std::string text = Output({"convert", path, "-depth", "8", "txt:-"});
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            char expected[64];
            // ImageMagick lists each pixel as "x,y: (R,G,B)" counted from the top, while the
            // buffer holds B, G and R.
            std::snprintf(expected, sizeof expected, "%d,%d: (7,%d,%d)", x, y, 50 * y + 2,
                          10 * x + 1);
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, BmpWidth, ::testing::Values(1, 2, 3, 4, 5),
                         [](const auto& info) { return "width" + std::to_string(info.param); });

// Zero width or height, null pixels, a null path, a path under /proc and a path in a missing
// folder each give 0, and none of them leaves a.bmp behind.
TEST(BmpFileRefusals, AnEmptyAreaOrAFileThatCannotBeWrittenGivesZero) {
    TempDir dir;
    const uint8_t pixel[3] = {1, 2, 3};
    EXPECT_EQ(CPrintWnd::WriteBmpFile(dir.file("a.bmp").c_str(), pixel, 0, 1), 0);
    EXPECT_EQ(CPrintWnd::WriteBmpFile(dir.file("a.bmp").c_str(), pixel, 1, 0), 0);
    EXPECT_EQ(CPrintWnd::WriteBmpFile(dir.file("a.bmp").c_str(), nullptr, 1, 1), 0);
    EXPECT_EQ(CPrintWnd::WriteBmpFile(nullptr, pixel, 1, 1), 0);
    EXPECT_EQ(CPrintWnd::WriteBmpFile("/proc/korvane.bmp", pixel, 1, 1), 0);
    EXPECT_EQ(CPrintWnd::WriteBmpFile(dir.file("none/a.bmp").c_str(), pixel, 1, 1), 0);
    EXPECT_TRUE(testsupport::ReadFileBytes(dir.file("a.bmp")).empty());
}

// A window 403 pixels wide is saved 400 wide; its picture compared by ImageMagick.
TEST(SaveWindowBitmap, CutsTheWidthToAMultipleOfFour) {
    // A plain window of one colour, so every pixel of the saved picture can be compared with a
    // filled reference.
    if (!HaveTool("compare") || !HaveTool("identify"))
        GTEST_SKIP() << "ImageMagick is not installed";
    QWidget window;
    window.resize(403, 61);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(20, 120, 220));
    window.setPalette(palette);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    TempDir dir;
    const std::string saved = dir.file("window.bmp");
    // SaveWindowBitmap returns 1 on success, and identify must report a BMP3 of 400 by 61, the
    // width cut from 403 down to a multiple of 4.
    ASSERT_EQ(CPrintWnd::SaveWindowBitmap(&window, QString::fromStdString(saved)), 1);
    EXPECT_EQ(Output({"identify", "-format", "%m %wx%h", saved}), "BMP3 400x61");

    QImage reference(400, 61, QImage::Format_RGB888);
    reference.fill(QColor(20, 120, 220));
    const std::string expected = dir.file("expected.png");
    ASSERT_TRUE(reference.save(QString::fromStdString(expected)));
    ProgramResult result;
    ASSERT_TRUE(
        RunProgram({"compare", "-metric", "AE", saved, expected, dir.file("diff.png")}, &result));
    // compare writes the number of differing pixels to its error output, so "0" means they all
    // match; on a mismatch the pixel at (5, 5) is printed.
    EXPECT_EQ(result.err, "0") << "pixels that differ; "
                               << Output(
                                      {"convert", saved, "-format", "%[pixel:p{5,5}]", "info:-"});
}

}  // namespace
