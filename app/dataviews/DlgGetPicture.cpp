/*
 * Runs the picture sheet. The video view's captures come in through AddPictures, and OnInitDialog
 * loads their BMPs into up to nine grid windows, fills the driver and speed texts, starts the map
 * and opens the notes dialog beside the sheet. Clicks in the grid arrive as WM_PICTURE_SELECT
 * messages; they set m_chosen and point the notes at that picture, and the notes call
 * SaveChosenPicture and PrintSheet back. Printing works from a shared SheetPrint copy and a map
 * snapshot file, which DeleteSnapshot removes only while no print runs. CloseSheet, reached
 * through done or the destructor, stops the print, the map and the notes, then deletes every
 * capture file.
 */
#include "DlgGetPicture.h"

#include <QDateTime>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "AppMessageBox.h"
#include "CxTextButton.h"
#include "Language.h"
#include "LogWriter.h"
#include "PictureSave.h"
#include "PrintWnd.h"
#include "SaveFileAsk.h"
#include "Setting.h"
#include "SheetGrid.h"
#include "ShellFunctions.h"
#include "TextConvert.h"
#include "WndImg.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 680;
constexpr int kTextHeight = 20;
// Pictures are 352 x 240; on screen the grid is half as high as that for its width.
constexpr int kAspectWidth = 352;
constexpr int kPrintAspectHeight = 240;
constexpr int kScreenAspectHeight = 120;

QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

// A function-local static, so the handler set by SetSaveDialogHandler lives for the whole program
// and starts out empty.
CDlgGetPicture::SaveDialogHandler& SaveDialog() {
    static CDlgGetPicture::SaveDialogHandler handler;
    return handler;
}

QString RunSaveDialog(QWidget* parent, const QString& proposed, const QString& filters,
                      QString* selected) {
    // A non-empty handler replaces the real dialog completely; an empty one, as set by
    // SetSaveDialogHandler, falls through to the real dialog.
    if (SaveDialog())
        return SaveDialog()(parent, proposed, filters, selected);
    // The dialog asks before replacing a file, the name checked with its extension.
    SaveFileAsk ask;
    // In the output folder, where captures and the program's other outputs go.
    ask.folder = CSetting::Instance()->GetOutputPath(true);
    ask.proposedName = proposed;
    ask.otherExtensionsStay = true;  // refused with a message, never saved under another name
    // The callers join the filters with ";;", so splitting on it gives back one entry per file
    // type; `selected` may be null, and then no filter is marked as chosen.
    ask.filters = filters.split(QStringLiteral(";;"));
    ask.selectedFilter = selected ? *selected : QString();
    return AskSaveFileName(parent, ask, selected);
}

QString RecorderText(const char* field) {
    // Recorder text fields are decoded from at most 20 bytes in the configured recorder charset.
    return DecodeRecorderText(field, 20, CSetting::Instance()->GetRecorderCharset().constData());
}

}  // namespace

void CDlgGetPicture::SetSaveDialogHandler(SaveDialogHandler handler) {
    // Moved into the static slot, so every sheet opened afterwards uses this handler.
    SaveDialog() = std::move(handler);
}

const QString& CDlgGetPicture::JpgFilter() {
    static const QString filter = QStringLiteral("JPG File (*.jpg)");
    return filter;
}

const QString& CDlgGetPicture::BmpFilter() {
    static const QString filter = QStringLiteral("BMP File(*.bmp)");
    return filter;
}

