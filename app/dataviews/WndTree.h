#pragma once

// CWndTree: the curve dialog's list of chart kinds, painted like a two-level tree. Entries
// sit under three group headers; one group is open at a time; a click selects an entry and
// tells the owner which chart to show. Entries whose status item the operator hid in the
// status-window setup are left out, and a group with nothing left disappears; the speed
// entry is never hidden, so the first group always shows.

#include <QImage>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

// What the tree tells its owner (the curve dialog).
class CWndTreeOwner {
public:
    virtual ~CWndTreeOwner() = default;
    // Shows chart 0 speed, 1 input/output lines, 2 G-sensor, 3 status template.
    virtual void ShowCurve(int index) = 0;
    // The status template's item.
    virtual void SetTemplateItem(int id) = 0;
};

// One row.
struct TreeEntry {
    QString caption;  // up to 127 characters
    QRect rect;       // where the row was laid out; empty while it is not shown
    int id = 0;
    int open = 0;  // on a group's header: 1 while the group is open
    int reserved = 0;
};

class CWndTree : public QWidget {
    Q_OBJECT
public:
    enum { IDC_TREE = 205 };
    using Position = std::pair<int, int>;  // (group, row); row 0 is the header
    static constexpr int kRowHeight = 20;

    explicit CWndTree(QWidget* parent = nullptr);
    ~CWndTree() override;

    void SetOwner(CWndTreeOwner* owner) { m_owner = owner; }
    // Builds the groups again after the hidden-item set changed, keeping the chosen item
    // where it still shows; when it is gone the first entry is chosen and the owner told.
    void Rebuild();

    const std::vector<std::vector<TreeEntry>>& Groups() const { return m_groups; }
    Position Selected() const { return m_selected; }
    Position Hovered() const { return m_hovered; }
    // The id of the selected row, 0 without one.
    int SelectedId() const;
    // Row height for a client height.
    static int RowHeight(int clientHeight);
    // The chart an id selects (0 to 3), -1 for a header.
    static int ChartOfItem(int id);
    // The first row whose laid-out rectangle holds the point; (-1, -1) when none.
    Position HitTest(const QPoint& point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void BuildGroups();
    void LayoutRows();
    void OnClick(const QPoint& point);
    void TellOwner();
    bool IsValid(Position position) const;

    std::vector<std::vector<TreeEntry>> m_groups;
    Position m_selected{-1, -1};
    Position m_hovered{-1, -1};
    CWndTreeOwner* m_owner = nullptr;
    QImage m_itemLeft;
    QImage m_itemRight;
    QImage m_itemMid;
    QImage m_groupOpen;
    QImage m_groupClosed;
};
