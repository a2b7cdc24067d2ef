/*
 * Lays out the video panel: the video view, the map frame, the curve view, a vertical picker
 * column with its fold button, and a capture window that starts hidden. Each part is placed by
 * PanelVideoLayout::Compute from the panel's size, the full-screen state and the settings' show
 * and hide flags. The picker starts with placeholder frames, which FillPicker replaces with the
 * found groups before posting a message whose handler refreshes the picker. The panel paints its
 * own background, the picker's rounded area and the lines that join it to the title bar's tabs. An
 * application-wide event filter takes key presses aimed at the panel or its children and reposts
 * them to a window outside it.
 */
#include "DlgPanelVideo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "CxTressloButton.h"
#include "DlgCapture.h"
#include "DlgCurve.h"
#include "DlgTop.h"
#include "DlgVideo.h"
#include "DrawHelpers.h"
#include "GMap.h"
#include "PickerItem.h"
#include "Setting.h"
#include "WndFrame.h"
#include "WndPickerManager.h"

namespace {

constexpr COLORREF kBackground = RGB(230, 230, 230);
constexpr COLORREF kLine = RGB(127, 127, 127);
constexpr COLORREF kPickerBackground = RGB(242, 242, 242);
constexpr COLORREF kFileTabLine = RGB(183, 183, 183);

QString Theme(const char* name) {
    return CSetting::Instance()->GetThemePath() + QLatin1String(name);
}

// The group's start time as the picker shows it under the picture.
QString StartTimeCaption(const FileGroupRecord& group) {
    // Each field is padded to two digits, so 9:05:07 shows as 09:05:07.
    return QStringLiteral("%1:%2:%3")
        .arg(group.start.wHour, 2, 10, QLatin1Char('0'))
        .arg(group.start.wMinute, 2, 10, QLatin1Char('0'))
        .arg(group.start.wSecond, 2, 10, QLatin1Char('0'));
}

}  // namespace

CDlgPanelVideo::CDlgPanelVideo(QWidget* parent)
    : QWidget(parent), m_messages(this, [this](CMessageEvent& m) { OnMessage(m); }) {
    CSetting* setting = CSetting::Instance();
    // m_pickerShown holds 0 or 1, the column's folded or open state, read from the settings.
    m_pickerShown = setting->IsShowPicker() ? 1 : 0;

    m_video = new CDlgVideo(this);
    m_mapFrame = new CWndFrame(this);
    m_mapFrame->setObjectName(QStringLiteral("mapFrame"));
    m_curve = new CDlgCurve(this);

    m_picker = new CWndPickerManager(this);
    m_picker->setObjectName(QStringLiteral("picker"));
    m_picker->SetSliderCursor(kSliderCursor);
    // The picker reports to the main dialog, not to this panel.
    m_picker->SetNotify(kReceiverMainDialog, WM_PANELVIDEO_NOTIFY);
    m_picker->SetVertical(true);
    m_picker->setVisible(m_pickerShown != 0);

    m_capture = new CDlgCapture(this);
    m_capture->SetTarget(kReceiverMainDialog);
    m_capture->hide();

    m_foldButton = new CCxTressloButton(this, IDC_BTN_FOLD);
    m_foldButton->resize(PanelVideoLayout::kFoldWidth, PanelVideoLayout::kFoldHeight);
    SetFoldImages();
    connect(m_foldButton, &QAbstractButton::clicked, this, [this] { OnCommand(IDC_BTN_FOLD); });

    // Until the first selection the column shows empty frames.
    m_picker->Clear(kPlaceholderItems);
    const QString placeholder = Theme("video_bk_small_ex.jpg");
    for (int i = 1; i <= kPlaceholderItems; ++i) {
        PickerItem item;
        item.picture = placeholder;
        item.caption = QString::number(i);
        item.value = -1;  // opens nothing
        m_picker->AddItem(item);
    }
    m_picker->Refresh();

    // The settings decide the first visibility. IsHidePicker == 1 hides the picker and the fold
    // button whatever m_pickerShown says.
    if (setting->IsShowCurve() == 0)
        m_curve->hide();
    if (setting->IsShowMap() == 0)
        m_mapFrame->hide();
    if (setting->IsHidePicker() == 1) {
        m_picker->hide();
        m_foldButton->hide();
    }
    // A filter on the whole application sees key presses before any widget does, so keys typed
    // into the video or the picker also reach OnKeyDown. The destructor removes it.
    qApp->installEventFilter(this);
}

CDlgPanelVideo::~CDlgPanelVideo() {
    qApp->removeEventFilter(this);
}

void CDlgPanelVideo::SetTopBar(CDlgTop* topBar) {
    m_topBar = topBar;
    update();
}

void CDlgPanelVideo::SetFoldImages() {
    if (m_pickerShown)
        m_foldButton->SetImages(Theme("picker/btn_show_picker_left.jpg"),
                                Theme("picker/btn_show_picker_left_sel.jpg"));
    else
        m_foldButton->SetImages(Theme("picker/btn_show_picker_right.jpg"),
                                Theme("picker/btn_show_picker_right_sel.jpg"));
}