CDlgGetPicture::CDlgGetPicture(QWidget* parent, const MapFunctions& map)
    : CDlgPopupBase(parent), m_map(map) {
    resize(kWidth, kHeight);
    // Enter never reaches this button (see keyPressEvent), and it does not take the default role
    // either.
    m_btnCenter = new CCxTextButton(this);
    m_btnCenter->setObjectName(QStringLiteral("button1081"));
    m_btnCenter->SetImages(QString(), QString());
    m_btnCenter->setAutoDefault(false);
    m_staticNote = new QLabel(this);
    m_staticSpeed = new QLabel(this);
    m_staticDriver = new QLabel(this);
    m_mapHost = new QWidget(this);
    m_mapHost->setObjectName(QStringLiteral("static1020"));
    m_print = new CPrintWnd(this);
    connect(m_print, &CPrintWnd::PrintFinished, this,
            [this](bool ok, const QString& why) { OnPrintFinished(ok, why); });
    // Each window gets its own index as its value and targets this dialog's receiver with
    // WM_PICTURE_SELECT; OnMessage reads the index back as the message's WParam.
    for (int i = 0; i < kPictureWindows; ++i) {
        auto* picture = new CWndImg(this);
        picture->setObjectName(QStringLiteral("picture%1").arg(IDC_FIRST_PICTURE + i));
        picture->SetValue(i);
        picture->SetClickTarget(m_messages.Id(), WM_PICTURE_SELECT);
        m_pictures[i] = picture;
    }
    m_mapTimer.setInterval(kMapTimerMs);
    connect(&m_mapTimer, &QTimer::timeout, this, [this] { OnMapTimer(); });
    connect(m_btnCenter, &QAbstractButton::clicked, this, [this] { CenterMap(); });
}

CDlgGetPicture::~CDlgGetPicture() {
    CloseSheet();
}

void CDlgGetPicture::AddPictures(const std::vector<QString>& bases, const TerminalInfo& terminal,
                                 const QString& longitude, const QString& latitude,
                                 const QString& speed, int direction) {
    // Appends, so several calls add up their pictures; the terminal, position, speed and direction
    // texts are replaced by the last call.
    m_bases.insert(m_bases.end(), bases.begin(), bases.end());
    m_terminal = terminal;
    m_longitude = longitude;
    m_latitude = latitude;
    m_speed = speed;
    m_direction = direction;
}

CWndImg* CDlgGetPicture::PictureWindow(int index) const {
    // Indexes outside 0..8 give null instead of reading past the array.
    return index >= 0 && index < kPictureWindows ? m_pictures[index] : nullptr;
}

int CDlgGetPicture::VisiblePictures() const {
    // More than nine handed-over bases are kept (and deleted on close), but only the first nine
    // are shown, saved or printed.
    return std::min(static_cast<int>(m_bases.size()), kPictureWindows);
}

bool CDlgGetPicture::OnInitDialog() {
    // Without a real position the map shows the configured centre and no vehicle.
    int mapType = 0;
    int zoom = 0;
    QString page;
    QString centreLongitude;
    QString centreLatitude;
    CSetting::Instance()->GetMapParam(&mapType, &page, &centreLongitude, &centreLatitude, &zoom);
    // Only a known position puts a vehicle on the map. Without one, the configured centre is
    // copied into m_longitude and m_latitude, so CenterMap still has a point to centre on.
    m_hasPosition = !m_longitude.isEmpty() && !m_latitude.isEmpty();
    if (!m_hasPosition) {
        m_longitude = centreLongitude;
        m_latitude = centreLatitude;
    }
    // The page is set only when the map starts; the timer runs either way, and OnMapTimer stops it
    // if the map has no handle.
    if (m_map.InitMap(mapType, m_mapHost, kMapZoom, m_longitude, m_latitude))
        m_map.SetMapPage(page);
    m_mapTimer.start();

    SetTitleText(Text(11105));
    m_btnCenter->SetText(Text(11109));
    m_staticNote->setText(Text(11110));
    m_staticSpeed->setText(Text(11112) + QLatin1Char(' ') + m_speed);
    // The caption and the driver's name apart, as the map's popup shows them.
    const QString driver = RecorderText(m_terminal.text4);
    m_staticDriver->setText(driver.isEmpty() ? Text(11111)
                                             : Text(11111) + QStringLiteral(": ") + driver);

    const int visible = VisiblePictures();
    // A base whose BMP cannot be loaded still gets its window, shown blank; windows past the
    // visible count are hidden.
    for (int i = 0; i < kPictureWindows; ++i) {
        if (i < visible && !m_pictures[i]->SetImageFile(m_bases[i] + QStringLiteral(".bmp")))
            m_pictures[i]->Clear();
        m_pictures[i]->setVisible(i < visible);
    }

    m_notes = new CDlgPrintNotes(this);
    m_notes->SetOwner(this);
    // The notes start on the first picture, matching m_chosen's start value of 0.
    m_notes->SetPicture(visible > 0 ? m_bases[0] + QStringLiteral(".bmp") : QString());
    // Place sets the final size first, and the controls are then laid out for that size.
    Place();
    OnSizeHook(0, width(), height());
    return true;
}

