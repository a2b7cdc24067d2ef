#pragma once

// A scrolling strip of picture items, in a row or a column. The strip is drawn once into an
// image (LoadItems, also on every resize); painting copies its visible part with the hot item
// outlined dark and the selected one red. It reports a new selection, a scroll and an opened
// item to its notify receiver, and a second right click on the selected item asks the main
// window for its context menu. The arrow buttons of older pickers are not built: the only
// user switches them off.

#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "PickerItem.h"

class CWndPicker : public QWidget {
    Q_OBJECT
public:
    explicit CWndPicker(QWidget* parent = nullptr);
    ~CWndPicker() override;

    void AddItem(const PickerItem& item);
    // Empties the items; when `n` is below the selected index, scroll, selection and hot item
    // go back to 0.
    void Clear(int n);
    // Draws the strip and repaints.
    void LoadItems();
    // Ignored when unchanged or outside the items; posts the selection message.
    void SetCurSel(int index);
    int GetCurSel() const { return m_selected; }
    void EnsureVisible(int index);
    void SetNotify(uintptr_t receiver, int doubleClickMessage, int selectMessage,
                   int scrollMessage);
    void SetVertical(bool vertical);
    bool IsVertical() const { return m_vertical != 0; }
    // The visible share of the strip; 1.0 without items or when all fit.
    double GetThumbRatio() const;

    int ItemCount() const { return int(m_items.size()); }
    const PickerItem& Item(int i) const { return m_items[size_t(i)]; }
    int GetScrollOffset() const { return m_scroll; }
    QRect ItemArea() const { return m_area; }
    int ItemExtent() const { return m_vertical ? m_itemHeight : m_itemWidth; }
    int AreaExtent() const { return m_vertical ? m_area.height() : m_area.width(); }
    // The item under a point of the window, -1 for none.
    int ItemAt(const QPoint& point) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Layout();
    int Gap() const { return m_vertical ? 2 : 1; }
    int StripExtent() const;
    void ScrollTo(int offset);
    void PostScrolled();
    QRect ItemRect(int index) const;  // in strip coordinates

    QRect m_area;
    std::vector<PickerItem> m_items;
    int m_selected = 0;
    int m_hot = -1;
    int m_scroll = 0;
    int m_itemWidth = 80;
    int m_itemHeight = 80;
    QRect m_pictureBox;
    QRect m_captionBox;
    uintptr_t m_notify = 0;
    int m_doubleClickMessage = 0;
    int m_selectMessage = 0;
    int m_scrollMessage = 0;
    int m_stripReady = 0;
    int m_vertical = 0;
    QImage m_strip;
};