void CDlgPanelVideo::FillPicker() {
    // A missing or empty list leaves the picker as it is, placeholders included.
    if (!m_fileGroups || m_fileGroups->empty())
        return;
    // At most kMaxPickerItems groups are listed, and each item's value is its index in
    // m_fileGroups.
    const int n = static_cast<int>(std::min<size_t>(m_fileGroups->size(), kMaxPickerItems));
    m_picker->Clear(n);
    for (int i = 0; i < n; ++i) {
        const FileGroupCopy& copy = (*m_fileGroups)[size_t(i)];
        PickerItem item;
        // previewPath is a fixed char array, and strnlen keeps the read inside it when the path
        // fills the array with no terminator.
        item.picture = QString::fromUtf8(copy.previewPath,
                                         int(strnlen(copy.previewPath, sizeof copy.previewPath)));
        item.caption = StartTimeCaption(copy.group);
        item.value = i;
        item.flag = 0;
        m_picker->AddItem(item);
    }
    // The picker is refreshed later, in OnMessage, when this posted message arrives, not here.
    PostMessageTo(m_messages.Id(), WM_PANELVIDEO_CHANGE);
}

void CDlgPanelVideo::ClearPicker() {
    // Clear(0) followed by Refresh leaves the column empty, without the placeholder frames.
    m_picker->Clear(0);
    m_picker->Refresh();
}

void CDlgPanelVideo::OnMessage(CMessageEvent& message) {
    if (message.Message() == WM_PANELVIDEO_CHANGE) {
        m_picker->Refresh();
        update();
    }
}

// Only the parts the settings allow are toggled. A column the user folded stays hidden on leaving
// full screen, and the capture window is hidden on entering full screen but not shown again on
// leaving.
void CDlgPanelVideo::SetFullScreen(bool on) {
    m_video->SetFullScreen(on);
    CSetting* setting = CSetting::Instance();
    const bool show = !on;
    if (setting->IsShowMap() == 1)
        m_mapFrame->setVisible(show);
    if (setting->IsHidePicker() == 0) {
        m_picker->setVisible(show && m_pickerShown != 0);
        m_foldButton->setVisible(show);
    }
    if (setting->IsShowCurve() == 1)
        m_curve->setVisible(show);
    if (on)
        m_capture->hide();
    // m_fullScreen is set before Layout because ComputeLayout reads it.
    m_fullScreen = on;
    Layout();
}

void CDlgPanelVideo::ApplyViewSettings() {
    CSetting* setting = CSetting::Instance();
    // isVisibleTo ignores whether the panel itself is shown, so each child's own flag is compared
    // with the settings.
    const bool mapMatches = m_mapFrame->isVisibleTo(this) == (setting->IsShowMap() == 1);
    const bool curveMatches = m_curve->isVisibleTo(this) == (setting->IsShowCurve() == 1);
    // The layout is skipped only when the panel is visible and both the map and the curve already
    // match the settings.
    if (isVisible() && mapMatches && curveMatches)
        return;
    Layout();
}

void CDlgPanelVideo::OnCommand(int id) {
    if (id == IDC_BTN_FOLD)
        SetPickerShown(m_pickerShown == 0);
}

void CDlgPanelVideo::SetPickerShown(bool shown) {
    // An unchanged state returns early, so the setting is not written again.
    if ((shown ? 1 : 0) == m_pickerShown)
        return;
    m_pickerShown = shown ? 1 : 0;
    CSetting* setting = CSetting::Instance();
    setting->SetShowPicker(m_pickerShown);
    SetFoldImages();
    // The column is visible only when it is open, not hidden by the settings and not in full
    // screen.
    m_picker->setVisible(shown && setting->IsHidePicker() == 0 && !m_fullScreen);
    // Beside the map only the map's left edge moves; without it the video takes the room.
    Layout();
}

PanelVideoLayout CDlgPanelVideo::ComputeLayout() const {
    CSetting* setting = CSetting::Instance();
    PanelVideoLayoutInput in;
    in.client = rect();
    in.fullScreen = m_fullScreen;
    in.showMap = setting->IsShowMap();
    in.showCurve = setting->IsShowCurve();
    in.hidePicker = setting->IsHidePicker();
    in.pickerShown = m_pickerShown;
    return PanelVideoLayout::Compute(in);
}

void CDlgPanelVideo::Layout() {
    const PanelVideoLayout layout = ComputeLayout();
    m_video->setGeometry(layout.video);
    // In full screen only the video is placed; the other parts keep their geometry and stay as
    // SetFullScreen left them.
    if (layout.fullScreen)
        return;
    m_curve->setGeometry(layout.curve);
    m_curve->setVisible(layout.curveShown);
    // Kept for paintEvent, which draws the picker's rounded background in this area.
    m_pickerArea = layout.pickerArea;
    m_picker->setGeometry(layout.picker);
    m_mapFrame->setGeometry(layout.map);
    m_mapFrame->setVisible(layout.mapShown);
    // MoveWnd is called only after the map frame has its new geometry.
    if (m_map)
        m_map->MoveWnd();
    m_foldButton->setGeometry(layout.foldButton);
    update();
}