void CDlgGetPicture::setVisible(bool visible) {
    CDlgPopupBase::setVisible(visible);
    // The notes are mapped after the sheet: a window manager that met them first would take
    // them for a window of their own and stack them under the program's window.
    if (visible && isVisible() && m_notes && !m_closed)
        m_notes->show();
}

void CDlgGetPicture::Place() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, the fallback desktop is just wide enough for the sheet and the notes side
    // by side.
    const QRect desk = screen ? screen->availableGeometry() : QRect(0, 0, 2 * kWidth, kHeight);
    const int w = std::min(width(), desk.width() / 2);
    const int h = height();
    // The sheet is at most half the desktop wide, and the pair is centred. Example: a 1920x1080
    // desktop and a 640x680 sheet give x = 320 and y = 200, with the notes at x = 960.
    const int x = desk.left() + (desk.width() - 2 * w) / 2;
    const int y = desk.top() + (desk.height() - h) / 2;
    setFixedSize(w, h);
    move(x, y);
    m_notes->resize(w, h);
    m_notes->move(x + w, y);
    // The window manager may move the pair; both keep their sizes.
    m_positioned = true;
    m_notes->SetPositioned(true);
}

void CDlgGetPicture::OnSizeHook(int, int cx, int cy) {
    // Driver and speed texts share the top line half and half. Example: cx = 640 gives the driver
    // 10..310 and the speed 320..630.
    const int half = cx / 2;
    m_staticDriver->setGeometry(10, 30, std::max(0, half - 20), kTextHeight);
    m_staticSpeed->setGeometry(half, 30, std::max(0, cx - 10 - half), kTextHeight);

    const int buttonWidth = std::max(m_btnCenter->width(), 100);
    const int buttonHeight = m_btnCenter->height();
    const int lineTop = cy - 30 - buttonHeight;
    m_btnCenter->setGeometry(cx - 10 - buttonWidth, lineTop, buttonWidth, buttonHeight);
    m_staticNote->setGeometry(10, lineTop, std::max(0, cx - 40 - buttonWidth), buttonHeight);

    const int visible = VisiblePictures();
    const SheetGridShape shape = SheetGrid::Shape(visible);
    const int gridTop = 30 + 10 + m_staticDriver->height();
    const int gridWidth = cx - 20;
    const int gridHeight = SheetGrid::Height(gridWidth, shape.columns, shape.columns,
                                             kScreenAspectHeight, kAspectWidth);
    const std::vector<QRect> cells =
        SheetGrid::Cells(QRect(10, gridTop, gridWidth, gridHeight), shape, 2);
    for (int i = 0; i < kPictureWindows; ++i) {
        const bool shown = i < visible && i < static_cast<int>(cells.size());
        if (shown)
            m_pictures[i]->setGeometry(cells[static_cast<size_t>(i)]);
        // After CloseSheet the windows stay hidden even when the sheet is laid out again.
        m_pictures[i]->setVisible(shown && !m_closed);
    }
    // With no pictures the grid takes no room, and the map starts right under the texts.
    const int mapTop = cells.empty() ? gridTop : gridTop + gridHeight + 10;
    // The map stops 70 pixels above the bottom, which leaves room for the button line; a negative
    // height is clamped to 0.
    const int mapBottom = cy - 30 - 40;
    m_mapHost->setGeometry(10, mapTop, gridWidth, std::max(0, mapBottom - mapTop));
    m_map.MoveWnd();
}

