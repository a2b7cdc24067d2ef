#pragma once

// CPrintWnd: a hidden window that prints its owner's pages and saves window pictures as 24-bit
// BMP files.
//
// Print asks for the printer on the UI thread, sets it to kResolution dots per inch and then
// prints on a worker: the owner's page callback is called there for each page from 1 with the
// printer's painter, the page rectangle and the printer-to-screen scales. There are two pages
// unless the owner's page-count callback, asked first on the worker with the same painter,
// says otherwise. Both must draw from what they hold (no widgets, no QPixmap) and keep that
// unchanged until PrintFinished. A print can be cancelled; destroying the window cancels and
// waits for the worker.
//
// Printed to a file, the document is made in memory and written like every other output of
// the program: to a temporary name beside the chosen one, which it takes only once the whole
// document is on the disk; a document the PDF writer did not finish, or a disk that does not
// take it, leaves nothing new under the chosen name. Sent to a printer, the print system's
// refusal of the job counts as a failure.

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QImage;
class QPainter;
class QPrinter;

class CPrintWnd : public QWidget {
    Q_OBJECT
public:
    // Pages printed when the owner does not count them, from 1 to kLastPage.
    static constexpr int kLastPage = 2;
    // The printer's resolution in dots per inch: page rectangles and painters are in these
    // dots.
    static constexpr int kResolution = 600;

    using PageCallback = std::function<void(int page, QPainter& painter, const QRect& pageRect,
                                            double scaleX, double scaleY)>;
    // The number of pages to print; 0 or less prints nothing and fails the print.
    using PageCountCallback =
        std::function<int(QPainter& painter, const QRect& pageRect, double scaleX, double scaleY)>;
    // Shows the print dialog for `printer`: true when the operator chose to print. Tests answer
    // it (printing to a PDF file); an empty handler restores the real dialog.
    using PrintDialogHandler = std::function<bool(QPrinter* printer, QWidget* parent)>;
    static void SetPrintDialogHandler(PrintDialogHandler handler);

    explicit CPrintWnd(QWidget* parent = nullptr);
    ~CPrintWnd() override;

    void SetOwner(PageCallback callback) { m_owner = std::move(callback); }
    void SetPageCount(PageCountCallback callback) { m_pageCount = std::move(callback); }

    // Asks for the printer, with the print dialog over `dialogOwner` (this window's parent when
    // null), and starts printing: false when the dialog was cancelled, a print is running
    // already or the document could not be started.
    bool Print(QWidget* dialogOwner = nullptr);
    bool IsPrinting() const { return m_worker.joinable(); }
    // Stops after the page being printed; the document is aborted.
    void CancelPrint() { m_cancel.store(true); }
    // Waits for a running print (tests, shut-down).
    void WaitForPrint();

    // Set while a print runs: the caption font ("Times New Roman" at 9 screen pixels scaled to
    // the printer, through fontconfig), the page in printer pixels and the resolutions.
    QFont GetFont() const { return m_font; }
    int GetPageWidth() const { return m_pageWidth; }
    int GetPageHeight() const { return m_pageHeight; }

    // The window's client area, its width cut to a multiple of 4, as a BMP file: 1 written,
    // 0 not.
    static int SaveWindowBitmap(QWidget* window, const QString& path);
    // The rectangle of a picture as a 24-bit BMP file of the rectangle's size: 1 or 0.
    static int SaveDcRectBitmap(const char* path, const QImage& picture, const QRect& rect);
    // Packed bottom-up B, G, R rows (width * 3 bytes each) as a BMP file, its rows padded to
    // 4 bytes. 1 written whole; 0 for an empty area or a file that could not be written whole
    // (an earlier file stays as it was).
    static int WriteBmpFile(const char* path, const uint8_t* pixels, int width, int height);

signals:
    // Once per started print, on the UI thread: true when every page was printed (and the
    // file written, or the job taken by the print system). A failure says what failed and why
    // in `why` ("<file>: No space left on device"); a cancelled print has none.
    void PrintFinished(bool ok, const QString& why);

private:
    // What a print came to, found on the worker.
    struct Outcome {
        enum Kind { kPrinted, kCancelled, kNotStarted, kNotFinished, kNotWritten, kRefused };
        Kind kind = kPrinted;
        int error = 0;   // kNotWritten: the errno
        QString detail;  // kRefused: the print system's words
    };
    Outcome PrintPages(QPrinter* printer);
    // The document held in memory, written under the chosen file name.
    Outcome WriteDocument();
    QString Describe(const Outcome& outcome) const;
    void CloseDocument();

    QFont m_font;
    int m_pageHeight = 0;
    int m_pageWidth = 0;
    int m_printerDpiX = 0;
    int m_printerDpiY = 0;
    int m_screenDpiX = 0;
    int m_screenDpiY = 0;
    PageCallback m_owner;
    PageCountCallback m_pageCount;
    std::unique_ptr<QPrinter> m_printer;
    // Printing to a file: the chosen name, and the file in memory the PDF writer writes.
    QString m_target;
    int m_document = -1;
    int m_documentError = 0;  // why no file in memory could be made
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
};
