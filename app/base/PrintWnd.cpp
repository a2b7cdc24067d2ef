#include "PrintWnd.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "BmpFile.h"
#include "FileUtil.h"
#include "Language.h"
#include "LogWriter.h"
#include "TextConvert.h"

namespace {

// What a failed print says after the file or printer it went to.
constexpr int kTextNotStarted = 92905;
constexpr int kTextNotFinished = 92906;

std::mutex g_dialogLock;
CPrintWnd::PrintDialogHandler g_dialog;

bool RunPrintDialog(QPrinter* printer, QWidget* parent) {
    CPrintWnd::PrintDialogHandler handler;
    {
        std::lock_guard<std::mutex> guard(g_dialogLock);
        handler = g_dialog;
    }
    if (handler)
        return handler(printer, parent);
    QPrintDialog dialog(printer, parent);
    // The whole document: no selection, no page range. Printing to a file stays, since a PDF
    // file is what most Linux desks print to.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return dialog.exec() == QDialog::Accepted;
}

// Everything written into a file, read from its start; false when it cannot be read.
bool ReadWhole(int fd, QByteArray* bytes) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size < 0 || st.st_size > (qint64(1) << 31) - 1)
        return false;
    bytes->resize(static_cast<qsizetype>(st.st_size));
    qint64 done = 0;
    while (done < st.st_size) {
        const ssize_t n =
            pread(fd, bytes->data() + done, static_cast<size_t>(st.st_size - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// A PDF document as its writer ends it: the header at the start, the end-of-file mark last.
bool IsWholePdf(const QByteArray& pdf) {
    return pdf.startsWith("%PDF-") && pdf.right(64).contains("%%EOF");
}

// What the print system answered to the job this thread handed it last (Qt hands its jobs to
// CUPS and does not look at the answer; CUPS keeps it for each thread): empty when it took the
// job or none was handed over.
QString PrintSystemRefusal() {
    void* cups = dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!cups)
        return {};
    using LastError = int (*)();
    using LastErrorText = const char* (*)();
    const auto lastError = reinterpret_cast<LastError>(dlsym(cups, "cupsLastError"));
    const auto lastErrorText = reinterpret_cast<LastErrorText>(dlsym(cups, "cupsLastErrorString"));
    // Statuses from 0x0400 on are the client's and the server's errors.
    constexpr int kFirstError = 0x0400;
    QString refusal;
    if (lastError && lastError() >= kFirstError) {
        const char* text = lastErrorText ? lastErrorText() : nullptr;
        refusal = text && *text
                      ? QString::fromUtf8(text)
                      : QStringLiteral("IPP status 0x%1").arg(lastError(), 4, 16, QLatin1Char('0'));
    }
    dlclose(cups);
    return refusal;
}

}  // namespace

void CPrintWnd::SetPrintDialogHandler(PrintDialogHandler handler) {
    std::lock_guard<std::mutex> guard(g_dialogLock);
    g_dialog = std::move(handler);
}

CPrintWnd::CPrintWnd(QWidget* parent) : QWidget(parent) {
    hide();
}

CPrintWnd::~CPrintWnd() {
    m_cancel.store(true);
    WaitForPrint();
    CloseDocument();
}

void CPrintWnd::WaitForPrint() {
    if (m_worker.joinable())
        m_worker.join();
}

void CPrintWnd::CloseDocument() {
    if (m_document >= 0)
        ::close(m_document);
    m_document = -1;
    m_documentError = 0;
}

bool CPrintWnd::Print(QWidget* dialogOwner) {
    if (IsPrinting())
        return false;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(QStringLiteral("Print"));
    if (!RunPrintDialog(printer.get(), dialogOwner ? dialogOwner : parentWidget()))
        return false;
    // A fixed resolution, whatever the printer offers, so that pages look alike everywhere.
    printer->setResolution(kResolution);

    // A PDF file: the writer writes into a file in memory, which becomes the chosen file once
    // the document is whole. The writer itself would let a full disk cut it short unnoticed.
    CloseDocument();
    m_target.clear();
    if (printer->outputFormat() == QPrinter::PdfFormat) {
        m_target = printer->outputFileName();
        m_document = memfd_create("korvane-print", MFD_CLOEXEC);
        if (m_document < 0) {
            m_documentError = errno;
            KLOG(2, "print: no room in memory for the document: %s", std::strerror(errno));
        } else {
            printer->setOutputFileName(QStringLiteral("/proc/self/fd/%1").arg(m_document));
        }
    }

    // Resolutions and the font are taken here, on the UI thread.
    const QScreen* screen = QGuiApplication::primaryScreen();
    m_screenDpiX = screen ? qRound(screen->logicalDotsPerInchX()) : 96;
    m_screenDpiY = screen ? qRound(screen->logicalDotsPerInchY()) : 96;
    if (m_screenDpiX <= 0 || m_screenDpiY <= 0)
        m_screenDpiX = m_screenDpiY = 96;
    m_printerDpiX = printer->logicalDpiX();
    m_printerDpiY = printer->logicalDpiY();
    m_pageWidth = printer->width();
    m_pageHeight = printer->height();
    m_font = QFont(QStringLiteral("Times New Roman"));
    m_font.setPixelSize(std::max(1, qRound(static_cast<double>(m_printerDpiX) / m_screenDpiX * 9)));
    m_font.setWeight(QFont::Normal);

    m_printer = std::move(printer);
    m_cancel.store(false);
    m_worker = std::thread([this] {
        Outcome outcome;
        if (!m_target.isEmpty() && m_document < 0) {
            outcome.kind = Outcome::kNotWritten;
            outcome.error = m_documentError;
        } else {
            outcome = PrintPages(m_printer.get());
            if (outcome.kind == Outcome::kPrinted && !m_target.isEmpty())
                outcome = WriteDocument();
        }
        QMetaObject::invokeMethod(
            this,
            [this, outcome] {
                WaitForPrint();
                const QString why = Describe(outcome);
                m_printer.reset();
                CloseDocument();
                emit PrintFinished(outcome.kind == Outcome::kPrinted, why);
            },
            Qt::QueuedConnection);
    });
    return true;
}

CPrintWnd::Outcome CPrintWnd::PrintPages(QPrinter* printer) {
    Outcome outcome;
    QPainter painter;
    if (!painter.begin(printer)) {
        KLOG(2, "print: the document could not be started");
        outcome.kind = Outcome::kNotStarted;
        return outcome;
    }
    painter.setFont(m_font);
    const QRect pageRect(0, 0, m_pageWidth, m_pageHeight);
    const double scaleX = static_cast<double>(m_printerDpiX) / m_screenDpiX;
    const double scaleY = static_cast<double>(m_printerDpiY) / m_screenDpiY;
    int lastPage = kLastPage;
    if (m_pageCount) {
        painter.save();
        lastPage = m_pageCount(painter, pageRect, scaleX, scaleY);
        painter.restore();
    }
    if (lastPage <= 0) {
        KLOG(2, "print: the owner has no page to print");
        outcome.kind = Outcome::kNotFinished;
    }
    for (int page = 1; page <= lastPage; ++page) {
        if (m_cancel.load()) {
            outcome.kind = Outcome::kCancelled;
            break;
        }
        if (page > 1 && !printer->newPage()) {
            outcome.kind = Outcome::kNotFinished;
            break;
        }
        painter.save();
        if (m_owner)
            m_owner(page, painter, pageRect, scaleX, scaleY);
        painter.restore();
        if (printer->printerState() == QPrinter::Error) {
            KLOG(2, "print: page %d failed", page);
            outcome.kind = Outcome::kNotFinished;
            break;
        }
    }
    if (outcome.kind != Outcome::kPrinted) {
        painter.end();
        printer->abort();
        return outcome;
    }
    if (!painter.end() || printer->printerState() == QPrinter::Error) {
        KLOG(2, "print: the document could not be finished");
        outcome.kind = Outcome::kNotFinished;
        return outcome;
    }
    // Sent to a printer: the job went to the print system as the painter ended.
    if (m_target.isEmpty()) {
        outcome.detail = PrintSystemRefusal();
        if (!outcome.detail.isEmpty()) {
            KLOG(2, "print: the print system refused the job: %s", qPrintable(outcome.detail));
            outcome.kind = Outcome::kRefused;
        }
    }
    return outcome;
}

CPrintWnd::Outcome CPrintWnd::WriteDocument() {
    Outcome outcome;
    QByteArray pdf;
    if (!ReadWhole(m_document, &pdf) || !IsWholePdf(pdf)) {
        KLOG(2, "print: the PDF writer did not finish %s", qPrintable(m_target));
        outcome.kind = Outcome::kNotFinished;
        return outcome;
    }
    // To a temporary name beside the chosen one, synced, then renamed over it.
    errno = 0;
    const FileReplace written =
        ReplaceRegularFile(QFile::encodeName(m_target).toStdString(), pdf.constData(),
                           static_cast<size_t>(pdf.size()));
    if (written != FileReplace::kWritten) {
        outcome.kind = Outcome::kNotWritten;
        outcome.error = errno ? errno : EIO;
        KLOG(2, "print: %s could not be written: %s", qPrintable(m_target),
             std::strerror(outcome.error));
    }
    return outcome;
}

QString CPrintWnd::Describe(const Outcome& outcome) const {
    // The file, or the printer, and then what failed.
    const QString where = !m_target.isEmpty() ? m_target
                          : m_printer         ? m_printer->printerName()
                                              : QString();
    const auto text = [](int number) { return CLanguage::Instance()->GetString(number); };
    switch (outcome.kind) {
        case Outcome::kPrinted:
        case Outcome::kCancelled:
            return {};
        case Outcome::kNotStarted:
            return where + QStringLiteral(": ") + text(kTextNotStarted);
        case Outcome::kNotFinished:
            return where + QStringLiteral(": ") + text(kTextNotFinished);
        case Outcome::kNotWritten:
            return where + QStringLiteral(": ") +
                   QString::fromLocal8Bit(std::strerror(outcome.error ? outcome.error : EIO));
        case Outcome::kRefused:
            return where + QStringLiteral(": ") + outcome.detail;
    }
    return {};
}

// Pictures --------------------------------------------------------------------------------

int CPrintWnd::SaveWindowBitmap(QWidget* window, const QString& path) {
    if (!window)
        return 0;
    const int width = window->width() / 4 * 4;
    const int height = window->height();
    if (width <= 0 || height <= 0)
        return 0;
    // On X11 a shown window is taken from the screen, so the pictures the engine draws into
    // native child windows are in it.
    QImage picture;
    if (QGuiApplication::platformName() == QLatin1String("xcb") && window->isVisible()) {
        if (QScreen* screen = window->screen())
            picture = screen->grabWindow(window->winId(), 0, 0, width, height).toImage();
    }
    if (picture.isNull())
        picture = window->grab(QRect(0, 0, width, height)).toImage();
    char ansi[260];
    if (WideToAnsi(path, ansi, sizeof ansi) == 0)
        return 0;
    return SaveDcRectBitmap(ansi, picture, QRect(0, 0, width, height));
}

int CPrintWnd::SaveDcRectBitmap(const char* path, const QImage& picture, const QRect& rect) {
    if (!path || picture.isNull() || rect.isEmpty())
        return 0;
    const QImage part = picture.copy(rect).convertToFormat(QImage::Format_BGR888);
    if (part.isNull())
        return 0;
    const int width = part.width();
    const int height = part.height();
    const size_t row = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> pixels(row * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Format_BGR888 keeps B, G, R in memory order; rows go bottom up.
        std::copy_n(part.constScanLine(y), row,
                    pixels.data() + static_cast<size_t>(height - 1 - y) * row);
    }
    return WriteBmpFile(path, pixels.data(), width, height);
}

int CPrintWnd::WriteBmpFile(const char* path, const uint8_t* pixels, int width, int height) {
    if (!path || !*path || !pixels || width <= 0 || height <= 0)
        return 0;
    const FileReplace result = ::WriteBmpFile(path, pixels, width, height, BmpRows::kBottomUp);
    if (result != FileReplace::kWritten) {
        KLOG(2, "print window: %s could not be written", path);
        return 0;
    }
    return 1;
}