void CDlgGetPicture::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        // Enter is swallowed so no default button fires; Escape goes through reject, which reaches
        // done and so CloseSheet.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            return;
        case Qt::Key_Escape:
            event->accept();
            reject();
            return;
        default:
            CDlgPopupBase::keyPressEvent(event);
    }
}

void CDlgGetPicture::OnMessage(CMessageEvent& message) {
    if (message.Message() != WM_PICTURE_SELECT)
        return;
    // The index is unsigned, so a negative value sent as WParam wraps to a huge number and fails
    // the same bound check as an index past the shown pictures.
    const uintptr_t index = message.WParam();
    if (index >= static_cast<uintptr_t>(VisiblePictures()))
        return;
    m_chosen = static_cast<int>(index);
    if (m_notes)
        m_notes->SetPicture(m_bases[index] + QStringLiteral(".bmp"));
}

void CDlgGetPicture::OnMapTimer() {
    // Polled every 500 ms. A map with no handle will never load, so polling stops; otherwise
    // polling goes on until loading completes, and only then can the vehicle be drawn.
    if (m_map.Handle() == 0) {
        m_mapTimer.stop();
        return;
    }
    if (!m_map.IsLoadComplete())
        return;
    m_mapTimer.stop();
    if (m_hasPosition) {
        m_map.ShowVehicle(0, QStringLiteral(" "), m_longitude, m_latitude, m_speed, QString(),
                          m_direction);
    }
    CenterMap();
}

void CDlgGetPicture::CenterMap() {
    if (!m_longitude.isEmpty() && !m_latitude.isEmpty())
        m_map.SetCenter(m_longitude, m_latitude);
}

void CDlgGetPicture::SaveChosenPicture() {
    // m_chosen is 0 until a picture is clicked, so with any picture shown the first one is saved
    // by default.
    if (m_chosen < 0 || m_chosen >= VisiblePictures())
        return;
    // The picture number in the proposed name counts from 1; the name is built from the recorder's
    // text3 field and the current time.
    const QString proposed = ProposedPictureName(RecorderText(m_terminal.text3),
                                                 QDateTime::currentDateTime(), m_chosen + 1) +
                             QStringLiteral(".jpg");
    QString selected = JpgFilter();
    // The dialog opens over the notes window, where Save was pressed, and JPG is offered first.
    const QString path = RunSaveDialog(m_notes ? static_cast<QWidget*>(m_notes) : this, proposed,
                                       JpgFilter() + QStringLiteral(";;") + BmpFilter(), &selected);
    if (path.isEmpty())
        return;
    QString why;
    switch (
        SavePictureCopy(m_bases[static_cast<size_t>(m_chosen)], path, selected, nullptr, &why)) {
        case PictureSaveResult::kSaved:
            break;
        case PictureSaveResult::kOtherExtension:
            AfxMessageBox(92903, MB_OK | MB_ICONWARNING, this);
            break;
        case PictureSaveResult::kFailed:
            // What failed and why.
            AfxMessageBox(Text(92902) + QLatin1Char('\n') + why, MB_OK | MB_ICONWARNING, this);
            break;
    }
}