void CDlgPanelVideo::resizeEvent(QResizeEvent*) {
    Layout();
}

void CDlgPanelVideo::hideEvent(QHideEvent*) {
    // Hiding the panel also hides the capture window, so the capture window stays closed when the
    // panel is shown again.
    m_capture->hide();
}

void CDlgPanelVideo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int right = width();
    const int bottom = height();
    DrawFillRect(&painter, rect(), kBackground);
    const QColor line = ColorRefToQColor(kLine);
    // Arcs of radius 5 drawn at the two bottom corners.
    DrawArc(painter, line, 5, bottom - 6, 5, 180, 90);
    DrawArc(painter, line, right - 6, bottom - 6, 5, 270, 90);

    if (!m_fullScreen && !m_pickerArea.isEmpty()) {
        const QRect& area = m_pickerArea;
        // Right and bottom are left + width and top + height, one pixel past QRect's right() and
        // bottom(), and they are given to the drawing helpers as the far edge.
        const int areaRight = area.left() + area.width();
        const int areaBottom = area.top() + area.height();
        if (m_pickerShown) {
            painter.setPen(line);
            FillRoundRect(painter, area.left(), area.top(), areaRight, areaBottom, 8, 8,
                          ColorRefToQColor(kPickerBackground));
            DrawCornerMarks(painter, area.left(), area.top(), areaRight, areaBottom,
                            ColorRefToQColor(kBackground), true, true, true, true);
        } else {
            // A folded column's area is filled with the plain background, so no rounded panel
            // shows there.
            DrawFillRect(&painter, area, kBackground);
        }
    }

    // Joined to the title bar: the video tab opens into the panel, the file tab is closed.
    if (m_topBar && m_topBar->isVisible()) {
        auto tabRect = [this](int id) {
            // A tab's rectangle is carried from the title bar's coordinates into the panel's
            // through global coordinates. A missing tab gives a null rectangle, and its lines are
            // skipped.
            const QWidget* tab = static_cast<CDlgTop*>(m_topBar.data())->Button(id);
            return tab ? QRect(mapFromGlobal(tab->mapToGlobal(QPoint(0, 0))), tab->size())
                       : QRect();
        };
        const QRect video = tabRect(CDlgTop::IDC_BTN_VIDEO);
        if (!video.isNull()) {
            // The line at y = 1 stops at the video tab's left edge and starts again at its right
            // edge, and the gap makes the tab look open into the panel.
            DrawLine(&painter, QPoint(0, 1), QPoint(video.left(), 1), kLine);
            DrawLine(&painter, QPoint(video.left() + video.width(), 1), QPoint(right, 1), kLine);
        }
        const QRect file = tabRect(CDlgTop::IDC_BTN_FILE);
        if (!file.isNull()) {
            const int y = file.top() + file.height();
            const int fileRight = file.left() + file.width();
            // Under the file tab a lighter line, with a darker pixel at each end, closes the tab
            // off.
            DrawLine(&painter, QPoint(file.left(), y), QPoint(fileRight, y), kFileTabLine);
            DrawFillRect(&painter, QRect(file.left(), y, 1, 1), kLine);
            DrawFillRect(&painter, QRect(fileRight - 1, y, 1, 1), kLine);
        }
    }
}

QWidget* CDlgPanelVideo::KeyTarget() const {
    // Without a set key target the top-level window is used, and a panel with no parent has none.
    QWidget* target = m_keyTarget ? m_keyTarget.data() : (parentWidget() ? window() : nullptr);
    // A target that is the panel or one of its children is refused, because a key reposted to it
    // would be caught again by the filter and reposted without end.
    if (!target || target == this || isAncestorOf(target))
        return nullptr;
    return target;
}

bool CDlgPanelVideo::OnKeyDown(const QKeyEvent& key) {
    QWidget* target = KeyTarget();
    if (key.key() == Qt::Key_Escape) {
        if (!m_fullScreen)
            return true;
        SetFullScreen(false);
    }
    // With no target, Escape still counts as handled, and other keys go on to their widget
    // unchanged.
    if (!target)
        return key.key() == Qt::Key_Escape;
    // A copy is posted, not sent, so the target handles it after the filter returns. Returning
    // true drops the original.
    QCoreApplication::postEvent(
        target, new QKeyEvent(QEvent::KeyPress, key.key(), key.modifiers(), key.nativeScanCode(),
                              key.nativeVirtualKey(), key.nativeModifiers(), key.text(),
                              key.isAutoRepeat(), ushort(key.count())));
    return true;
}

bool CDlgPanelVideo::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on this panel or its children are taken; every other event passes through.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == this || isAncestorOf(widget))
            return OnKeyDown(*static_cast<QKeyEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}
