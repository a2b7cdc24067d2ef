/*
 * Builds the file panel's children, lays them out, routes their notifications to the main dialog
 * and draws the frame that meets the title bar's tabs. The constructor starts the preview page and
 * the channel-record bar as blank widgets; SetPreviewPage and SetChannelRecordBar later replace
 * them, delete the old widget and lay out again. LayoutChildren derives every child's geometry
 * from the panel size, HeaderHeight and two settings. It runs on each resize and whenever the
 * file-type strip asks for more height. Notifications reach OnFileTypeNotify two ways: as direct
 * signals from the strip, or as WM_FILETYPE_NOTIFY messages through the receiver.
 */
#include "DlgPanelFile.h"

#include <QPainter>
#include <algorithm>

#include "ColorRef.h"
#include "DlgFileList.h"
#include "DlgFileType.h"
#include "PrivateMessages.h"
#include "Setting.h"
#include "ShellFunctions.h"
#include "WndCalendar.h"

namespace {

// Both are COLORREF values converted by ColorRefToQColor in paintEvent. The first draws the frame
// and the end pixels under the video tab; the second fills the rest of that tab's bottom row.
constexpr COLORREF kLineColour = 0x7F7F7F;
constexpr COLORREF kTabBottomColour = 0xB7B7B7;
// Fixed width of the left column; the strip, preview and file list all start at x0 + this, so x =
// 175.
constexpr int kCalendarWidth = 172;

// An empty white page standing in for a child the panel has not been given yet.
QWidget* MakeStandIn(QWidget* parent, const char* name) {
    // Parented to the panel, so Qt deletes it with the panel unless a setter replaces it first.
    auto* page = new QWidget(parent);
    page->setObjectName(QLatin1String(name));
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Qt::white);
    page->setPalette(palette);
    return page;
}

}  // namespace

// The receiver passes private messages addressed to kReceiverFilePanel into OnMessage through the
// lambda bound to this panel.
CDlgPanelFile::CDlgPanelFile(QWidget* parent)
    : QWidget(parent),
      m_messages(std::make_unique<CMessageReceiver>(
          [this](CMessageEvent& message) { OnMessage(message); }, kReceiverFilePanel)) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    // The list starts hidden and the preview shown, matching ShowPage(0); both share one
    // rectangle, so only one is visible at a time.
    m_fileList = new CDlgFileList(this);
    m_fileList->hide();
    m_preview = MakeStandIn(this, "previewPage");
    m_preview->show();
    m_calendar = new CWndCalendar(this);
    m_calendar->show();
    m_fileType = new CDlgFileType(this);
    // The strip's signal and the WM_FILETYPE_NOTIFY message carry the same codes and end in the
    // same handler.
    connect(m_fileType, &CDlgFileType::fileTypeNotify, this, &CDlgPanelFile::OnFileTypeNotify);
    // The strip asks for more height: lay out again once it is done.
    connect(m_fileType, &CDlgFileType::layoutRequest, this, &CDlgPanelFile::LayoutChildren,
            Qt::QueuedConnection);
    // Called after both connections exist, so any signal Initialize emits already reaches the
    // panel.
    m_fileType->Initialize();
    m_fileType->show();
    m_channelRecord = MakeStandIn(this, "channelRecordBar");
    m_channelRecord->show();
}

// Defaulted here, where CMessageReceiver is a complete type, so the unique_ptr can delete it; the
// child widgets go with the QWidget parent.
CDlgPanelFile::~CDlgPanelFile() = default;

QString CDlgPanelFile::GetFolder() const {
    return m_fileType->GetFolder();
}

void CDlgPanelFile::EnableControls(bool enable) {
    m_fileType->EnableControls(enable);
}

// Any value other than 0 or 1 leaves both pages as they are.
void CDlgPanelFile::ShowPage(int page) {
    if (page == 0) {
        m_preview->show();
        m_fileList->hide();
    } else if (page == 1) {
        m_fileList->show();
        m_preview->hide();
    }
}

// isVisibleTo(this) records whether the old page was shown within the panel, even while the panel
// itself is hidden, so the new page takes over the current page choice. The old widget is deleted,
// so a pointer from GetPreviewPage must not be used afterwards.
void CDlgPanelFile::SetPreviewPage(QWidget* page) {
    if (!page || page == m_preview)
        return;
    const bool shown = m_preview->isVisibleTo(this);
    delete m_preview;
    m_preview = page;
    m_preview->setParent(this);
    m_preview->setVisible(shown);
    LayoutChildren();
}

// Unlike SetPreviewPage, the new bar is always shown here; LayoutChildren hides it again when the
// time-channel setting is off.
void CDlgPanelFile::SetChannelRecordBar(QWidget* bar) {
    if (!bar || bar == m_channelRecord)
        return;
    delete m_channelRecord;
    m_channelRecord = bar;
    m_channelRecord->setParent(this);
    m_channelRecord->show();
    LayoutChildren();
}

// QPointer turns a tab deleted elsewhere into null, which TabRect reports as an empty rectangle;
// update() repaints the top line for the new tabs.
void CDlgPanelFile::SetTitleTabs(QWidget* fileTab, QWidget* videoTab) {
    m_fileTab = fileTab;
    m_videoTab = videoTab;
    update();
}

