/*
 * Draws and runs a tree whose items carry check boxes. Each item's check index sits in the low
 * four bits of its kCheckRole data. The Delegate paints a box picture from m_stateImages and the
 * label, and HitTest, LabelRect and StateIconRect repeat the same geometry so clicks match what is
 * drawn. A left press on a box goes through Toggle to SetCheckState, which pushes the index down
 * to the descendants, then up through UpdateParentsCheck, then signals. Right clicks act on
 * release, and drags ask the owner for their bytes through the dragStarting signal.
 */
#include "DGTreeCtrl.h"

#include <QDrag>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "ColorRef.h"
#include "UiResources.h"

namespace {

// The fill behind a selected label, in COLORREF order, so it goes through ColorRefToQColor.
constexpr COLORREF kSelectedBack = 0xC56A31;
constexpr int kStateLeft = 1;           // the box's left within the item
// 1 + 13 + 3 = 17: the box's left offset, the box width, then a 3 px gap.
constexpr int kLabelLeft = 1 + 13 + 3;  // the label's left after a box
constexpr int kLabelPadding = 6;        // room round the text of a label

// Cuts frame `index` out of the strip (index 2 covers x 26 to 38), at most 13 px high, and makes
// every pixel of the mask colour fully transparent.
QImage MaskedImage(const QImage& strip, int index, QColor mask) {
    const int s = CDGTreeCtrl::kStateImageSize;
    QImage image = strip.copy(index * s, 0, s, std::min(s, strip.height()))
                       .convertToFormat(QImage::Format_ARGB32);
    // Only the RGB bits are compared, because pixels of the converted image carry an opaque alpha.
    const QRgb key = mask.rgb() & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = qRgba(0, 0, 0, 0);
    }
    return image;
}

}  // namespace

// Draws an item's box and label: a selected label white on blue, others in the text colour,
// the text at (left + 3, top + 2) of the label.
class CDGTreeCtrl::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(CDGTreeCtrl* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QTreeWidgetItem* item = m_tree->itemFromIndex(index);
        if (!item)
            return;
        const QRect cell = option.rect;
        const int check = GetCheckIndex(item);
        int left = cell.left();
        // An item with index 0 gets no box, and its label starts at the cell's left.
        if (check > 0) {
            const QImage& image = m_tree->StateImage(check);
            painter->drawImage(
                QPoint(cell.left() + kStateLeft, cell.top() + (cell.height() - image.height()) / 2),
                image);
            left += kLabelLeft;
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        const QFontMetrics metrics(option.font);
        // The label is text width + 6, so the selection fill covers the text and not the whole
        // row.
        const QRect label(left, cell.top(), metrics.horizontalAdvance(text) + kLabelPadding,
                          cell.height());
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            painter->fillRect(label, ColorRefToQColor(kSelectedBack));
        painter->setFont(option.font);
        painter->setPen(selected ? QColor(Qt::white) : option.palette.color(QPalette::Text));
        painter->drawText(
            QRect(label.left() + 3, label.top() + 2, label.width(), label.height() - 2),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QTreeWidgetItem* item = m_tree->itemFromIndex(index);
        const QFontMetrics metrics(option.font);
        const int box = item && GetCheckIndex(item) > 0 ? kLabelLeft : 0;
        // Rows are at least 17 px (13 + 4) high, so the box fits even under a small font.
        return QSize(box + metrics.horizontalAdvance(index.data().toString()) + kLabelPadding,
                     std::max(metrics.height() + 4, kStateImageSize + 4));
    }

private:
    CDGTreeCtrl* m_tree;
};

CDGTreeCtrl::CDGTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setItemDelegate(new Delegate(this));
    // Only the label of a selected row is marked (by the delegate); the style would also fill
    // the row's indentation with the selection colour.
    QPalette pal = palette();
    pal.setColor(QPalette::Highlight, Qt::transparent);
    setPalette(pal);
    SetStateImages(CheckStateBitmap(), Qt::white);
}

int CDGTreeCtrl::GetCheckIndex(const QTreeWidgetItem* item) {
    // Only the low four bits count, so stored data of 0x13 reads as 3; a null item reads as 0.
    return item ? item->data(0, kCheckRole).toInt() & 0xF : 0;
}

void CDGTreeCtrl::SetCheckIndex(QTreeWidgetItem* item, int index) {
    if (item)
        item->setData(0, kCheckRole, index & 0xF);
}

