#include "PrintWnd.h"

#include <QGuiApplication>
#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <cmath>
#include <mutex>
#include <vector>

#include "BmpFile.h"
#include "LogWriter.h"
#include "TextConvert.h"

namespace {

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
}

void CPrintWnd::WaitForPrint() {
    if (m_worker.joinable())
        m_worker.join();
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
        const bool ok = PrintPages(m_printer.get());
        QMetaObject::invokeMethod(
            this,
            [this, ok] {
                WaitForPrint();
                m_printer.reset();
                emit PrintFinished(ok);
            },
            Qt::QueuedConnection);
    });
    return true;
}

bool CPrintWnd::PrintPages(QPrinter* printer) {
    QPainter painter;
    if (!painter.begin(printer)) {
        KLOG(2, "print: the document could not be started");
        return false;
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
    if (lastPage <= 0)
        KLOG(2, "print: the owner has no page to print");
    for (int page = 1; page <= lastPage; ++page) {
        if (m_cancel.load() || (page > 1 && !printer->newPage())) {
            lastPage = 0;
            break;
        }
        painter.save();
        if (m_owner)
            m_owner(page, painter, pageRect, scaleX, scaleY);
        painter.restore();
        if (printer->printerState() == QPrinter::Error) {
            KLOG(2, "print: page %d failed", page);
            lastPage = 0;
            break;
        }
    }
    if (lastPage <= 0) {
        painter.end();
        printer->abort();
        return false;
    }
    return painter.end() && printer->printerState() != QPrinter::Error;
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