// For kPageSwitch, lParam kPreviewPage selects page 0 and kListPage page 1; any other lParam is
// ignored.
void CDlgPanelFile::OnFileTypeNotify(int wParam, int lParam) {
    switch (wParam) {
        case CDlgFileType::kPageSwitch:
            if (lParam == kPreviewPage)
                ShowPage(0);
            else if (lParam == kListPage)
                ShowPage(1);
            break;
        case CDlgFileType::kFolderChosen:
            PostMessageTo(kReceiverMainDialog, WM_FILE_PANEL_COMMAND, kSearchFolder, 0);
            break;
        // Codes 1024 and 1025 both send the same kQuery command to the main dialog.
        case 1024:
        case 1025:
            PostMessageTo(kReceiverMainDialog, WM_FILE_PANEL_COMMAND, kQuery, 0);
            break;
        default:
            break;
    }
}

// WParam and LParam are narrowed to int before taking the shared notification path.
void CDlgPanelFile::OnMessage(CMessageEvent& message) {
    switch (message.Message()) {
        case WM_FILETYPE_NOTIFY:
            OnFileTypeNotify(static_cast<int>(message.WParam()),
                             static_cast<int>(message.LParam()));
            break;
        case WM_FILE_PANEL_SIZE:
            update();
            break;
        // A preview page that finished its run posts this here; the panel passes it on to the main
        // dialog as WM_FILE_PANEL_SHOW.
        case WM_PREVIEW_UPDATE:
            PostMessageTo(kReceiverMainDialog, WM_FILE_PANEL_SHOW, 0, 0);
            break;
        default:
            // WM_CALENDAR_SELECT and the unused 4144 are accepted and left to the main dialog.
            break;
    }
}

// The setting is read on every call, so a changed alarm-type setting takes effect at the next
// layout.
int CDlgPanelFile::HeaderHeight() {
    return CSetting::Instance()->IsShowAlarmType() ? 114 : 80;
}

void CDlgPanelFile::LayoutChildren() {
    const int right = width();
    const int bottom = height();
    const int header = HeaderHeight();
    // The bar takes a fifth of the height: a 600-pixel panel gives bar = 120 and b = 596.
    const int bar = static_cast<int>((bottom - 0) * 0.2);
    const int x0 = 3;
    const int y0 = 5;
    const int x1 = right - 3;
    const int b = bottom - 4;

    // With the time channel on, a 600-pixel panel gives the calendar y 5 to 474, stopping 2 pixels
    // above the bar at y 476.
    m_calendar->setGeometry(x0, y0, kCalendarWidth, (bottom - 6 - bar) - y0);
    const int x = x0 + kCalendarWidth;
    // The strip is at least HeaderHeight tall but grows to whatever height it reports; the pages
    // start right below it.
    const int strip = std::max(m_fileType->GetRequiredHeight(), header);
    m_fileType->setGeometry(x, y0, x1 - x, strip);
    const int top = y0 + strip;
    int end = b;
    // Time channel on: the pages end at 596 − 120 − 2 = 474 and the bar runs from 476 to 596
    // across the full width. Off: the calendar and pages reach 596.
    if (CSetting::Instance()->IsShowTimeChannel()) {
        end = b - bar - 2;
        m_channelRecord->show();
    } else {
        // Overrides the earlier calendar geometry so the calendar also takes the height the bar
        // would have used.
        m_calendar->setGeometry(x0, y0, kCalendarWidth, b - y0);
        m_channelRecord->hide();
    }
    m_preview->setGeometry(x, top, x1 - x, end - top);
    m_fileList->setGeometry(x, top, x1 - x, end - top);
    m_channelRecord->setGeometry(x0, b - bar, x1 - x0, bar);
    update();
}

void CDlgPanelFile::resizeEvent(QResizeEvent*) {
    LayoutChildren();
}

// Maps the tab's origin through global coordinates, so the tab may sit anywhere in another
// widget's hierarchy. A null or deleted tab gives an empty rectangle.
QRect CDlgPanelFile::TabRect(const QPointer<QWidget>& tab) const {
    if (!tab)
        return {};
    return QRect(mapFromGlobal(tab->mapToGlobal(QPoint(0, 0))), tab->size());
}

void CDlgPanelFile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int left = 0;
    const int top = 0;
    const int right = width();
    const int bottom = height();
    const QColor line = ColorRefToQColor(kLineColour);

    // The lower corners are rounded like the title bar's tabs.
    painter.setPen(line);
    DrawArc(painter, line, left + 4, bottom - 4, 5, 180.0f, 90.0f);
    painter.drawLine(right + 2, bottom - 6, right - 3, bottom - 1);
    DrawArc(painter, line, right - 3, bottom - 6, 5, 270.0f, 90.0f);

    // The top line leaves a gap under the open tab (the file panel's).
    const QRect fileTab = TabRect(m_fileTab);
    const QRect videoTab = TabRect(m_videoTab);
    painter.setPen(line);
    // An empty rectangle (no tab handed over, or deleted) gives one unbroken line; otherwise the
    // line stops at the tab's left edge and resumes at its right edge.
    if (fileTab.isEmpty()) {
        painter.drawLine(left, top + 1, right, top + 1);
    } else {
        painter.drawLine(left, top + 1, fileTab.left(), top + 1);
        painter.drawLine(fileTab.left() + fileTab.width(), top + 1, right, top + 1);
    }
    if (!videoTab.isEmpty()) {
        // row is the video tab's bottom pixel row in panel coordinates. It is painted in the
        // lighter colour, and its first and last pixels are kept in the line colour.
        const int row = videoTab.top() + videoTab.height() - 1;
        FillSolidRect(painter, QRect(videoTab.left(), row, videoTab.width(), 1),
                      ColorRefToQColor(kTabBottomColour));
        FillSolidRect(painter, QRect(videoTab.left(), row, 1, 1), line);
        FillSolidRect(painter, QRect(videoTab.left() + videoTab.width() - 1, row, 1, 1), line);
    }
}