void CDGTreeCtrl::SetCheckState(QTreeWidgetItem* item, uint32_t state, uint32_t mask,
                                bool propagate) {
    if (!item)
        return;
    // The index moves to bits 12 to 15 to meet `state` and `mask`. With old 1, state 0x3000 and
    // mask 0xF000: (0x1000 & ~0xF000) | 0x3000 = 0x3000, giving index 3. A mask of 0 keeps the old
    // index.
    const uint32_t old = static_cast<uint32_t>(GetCheckIndex(item)) << 12;
    const int index = static_cast<int>((((old & ~mask) | (state & mask)) >> 12) & 0xF);
    SetCheckIndex(item, index);
    // Index 0 removes the box without touching relatives and without a signal.
    if (index == 0)
        return;
    // Descendants are set before the ancestors are worked out.
    if (propagate)
        SetChildrenCheck(item, index);
    UpdateParentsCheck(item, index);
    emit checkChanged(item, index);
}

void CDGTreeCtrl::SetChildrenCheck(QTreeWidgetItem* item, int index) {
    if (!item)
        return;
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        // An item without a box keeps its 0, but the recursion still goes on into its children.
        if (GetCheckIndex(child) != 0)
            SetCheckIndex(child, index);
        SetChildrenCheck(child, index);
    }
}

void CDGTreeCtrl::UpdateParentsCheck(QTreeWidgetItem* item, int index) {
    while (item && item->parent()) {
        QTreeWidgetItem* parent = item->parent();
        bool mixed = false;
        // The item itself and siblings without a box are skipped. The scan stops at the first
        // sibling with another index; for example, siblings at 3 and 1 under index 3 make it
        // mixed.
        for (int i = 0; i < parent->childCount() && !mixed; ++i) {
            const QTreeWidgetItem* sibling = parent->child(i);
            const int other = GetCheckIndex(sibling);
            mixed = sibling != item && other != 0 && other != index;
        }
        if (mixed) {
            // Once one level is mixed, nothing above can be uniform, so every boxed ancestor
            // becomes partial and the walk ends.
            for (QTreeWidgetItem* up = parent; up; up = up->parent())
                if (GetCheckIndex(up) != 0)
                    SetCheckIndex(up, 2);
            break;
        }
        // A parent without a box stays at 0, but the walk still goes on above it.
        if (GetCheckIndex(parent) != 0)
            SetCheckIndex(parent, index);
        item = parent;
    }
    // SetCheckIndex does not repaint, so one repaint covers the whole walk.
    viewport()->update();
}

