/*
 * Keeps a list of picture items and renders all of them once into one off-screen strip image,
 * sized by Layout from the window's width (column) or height (row). Layout runs on every resize
 * and on a change of direction, and always ends in LoadItems, which rebuilds the strip. Painting
 * copies the strip, marks the hot and selected items on the copy and shows only the slice starting
 * at the scroll offset. Mouse and wheel input move the hot item, the selection and the scroll
 * offset, and each change is posted as a message to the receiver given to SetNotify.
 */
#include "WndPicker.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "DebugTrace.h"
#include "DrawHelpers.h"
#include "PrivateMessages.h"
#include "ShellFunctions.h"

namespace {
const QColor kBackground(242, 242, 242);
const QColor kCaption(40, 40, 40);
const QColor kItemFrame(139, 139, 140);
constexpr int kWheelStep = 40;
}  // namespace

CWndPicker::CWndPicker(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CWndPicker::~CWndPicker() = default;

void CWndPicker::AddItem(const PickerItem& item) {
    m_items.push_back(item);
}

// Drops the drawn strip and marks it not ready, so paintEvent shows only the background until
// LoadItems runs again.
void CWndPicker::Clear(int n) {
    m_items.clear();
    m_strip = QImage();
    m_stripReady = 0;
    if (n < m_selected) {
        m_scroll = 0;
        m_selected = 0;
        m_hot = 0;
    }
    update();
}

void CWndPicker::SetNotify(uintptr_t receiver, int doubleClickMessage, int selectMessage,
                           int scrollMessage) {
    m_notify = receiver;
    m_doubleClickMessage = doubleClickMessage;
    m_selectMessage = selectMessage;
    m_scrollMessage = scrollMessage;
}

void CWndPicker::SetVertical(bool vertical) {
    m_vertical = vertical ? 1 : 0;
    Layout();
}

void CWndPicker::Layout() {
    const QRect client = rect();
    m_area = client;
    if (m_vertical) {
        const int w = m_area.width();
        // A column keeps each picture at 16:9 inside a one-pixel border on each side, with a
        // 16-pixel caption under it: a width of 162 gives a = 160 * 9 / 16 = 90 and items 162 by
        // 106.
        const int a = std::max(0, int((w - 2) / (16.0 / 9.0)));
        m_itemWidth = w;
        m_itemHeight = a + 16;
        m_pictureBox = RectFromLTRB(1, 0, w - 1, a);
        m_captionBox = RectFromLTRB(1, a, w - 1, a + 16);
    } else {
        const int h = m_area.height();
        // A row works the other way round, taking the picture height from the window height less
        // the caption: a height of 106 gives a = 90 * 16 / 9 = 160 and items 162 wide.
        const int a = std::max(0, int((h - 16) * 16.0 / 9.0));
        m_itemHeight = h;
        m_itemWidth = a + 2;
        m_pictureBox = RectFromLTRB(1, 0, a + 1, h - 16);
        m_captionBox = RectFromLTRB(1, h - 16, a + 1, h);
    }
    LoadItems();
}

void CWndPicker::resizeEvent(QResizeEvent*) {
    Layout();
}

int CWndPicker::StripExtent() const {
    const int n = int(m_items.size());
    // The last item has no gap after it: three row items 162 wide with a gap of 1 give 3 * 163 - 1
    // = 488.
    return n > 0 ? n * (ItemExtent() + Gap()) - Gap() : 0;
}

QRect CWndPicker::ItemRect(int index) const {
    // The item pitch here matches Gap(): 2 in a column, 1 in a row, so ItemRect, StripExtent and
    // ItemAt agree on where each item starts.
    if (m_vertical)
        return QRect(0, index * (m_itemHeight + 2), m_itemWidth, m_itemHeight);
    return QRect(index * (m_itemWidth + 1), 0, m_itemWidth, m_itemHeight);
}

void CWndPicker::LoadItems() {
    const int n = int(m_items.size());
    // Without items, or before Layout has set a positive item size, the earlier strip and the
    // ready flag are left as they are.
    if (n == 0 || m_itemWidth <= 0 || m_itemHeight <= 0)
        return;
    const QSize size =
        m_vertical ? QSize(m_itemWidth, StripExtent()) : QSize(StripExtent(), m_itemHeight);
    m_strip = QImage(size, QImage::Format_RGB32);
    m_strip.fill(kBackground);
    QPainter painter(&m_strip);
    QFont font = CreateUIFont(10, 400);
    painter.setFont(font);
    // Both boxes are in item coordinates, so each is moved to the item's corner in the strip plus
    // this fixed shift before drawing.
    const QPoint shift = m_vertical ? QPoint(1, 0) : QPoint(0, 2);
    for (int k = 0; k < n; ++k) {
        const QRect item = ItemRect(k);
        const PickerItem& entry = m_items[size_t(k)];
        const QImage picture = entry.picture.isEmpty() ? QImage() : QImage(entry.picture);
        if (!picture.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(m_pictureBox.translated(item.topLeft() + shift), picture);
        }
        painter.setPen(kCaption);
        painter.drawText(m_captionBox.translated(item.topLeft() + shift),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, entry.caption);
        painter.setPen(kItemFrame);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(item.adjusted(0, 0, -1, -1));
    }
    painter.end();
    m_stripReady = 1;
    update();
    DebugTrace("CWndPicker::LoadItems()\n");
}

void CWndPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    if (!m_stripReady || m_strip.isNull())
        return;
    // Marks go on a copy so that the cached strip keeps only the plain items and a later hot or
    // selection change needs no redraw of the strip.
    QImage strip = m_strip.copy();
    {
        QPainter marks(&strip);
        marks.setBrush(Qt::NoBrush);
        if (m_hot >= 0 && m_hot < ItemCount()) {
            marks.setPen(QColor(40, 40, 40));
            marks.drawRect(ItemRect(m_hot).adjusted(0, 0, -1, -1));
        }
        // Drawn after the hot outline, so the red outline wins when the hot item is also the
        // selected one.
        if (m_selected >= 0 && m_selected < ItemCount()) {
            marks.setPen(QColor(255, 0, 0));
            marks.drawRect(ItemRect(m_selected).adjusted(0, 0, -1, -1));
        }
    }
    // Only the window-sized slice starting at m_scroll along the strip's direction is drawn.
    const QRect source = m_vertical ? QRect(0, m_scroll, m_area.width(), m_area.height())
                                    : QRect(m_scroll, 0, m_area.width(), m_area.height());
    painter.drawImage(m_area.topLeft(), strip, source);
}

