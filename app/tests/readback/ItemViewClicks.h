#pragma once

// Clicks in item views where the operator finds things: the check box of a cell as the view
// draws it, and a right click that opens a widget's menu.

#include <QModelIndex>
#include <QPoint>
#include <functional>

class QAbstractItemView;
class QWidget;

namespace readback {

// A click in the check box of `index`'s cell, scrolled into view first.
void ClickCheckBoxOf(QAbstractItemView* view, const QModelIndex& index);

// A right click at `at` in `widget`. The window system follows a right click with the request
// for the widget's menu; when no menu opened (`opened` stays false) within a moment, the request
// is sent as it would (input that reaches the widget without the window system).
void RightClickForMenu(QWidget* widget, QPoint at, const std::function<bool()>& opened);

}  // namespace readback