void CDGTreeCtrl::EnableDrag(bool enable) {
    m_dragEnabled = enable;
    setDragEnabled(enable);
    // DragOnly: the tree starts drags but never accepts drops.
    setDragDropMode(enable ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
}

QTreeWidgetItem* CDGTreeCtrl::GetRightClickedItem() const {
    // The persistent index turns invalid when its item is removed, so a deleted item gives null
    // here.
    return m_rightClicked.isValid() ? itemFromIndex(m_rightClicked) : nullptr;
}

void CDGTreeCtrl::SetStateImages(const QImage& strip, QColor maskColor) {
    for (int i = 0; i < 4; ++i)
        m_stateImages[i] = strip.isNull() ? QImage() : MaskedImage(strip, i, maskColor);
    viewport()->update();
}

const QImage& CDGTreeCtrl::StateImage(int index) const {
    // `index & 3` keeps the read inside the array; index 4 would read slot 0.
    return m_stateImages[index & 3];
}

QRect CDGTreeCtrl::StateIconRect(const QTreeWidgetItem* item) const {
    if (GetCheckIndex(item) == 0)
        return QRect();
    const QRect cell = visualItemRect(item);
    // The same place the delegate draws the box: 1 px in from the cell's left, centred vertically.
    return QRect(cell.left() + kStateLeft, cell.top() + (cell.height() - kStateImageSize) / 2,
                 kStateImageSize, kStateImageSize);
}

QRect CDGTreeCtrl::LabelRect(const QTreeWidgetItem* item) const {
    if (!item)
        return QRect();
    const QRect cell = visualItemRect(item);
    const int left = cell.left() + (GetCheckIndex(item) > 0 ? kLabelLeft : 0);
    return QRect(left, cell.top(), fontMetrics().horizontalAdvance(item->text(0)) + kLabelPadding,
                 cell.height());
}

int CDGTreeCtrl::HitTest(const QPoint& point, QTreeWidgetItem** itemOut) const {
    QTreeWidgetItem* item = itemAt(point);
    if (itemOut)
        *itemOut = item;
    if (!item)
        return kHitNowhere;
    const QRect cell = visualItemRect(item);
    // Left of the cell is the indentation, which is reported as the expand button for items with
    // children.
    if (point.x() < cell.left())
        return item->childCount() > 0 ? kHitOnButton : kHitOnIndent;
    // The box zone is the first 15 px of the cell (kLabelLeft - 2), so it takes in part of the gap
    // after the 13 px box.
    if (GetCheckIndex(item) > 0 && point.x() < cell.left() + kLabelLeft - 2)
        return kHitOnStateIcon;
    const QRect label = LabelRect(item);
    if (point.x() >= label.left() && point.x() <= label.right())
        return kHitOnLabel;
    return kHitOnRight;
}

void CDGTreeCtrl::Toggle(QTreeWidgetItem* item) {
    // Only a checked item unchecks. Unchecked and partial both become checked, so 2 goes to 3.
    const int index = GetCheckIndex(item) == 3 ? 1 : 3;
    // In single-level mode only the item changes, so the repaint and signal that SetCheckState
    // would bring are done here.
    if (m_singleLevel) {
        SetCheckIndex(item, index);
        viewport()->update();
        emit checkChanged(item, index);
    } else {
        SetCheckState(item, static_cast<uint32_t>(index) << 12, 0xF000, true);
    }
}

void CDGTreeCtrl::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        // Accepting the press keeps the base class from changing the selection; the item is found
        // at release.
        event->accept();  // the right click acts on release
        return;
    }
    if (event->button() == Qt::LeftButton) {
        QTreeWidgetItem* item = nullptr;
        m_lastHitFlags = HitTest(point, &item);
        // The toggle runs before the base handler, so the index has already changed when selection
        // signals fire.
        if (m_lastHitFlags == kHitOnStateIcon)
            Toggle(item);
        if (m_lastHitFlags == kHitOnStateIcon || m_lastHitFlags == kHitOnLabel)
            emit itemClick(item, m_lastHitFlags == kHitOnStateIcon);
    }
    QTreeWidget::mousePressEvent(event);
}

void CDGTreeCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        QTreeWidgetItem* item = itemAt(event->position().toPoint());
        // The click is stored even over no item, as an invalid index.
        m_rightClicked = QPersistentModelIndex(item ? indexFromItem(item) : QModelIndex());
        if (item && m_selectOnRightClick)
            setCurrentItem(item);
        // m_lastHitFlags still holds the last left press, so a right click after a box click sends
        // no itemClick.
        if (m_lastHitFlags != kHitOnStateIcon)
            emit itemClick(item, false);
        emit rightClicked(item);
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QTreeWidget::mouseReleaseEvent(event);
}

void CDGTreeCtrl::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Space || event->modifiers() != Qt::NoModifier) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    // Space works the box of the selected item, as a click on it would.
    QTreeWidgetItem* item = currentItem();
    // Space on an item without a box does nothing, but it is still consumed.
    if (item && GetCheckIndex(item) != 0)
        Toggle(item);
    event->accept();
}

std::unique_ptr<QMimeData> CDGTreeCtrl::BuildDragData(QTreeWidgetItem* item) {
    DragBlock block;
    // The block is filled while the signal is emitted, so the receiver must run directly. A queued
    // receiver leaves it empty, and no drag follows.
    emit dragStarting(item, &block);
    if (!block.run || block.data.isEmpty() || block.format.isEmpty())
        return nullptr;
    auto data = std::make_unique<QMimeData>();
    data->setData(block.format, block.data);
    return data;
}

void CDGTreeCtrl::startDrag(Qt::DropActions) {
    // The base startDrag never runs; the drag always carries the current item only.
    if (!m_dragEnabled)
        return;
    std::unique_ptr<QMimeData> data = BuildDragData(currentItem());
    if (!data)
        return;
    m_dragging = true;
    auto* drag = new QDrag(this);
    // QDrag takes ownership of the mime data, hence release.
    drag->setMimeData(data.release());
    drag->exec(Qt::CopyAction | Qt::MoveAction);
}
