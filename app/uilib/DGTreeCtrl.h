#pragma once

#include <QByteArray>
#include <QImage>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <QString>
#include <QTreeWidget>
#include <memory>

// A tree whose items carry three-state check boxes that it draws itself (the program's check
// pictures, not the style's). A click on a box, or Space, checks or unchecks the item; the new
// state goes to all its descendants that have a box, and each ancestor with a box becomes
// checked, unchecked or partial after its children. In single-level mode only the clicked item
// changes.
//
// Check index of an item: 0 no box, 1 unchecked, 2 partial, 3 checked. The owner fills the tree
// and sets each item's index with SetCheckIndex, then listens to the signals. Selected rows are
// drawn white on blue.
class CDGTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    // Where a point lies on a row.
    enum HitFlag {
        kHitNowhere = 0x01,
        kHitOnIndent = 0x08,  // left of the item, in its indentation
        kHitOnButton = 0x10,  // the same, for an item with children
        kHitOnLabel = 0x04,
        kHitOnRight = 0x20,      // right of the label
        kHitOnStateIcon = 0x40,  // the check box
    };
    // What the owner hands back for a drag: the bytes and their MIME type. The drag runs when
    // `run` is set and there are bytes.
    struct DragBlock {
        QByteArray data;
        QString format;
        bool run = false;
    };
    static constexpr int kCheckRole = Qt::UserRole + 0x0DE6;
    static constexpr int kStateImageSize = 13;

    explicit CDGTreeCtrl(QWidget* parent = nullptr);

    static int GetCheckIndex(const QTreeWidgetItem* item);
    // Sets the index alone: nothing else changes and nothing is signalled.
    static void SetCheckIndex(QTreeWidgetItem* item, int index);
    // Sets the state bits under `mask` to `state` (the index is state >> 12). A non-zero index
    // goes to the descendants when `propagate` is set and then to the ancestors, and
    // checkChanged is emitted once for the item; index 0 only changes the item.
    void SetCheckState(QTreeWidgetItem* item, uint32_t state, uint32_t mask, bool propagate);
    // Gives `index` to every descendant that has a box (those without one are passed over,
    // their own descendants are not).
    void SetChildrenCheck(QTreeWidgetItem* item, int index);
    // From the item up: its parent becomes partial, with every ancestor above, when a sibling
    // with a box has another index; else the parent takes the index and the walk goes on.
    void UpdateParentsCheck(QTreeWidgetItem* item, int index);

    void SetSingleLevel(bool single) { m_singleLevel = single; }
    bool IsSingleLevel() const { return m_singleLevel; }
    void SetSelectOnRightClick(bool select) { m_selectOnRightClick = select; }
    // Drags begin only when enabled; dragStarting asks the owner for the bytes.
    void EnableDrag(bool enable);
    bool IsDragging() const { return m_dragging; }
    // The item under the last right click (null when none, or when it is gone).
    QTreeWidgetItem* GetRightClickedItem() const;

    // The check pictures: a strip of images side by side, each `kStateImageSize` wide, index 0
    // unused; pixels of `maskColor` are see-through. The program's own strip is the default.
    void SetStateImages(const QImage& strip, QColor maskColor);
    const QImage& StateImage(int index) const;

    // The flags (HitFlag) of a point of the viewport, and the item there.
    int HitTest(const QPoint& point, QTreeWidgetItem** item) const;
    // The rectangle of an item's check box and of its label, in viewport coordinates.
    QRect StateIconRect(const QTreeWidgetItem* item) const;
    QRect LabelRect(const QTreeWidgetItem* item) const;
    // The data of a drag of `item` as the owner gives it; null when the owner runs none.
    std::unique_ptr<QMimeData> BuildDragData(QTreeWidgetItem* item);

signals:
    // A check index changed: once per click, key or SetCheckState.
    void checkChanged(QTreeWidgetItem* item, int index);
    // A click on an item's box (onCheckBox) or label; a right click also sends it, for its
    // item, unless the last left press was on a box.
    void itemClick(QTreeWidgetItem* item, bool onCheckBox);
    // A right click, with the item under it (null over no item).
    void rightClicked(QTreeWidgetItem* item);
    // A drag begins: the owner fills the block (connect directly).
    void dragStarting(QTreeWidgetItem* item, CDGTreeCtrl::DragBlock* block);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    class Delegate;

    void Toggle(QTreeWidgetItem* item);

    int m_lastHitFlags = 0;
    bool m_dragEnabled = false;
    bool m_dragging = false;
    bool m_selectOnRightClick = true;
    bool m_singleLevel = false;
    QPersistentModelIndex m_rightClicked;
    QImage m_stateImages[4];
};
