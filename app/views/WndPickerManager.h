#pragma once

// A picture picker (child 602) with the slider that scrolls it (child 601) beside or under
// it. The slider shows only while the strip does not fit. The manager turns the picker's
// notifications into what its owner wants: an opened item is posted to the notify receiver
// with the item's value and flag, and a new selection is handed to the selection handler (the
// video panel shows the file page's preview page holding that item).

#include <QWidget>
#include <cstdint>
#include <functional>

#include "PickerItem.h"
#include "PrivateMessages.h"

class CWndPicker;
class CWndPickerSlider;

class CWndPickerManager : public QWidget {
    Q_OBJECT
public:
    enum { kSliderId = 601, kPickerId = 602 };

    explicit CWndPickerManager(QWidget* parent = nullptr);
    ~CWndPickerManager() override;

    void AddItem(const PickerItem& item);
    void Clear(int n);
    // Slider range and visibility from the items; draws the strip.
    void Refresh();
    // Selects, shows and moves the slider to item i.
    void Select(int index);
    void SetVertical(bool vertical);
    void SetNotify(uintptr_t receiver, int message);
    void SetSliderCursor(int id);
    // Called with the index of a newly selected item.
    void SetSelectionHandler(std::function<void(int)> handler) { m_onSelect = std::move(handler); }

    CWndPicker* Picker() const { return m_picker; }
    CWndPickerSlider* Slider() const { return m_slider; }
    bool IsSliderShown() const { return m_sliderShown != 0; }
    int ItemsThatFit() const { return m_fit; }
    uintptr_t ReceiverId() const { return m_messages.Id(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Layout();
    void OnMessage(CMessageEvent& message);
    void ScrollFromSlider(int position);

    CWndPicker* m_picker = nullptr;
    CWndPickerSlider* m_slider = nullptr;
    int m_sliderShown = 1;
    int m_vertical = 0;
    uintptr_t m_notify = 0;
    int m_notifyMessage = 0;
    int m_fit = 0;
    std::function<void(int)> m_onSelect;
    CMessageReceiver m_messages;
};
