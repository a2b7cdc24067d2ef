/*
 * Hosts a picker and a slider and keeps them in step: the picker posts selection, scroll and open
 * messages, and the slider posts click and drag messages, all to the manager's own receiver, where
 * OnMessage turns each into a slider move, a picker scroll, a call of the selection handler or a
 * post to the owner. Layout reserves a 10-pixel band for the slider only while it is shown and
 * recounts how many items fit, which Refresh and ScrollFromSlider use to map slider positions,
 * counted in items, to item indexes. Items are added first and Refresh is called afterwards to
 * draw them and size the slider.
 */
#include "WndPickerManager.h"

#include <QPainter>
#include <algorithm>

#include "WndPicker.h"
#include "WndPickerSlider.h"

// The receiver is a member, so the lambda calls back into this object only while it exists.
CWndPickerManager::CWndPickerManager(QWidget* parent)
    : QWidget(parent), m_messages(this, [this](CMessageEvent& m) { OnMessage(m); }) {
    m_picker = new CWndPicker(this);
    m_picker->setObjectName(QStringLiteral("picker"));
    m_picker->SetNotify(m_messages.Id(), WM_PICKER_OPEN, WM_PICKER_SELECT, WM_PICKER_SCROLL);
    m_slider = new CWndPickerSlider(kSliderId, this);
    m_slider->SetNotify(m_messages.Id(), WM_SLIDER_CLICK, WM_SLIDER_DRAG);
    // Starts visible because m_sliderShown begins at 1; the first Refresh hides it when all items
    // fit.
    m_slider->setVisible(m_sliderShown != 0);
}

CWndPickerManager::~CWndPickerManager() = default;

void CWndPickerManager::AddItem(const PickerItem& item) {
    m_picker->AddItem(item);
}

void CWndPickerManager::Clear(int n) {
    // A placeholder range and a half-size thumb until the next Refresh sizes them from the items.
    m_slider->SetRange(0, 100);
    m_slider->SetThumbRatio(0.5);
    m_picker->Clear(n);
}

void CWndPickerManager::Refresh() {
    const int n = m_picker->ItemCount();
    // The range counts scroll steps in items: ten items with four fitting give 0 to 6, and never
    // less than 0 to 1.
    if (n > 0)
        m_slider->SetRange(0, std::max(1, n - m_fit));
    m_picker->LoadItems();
    const double ratio = m_picker->GetThumbRatio();
    // Compared with a tolerance, since the ratio is a floating quotient and all-fit returns
    // exactly 1.0.
    const int shown = ratio < 0.9999 ? 1 : 0;
    if (shown)
        m_slider->SetThumbRatio(ratio);
    // Layout is redone only when visibility changes, because that moves the picker's edge by the
    // slider band.
    if (shown != m_sliderShown) {
        m_sliderShown = shown;
        m_slider->setVisible(shown != 0);
        Layout();
    }
}

void CWndPickerManager::Select(int index) {
    m_picker->SetCurSel(index);
    m_picker->EnsureVisible(index);
    m_slider->SetPos(index);
}

void CWndPickerManager::SetVertical(bool vertical) {
    if ((vertical ? 1 : 0) == m_vertical)
        return;
    m_vertical = vertical ? 1 : 0;
    m_picker->SetVertical(vertical);
    m_slider->SetVertical(vertical);
    Layout();
}

void CWndPickerManager::SetNotify(uintptr_t receiver, int message) {
    m_notify = receiver;
    m_notifyMessage = message;
}

void CWndPickerManager::SetSliderCursor(int id) {
    m_slider->SetCursorId(id);
}

void CWndPickerManager::Layout() {
    const QRect client = rect();
    if (client.isEmpty())
        return;
    const int L = client.left();
    const int T = client.top();
    const int R = client.left() + client.width();
    const int B = client.top() + client.height();
    // The slider band is 10 pixels while shown; the picker stops 2 pixels short of it, and the
    // slider itself is 8 pixels thick.
    const int s = m_sliderShown ? 10 : 0;
    if (m_vertical) {
        m_picker->setGeometry(L, T, std::max(0, R - 2 - s - L), B - T);
        const QRect area = m_picker->ItemArea();
        // Half of the client length not covered by the picker's item area, so the slider is
        // centred along it; with an item area as long as the client, o is 0.
        const int o = (area.top() + (B - T) - (area.top() + area.height()) - T) / 2;
        m_slider->setGeometry(R - s, T + o, std::max(0, s - 2), std::max(0, B - T - 2 * o));
    } else {
        m_picker->setGeometry(L, T, R - L, std::max(0, B - 2 - s - T));
        const QRect area = m_picker->ItemArea();
        const int o = (area.left() + (R - L) - (area.left() + area.width()) - L) / 2;
        m_slider->setGeometry(L + o, B - s, std::max(0, R - L - 2 * o), std::max(0, s - 2));
    }
    // One pixel is added for the gap between items, so a picker 500 wide with 162-wide items fits
    // 500 / 163 = 3.
    const int extent = m_picker->ItemExtent() + 1;
    const int pickerExtent = m_vertical ? m_picker->height() : m_picker->width();
    m_fit = extent > 0 ? pickerExtent / extent : 0;
    m_slider->SetThumbRatio(m_picker->GetThumbRatio());
}

void CWndPickerManager::resizeEvent(QResizeEvent*) {
    Layout();
}

void CWndPickerManager::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(242, 242, 242));
}

void CWndPickerManager::ScrollFromSlider(int position) {
    const int n = m_picker->ItemCount();
    if (n >= 1) {
        if (position > 0)
            position += m_fit;
        // A position above 0 is shifted by the items that fit, so it names the last item to bring
        // into view: ten items, three fitting, position 5 gives 8. Past 97% of the items it jumps
        // to n, which EnsureVisible clamps to the last item, so the end of the strip is reached.
        if (double(position) / n > 0.97)
            position = n;
    }
    m_picker->EnsureVisible(position);
}

void CWndPickerManager::OnMessage(CMessageEvent& message) {
    switch (message.Message()) {
        case WM_SLIDER_CLICK:
        case WM_SLIDER_DRAG:
            // The slider sends its position in the second parameter.
            ScrollFromSlider(int(message.LParam()));
            break;
        case WM_PICKER_SELECT:
            if (m_onSelect)
                m_onSelect(int(message.WParam()));
            break;
        case WM_PICKER_SCROLL:
            // The picker's scroll message carries the 1-based number of the first visible item,
            // which becomes the slider position.
            m_slider->SetPos(int(message.WParam()));
            break;
        case WM_PICKER_OPEN: {
            const int index = int(message.WParam());
            if (m_notify && m_notifyMessage && index >= 0 && index < m_picker->ItemCount()) {
                const PickerItem& item = m_picker->Item(index);
                // The value is narrowed to 32 bits before widening to the pointer size, so a
                // negative value arrives as its 32-bit pattern.
                PostMessageTo(m_notify, m_notifyMessage, uintptr_t(uint32_t(item.value)),
                              item.flag);
            }
            break;
        }
        default:
            break;
    }
}
