/*
 * Finds where the operator would click in an item view or widget and clicks there with
 * testsupport::ScreenClick. A right click falls back to a sent context-menu request when no menu
 * opens in time.
 */
#include "ItemViewClicks.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include "ScreenInput.h"

namespace readback {

namespace {

// How long a right click is given to open its menu through the window system.
constexpr int kMenuMs = 1500;

}  // namespace

void ClickCheckBoxOf(QAbstractItemView* view, const QModelIndex& index) {
    view->scrollTo(index);
    // The option mirrors how the view paints the cell, with a check indicator, display text and
    // the viewport's palette, so that the style places the box where it is drawn. scrollTo comes
    // first so that visualRect lies on the viewport.
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualRect(index);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = index.data().toString();
    const QRect box =
        view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    testsupport::ScreenClick(view->viewport(), box.center());
}

void RightClickForMenu(QWidget* widget, QPoint at, const std::function<bool()>& opened) {
    testsupport::ScreenClick(widget, at, Qt::RightButton);
    // Returns as soon as `opened` turns true within kMenuMs. Otherwise a Mouse-reason request at
    // the same point is sent synchronously.
    if (QTest::qWaitFor(opened, kMenuMs))
        return;
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &request);
}

}  // namespace readback