int CWndPicker::ItemAt(const QPoint& point) const {
    if (!m_area.contains(point) || m_items.empty())
        return -1;
    const int along =
        m_vertical ? m_scroll + point.y() - m_area.top() : m_scroll + point.x() - m_area.left();
    // Integer division by the item pitch; a point in the gap after an item counts as that item.
    const int index = along / (ItemExtent() + Gap());
    return index >= 0 && index < ItemCount() ? index : -1;
}

void CWndPicker::ScrollTo(int offset) {
    const int strip = StripExtent();
    const int area = AreaExtent();
    if (strip <= area)
        return;
    // When the whole strip fits, the offset is left untouched. Otherwise it is kept in 0 to strip
    // - area, so the strip's end never scrolls past the window's end.
    m_scroll = std::clamp(offset, 0, strip - area);
    update();
}

void CWndPicker::EnsureVisible(int index) {
    if (m_items.empty())
        return;
    index = std::clamp(index, 0, ItemCount() - 1);
    // Scrolls the least distance that shows the whole item: back to its start when it lies before
    // the view, or so its end meets the view's end when it lies after.
    const int start = index * (ItemExtent() + Gap());
    if (start < m_scroll)
        ScrollTo(start);
    else if (start + ItemExtent() > m_scroll + AreaExtent())
        ScrollTo(start + ItemExtent() - AreaExtent());
}

void CWndPicker::SetCurSel(int index) {
    if (index == m_selected || index < 0 || index >= ItemCount())
        return;
    m_selected = index;
    update();
    // The index goes in the first parameter; nothing is posted until SetNotify has given a
    // receiver and a nonzero message.
    if (m_notify && m_selectMessage)
        PostMessageTo(m_notify, m_selectMessage, uintptr_t(index), 0);
}

double CWndPicker::GetThumbRatio() const {
    const int n = ItemCount();
    if (n == 0 || ItemExtent() <= 0 || StripExtent() <= AreaExtent())
        return 1.0;
    // The window's length over the items' total length, gaps not counted: a 400-pixel view over
    // five items of 162 gives 400 / 810, about 0.49.
    return double(AreaExtent()) / ItemExtent() / n;
}

void CWndPicker::PostScrolled() {
    if (!m_notify || !m_scrollMessage || ItemExtent() <= 0)
        return;
    const int extent = ItemExtent();
    // first and last are 1-based item numbers from the offset and item extent, gaps not counted:
    // extent 80, scroll 100 and area 400 give first = 1 + 1 + 1 = 3 and last = 500 / 80 = 6.
    const int first = m_scroll / extent + 1 + (m_scroll % extent ? 1 : 0);
    const int last = (AreaExtent() + m_scroll) / extent;
    PostMessageTo(m_notify, m_scrollMessage, uintptr_t(first), last);
}

void CWndPicker::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const int index = ItemAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        if (index >= 0) {
            // Scrolls before selecting, so the item is fully in view by the time the selection
            // message arrives.
            EnsureVisible(index);
            SetCurSel(index);
        }
    } else if (event->button() == Qt::RightButton && index >= 0) {
        // A right click on another item only selects it, without scrolling; only a second right
        // click on the selected item asks for the menu.
        if (index == m_selected)
            PostMessageTo(kReceiverMainDialog, WM_SHOW_MENU, uintptr_t(index), 0);
        else
            SetCurSel(index);
    }
}

void CWndPicker::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || ItemAt(event->position().toPoint()) < 0)
        return;
    // Posts the selected index, not the one under the pointer; it relies on the press of the same
    // double click having selected that item.
    if (m_notify && m_doubleClickMessage)
        PostMessageTo(m_notify, m_doubleClickMessage, uintptr_t(m_selected), 0);
}

void CWndPicker::mouseMoveEvent(QMouseEvent* event) {
    const int hot = ItemAt(event->position().toPoint());
    if (hot != m_hot) {
        m_hot = hot;
        update();
    }
}

void CWndPicker::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    // One notch is 120 units; smaller high-resolution deltas still count as one notch so every
    // wheel event moves the strip.
    const int notches = std::max(1, std::abs(delta) / 120);
    // A negative delta, the wheel turned toward the user, moves forward along the strip by 40
    // pixels a notch.
    ScrollTo(m_scroll + (delta < 0 ? 1 : -1) * notches * kWheelStep);
    PostScrolled();
}

void CWndPicker::leaveEvent(QEvent*) {
    if (m_hot != -1) {
        m_hot = -1;
        update();
    }
}