void CDlgGetPicture::PrintSheet() {
    // A second print while one runs, or any print after closing, is ignored.
    if (m_closed || m_print->IsPrinting())
        return;
    // Removes a snapshot left by an earlier print. The IsPrinting check above has already passed,
    // so the removal is not refused here.
    DeleteSnapshot();
    m_snapshotPath = MakeTempFileName(QStringLiteral("tresslo"), QStringLiteral(".bmp"));
    // A missing map does not stop the print: the page is printed without the map (see
    // PrintSheetPage).
    if (m_snapshotPath.isEmpty() || !CPrintWnd::SaveWindowBitmap(m_mapHost, m_snapshotPath))
        KLOG(2, "picture sheet: the map could not be taken for printing");

    // The pages are drawn from this copy, which the two callbacks share through the shared
    // pointer; the print does not read the dialog's widgets.
    auto sheet = std::make_shared<SheetPrint>();
    sheet->title = Text(11105);
    sheet->driverText = m_staticDriver->text();
    sheet->speedText = m_staticSpeed->text();
    sheet->driverTextHeight = m_staticDriver->height();
    for (int i = 0; i < VisiblePictures(); ++i)
        sheet->pictures.push_back(m_bases[static_cast<size_t>(i)] + QStringLiteral(".bmp"));
    sheet->snapshotPath = m_snapshotPath;
    sheet->mapHostHeight = m_mapHost->height();
    if (m_notes) {
        sheet->notes.title = Text(11106);
        sheet->notes.picturePath = m_notes->GetPicture();
        sheet->notes.lines = m_notes->GetNoteLines();
    }
    m_print->SetPageCount([sheet](QPainter& painter, const QRect& page, double sx, double sy) {
        return CountPages(painter, page, sx, sy, *sheet);
    });
    m_print->SetOwner([sheet](int page, QPainter& painter, const QRect& rect, double sx,
                              double sy) { OnPrintPage(page, painter, rect, sx, sy, *sheet); });
    // The print dialog belongs to the notes window, where Print was pressed.
    if (!m_print->Print(m_notes))
        DeleteSnapshot();
}

void CDlgGetPicture::OnPrintFinished(bool ok, const QString& why) {
    // This is the one place the snapshot of a finished print is removed, since DeleteSnapshot
    // refuses while printing is still reported.
    DeleteSnapshot();
    if (ok || m_closed)
        return;
    // What failed and why, over the notes window where Print was pressed.
    AfxMessageBox(why.isEmpty() ? Text(92904) : Text(92904) + QLatin1Char('\n') + why,
                  MB_OK | MB_ICONWARNING, m_notes ? static_cast<QWidget*>(m_notes) : this);
}

void CDlgGetPicture::DeleteSnapshot() {
    // While a print runs, the snapshot stays, because the worker may still read it.
    if (m_snapshotPath.isEmpty() || m_print->IsPrinting())
        return;
    QFile::remove(m_snapshotPath);
    m_snapshotPath.clear();
}

void CDlgGetPicture::done(int result) {
    // Closes the sheet before the dialog ends. The destructor calls CloseSheet again, and the
    // m_closed guard makes that call do nothing.
    CloseSheet();
    CDlgPopupBase::done(result);
}

void CDlgGetPicture::CloseSheet() {
    if (m_closed)
        return;
    m_closed = true;
    m_mapTimer.stop();
    // The print is cancelled and waited for before any file is deleted, so the worker never reads
    // a picture or snapshot that has already been removed.
    m_print->CancelPrint();
    m_print->WaitForPrint();
    m_map.FreeMap();
    if (m_notes) {
        // The owner is cleared and the notes are deleted later, so a click still queued in the
        // notes cannot call back into a closing sheet.
        m_notes->SetOwner(nullptr);
        m_notes->hide();
        m_notes->deleteLater();
        m_notes = nullptr;
    }
    for (CWndImg* picture : m_pictures) {
        picture->Clear();
        picture->hide();
    }
    // Both the BMP and the JPG of every handed-over base are deleted, the ones past the ninth
    // included.
    for (const QString& base : m_bases) {
        QFile::remove(base + QStringLiteral(".bmp"));
        QFile::remove(base + QStringLiteral(".jpg"));
    }
    DeleteSnapshot();
}

// Printing ---------------------------------------------------------------------------------

int CDlgGetPicture::CountPages(QPainter& painter, const QRect& page, double scaleX, double scaleY,
                               const SheetPrint& sheet) {
    // One sheet page, then however many pages the notes need.
    return 1 + CDlgPrintNotes::CountNotesPages(painter, page, scaleX, scaleY, sheet.notes);
}

void CDlgGetPicture::OnPrintPage(int page, QPainter& painter, const QRect& pageRect, double scaleX,
                                 double scaleY, const SheetPrint& sheet) {
    if (page == 1)
        PrintSheetPage(painter, pageRect, scaleX, scaleY, sheet);
    else
        CDlgPrintNotes::PrintNotesPage(painter, pageRect, scaleX, scaleY, sheet.notes, page - 2);
}

void CDlgGetPicture::PrintSheetPage(QPainter& painter, const QRect& page, double scaleX,
                                    double scaleY, const SheetPrint& sheet) {
    // Margins scale with the device: 78 units left and right, 60 units top and bottom. Example:
    // scaleX = 2 gives a 156-pixel margin.
    const int margin = static_cast<int>(scaleX * 78);
    const int gap = static_cast<int>(scaleY * 10);
    const int bottom = page.top() + page.height() - static_cast<int>(scaleY * 60);
    const int left = page.left() + margin;
    const int width = std::max(1, page.width() - 2 * margin);
    int y = page.top() + static_cast<int>(scaleY * 60);
    CDlgPrintNotes::PrintTitle(painter, page, scaleX, &y, sheet.title);
    y += 2 * gap;

    // The texts in the printing window's font, each within its half of the page.
    painter.save();
    painter.setPen(Qt::black);
    const QFontMetrics metrics(painter.font(), painter.device());
    const int middle = page.left() + page.width() / 2;
    painter.drawText(left, y + metrics.ascent(),
                     metrics.elidedText(sheet.driverText, Qt::ElideRight, middle - left - gap));
    painter.drawText(middle, y + metrics.ascent(),
                     metrics.elidedText(sheet.speedText, Qt::ElideRight,
                                        page.left() + page.width() - margin - middle));
    painter.restore();
    // The line advances by the larger of the scaled on-screen label height and the font's height,
    // so a large printer font does not overlap the grid.
    y += std::max(static_cast<int>(scaleY * sheet.driverTextHeight), metrics.height()) + gap;

    const int count = std::min(static_cast<int>(sheet.pictures.size()), kPictureWindows);
    const SheetGridShape shape = SheetGrid::Shape(count);
    const int gridHeight =
        SheetGrid::Height(width, shape.columns, shape.rows, kPrintAspectHeight, kAspectWidth);
    const std::vector<QRect> cells =
        SheetGrid::Cells(QRect(left, y, width, gridHeight), shape, static_cast<int>(scaleX * 2));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (size_t i = 0; i < cells.size(); ++i) {
        // Cells with no picture, or whose file cannot be read, are printed black.
        const QImage picture = static_cast<int>(i) < count ? QImage(sheet.pictures[i]) : QImage();
        if (picture.isNull())
            painter.fillRect(cells[i], Qt::black);
        else
            painter.drawImage(cells[i], picture);
    }
    if (!cells.empty())
        y += gridHeight + gap;

    // The map below the grid, its aspect kept, made smaller to fit the room that is left.
    const QImage snapshot(sheet.snapshotPath);
    if (!snapshot.isNull()) {
        const int tall = std::max(1, static_cast<int>(scaleY * sheet.mapHostHeight));
        // The map is no taller than it was on screen, scaled, and no taller than the room left
        // above the bottom margin. Example: a 620x400 snapshot with width 1000 and room 500
        // becomes 775x500 and is drawn 112 pixels in from the left.
        const int room = std::min(bottom - y, tall);
        if (room > 0) {
            const QSize size = snapshot.size().scaled(QSize(width, room), Qt::KeepAspectRatio);
            painter.drawImage(QRect(QPoint(left + (width - size.width()) / 2, y), size), snapshot);
        }
    }
    painter.restore();
}
