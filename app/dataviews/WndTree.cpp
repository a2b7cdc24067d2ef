/*
 * Builds and paints a two-level list of status groups and turns clicks on its rows into chart
 * choices for the owner. BuildGroups reads the status groups, keeps each entry the setting does
 * not hide, drops groups left with only a header, and selects the first entry. LayoutRows stacks
 * the rows of open groups and gives every entry of a closed group an empty rectangle, which
 * HitTest and paintEvent both skip. OnClick and Rebuild change the selection and the open group,
 * then TellOwner maps the selected id to a chart and informs the owner.
 */
#include "WndTree.h"

#include <QMouseEvent>
#include <QPainter>

#include "DrawHelpers.h"
#include "Setting.h"
#include "ShellFunctions.h"
#include "StatusItems.h"

namespace {

// Captions are cut to this many characters.
constexpr int kCaptionLimit = 127;
constexpr int kEntryIndent = 20;
constexpr int kGroupPicture = 10;

// A picture missing from the theme folder gives a null image, which paintEvent checks before
// drawing.
QImage LoadTreePicture(const char* name) {
    return QImage(CSetting::Instance()->GetThemePath() + QStringLiteral("tree/") +
                  QLatin1String(name));
}

TreeEntry MakeEntry(const StatusEntry& entry) {
    TreeEntry row;
    row.caption = StatusEntryCaption(entry).left(kCaptionLimit);
    row.id = entry.id;
    return row;
}

}  // namespace

CWndTree::CWndTree(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_itemLeft = LoadTreePicture("item_bk_left.bmp");
    m_itemRight = LoadTreePicture("item_bk_right.bmp");
    m_itemMid = LoadTreePicture("item_bk_mid.bmp");
    m_groupOpen = LoadTreePicture("tree_sel.png");
    m_groupClosed = LoadTreePicture("tree_normal.png");
    BuildGroups();
    LayoutRows();
}

CWndTree::~CWndTree() = default;

void CWndTree::BuildGroups() {
    const CSetting* setting = CSetting::Instance();
    bool first = true;
    for (const StatusGroup& group : StatusGroups()) {
        std::vector<TreeEntry> rows{MakeEntry(group.header)};
        // The first header built opens its group; header ids are never tested as hidden.
        rows.front().open = first ? 1 : 0;
        first = false;
        for (const StatusEntry& entry : group.entries)
            if (!setting->IsStatusItemHidden(entry.id))
                rows.push_back(MakeEntry(entry));
        if (rows.size() > 1)
            m_groups.push_back(std::move(rows));
    }
    // The first entry of the first kept group; with no groups at all this position is invalid and
    // SelectedId gives 0.
    m_selected = {0, 1};
}

bool CWndTree::IsValid(Position position) const {
    return position.first >= 0 && position.first < static_cast<int>(m_groups.size()) &&
           position.second >= 0 &&
           position.second < static_cast<int>(m_groups[position.first].size());
}

int CWndTree::SelectedId() const {
    return IsValid(m_selected) ? m_groups[m_selected.first][m_selected.second].id : 0;
}

void CWndTree::Rebuild() {
    // The id is read before the groups are cleared, since clearing invalidates m_selected.
    const int previousId = SelectedId();
    const Position previous = m_selected;
    m_groups.clear();
    m_selected = m_hovered = {-1, -1};
    BuildGroups();
    Position kept{-1, -1};
    // The search does not stop early, so when the id occurs twice the last row found is kept.
    for (int g = 0; g < static_cast<int>(m_groups.size()); ++g)
        for (int e = 0; e < static_cast<int>(m_groups[g].size()); ++e)
            if (m_groups[g][e].id == previousId)
                kept = {g, e};
    // BuildGroups opened group 0 and chose (0, 1); a kept row elsewhere closes group 0 and opens
    // its own group instead.
    if (kept.first >= 0 && kept != m_selected) {
        m_groups[0][0].open = 0;
        m_selected = kept;
        m_groups[kept.first][0].open = 1;
        TellOwner();
    } else if (kept.first < 0 && previous.first >= 0) {
        // The chosen item is hidden now: the first entry takes its place.
        TellOwner();
    }
    LayoutRows();
    update();
}

int CWndTree::RowHeight(int clientHeight) {
    // Small clients fit eight rows: a height of 120 gives rows of 15 pixels.
    return clientHeight > 160 ? kRowHeight : clientHeight / 8;
}

int CWndTree::ChartOfItem(int id) {
    switch (id) {
        case 1000:
        case 1001:
        case 1002:
            // -1 makes TellOwner return without telling the owner.
            return -1;
        case 2002:
            return 0;
        case 2005:
            return 1;
        case 2003:
            return 2;
        // Every other id picks chart 3, for which TellOwner also passes the id on.
        default:
            return 3;
    }
}

void CWndTree::LayoutRows() {
    const int rowHeight = RowHeight(height());
    int top = 0;
    for (auto& group : m_groups) {
        for (size_t e = 0; e < group.size(); ++e) {
            // Headers are always laid out; the entries of a closed group get an empty rectangle.
            if (e > 0 && !group.front().open) {
                group[e].rect = QRect();
                continue;
            }
            group[e].rect = QRect(0, top, width(), rowHeight);
            top += rowHeight;
        }
    }
}

CWndTree::Position CWndTree::HitTest(const QPoint& point) const {
    for (int g = 0; g < static_cast<int>(m_groups.size()); ++g)
        for (int e = 0; e < static_cast<int>(m_groups[g].size()); ++e) {
            const QRect& rect = m_groups[g][e].rect;
            if (!rect.isEmpty() && rect.contains(point))
                return {g, e};
        }
    return {-1, -1};
}

void CWndTree::resizeEvent(QResizeEvent*) {
    LayoutRows();
}

void CWndTree::paintEvent(QPaintEvent*) {
    // Laying out again on each paint keeps the rows matched to the current width and height.
    LayoutRows();
    QPainter painter(this);
    const QRect client = rect();
    DrawFillRect(&painter, QRect(0, 0, client.width(), std::min(20, client.height())), 0xFFFFFF);
    if (client.height() > 20)
        DrawGradientRect(&painter, QRect(0, 20, client.width(), client.height() - 20), 0xFFFFFF,
                         0xE8E8E8);
    const QFont headerFont = CreateUIFont(12, 700);
    const QFont entryFont = CreateUIFont(12, 400);
    painter.setPen(Qt::black);
    for (int g = 0; g < static_cast<int>(m_groups.size()); ++g) {
        for (int e = 0; e < static_cast<int>(m_groups[g].size()); ++e) {
            const TreeEntry& row = m_groups[g][e];
            if (row.rect.isEmpty())
                continue;
            const QRect& r = row.rect;
            // The selected row gets a 5-pixel left cap, a 6-pixel right cap ending on its last
            // pixel, and the middle image stretched over the 11 pixels less between them.
            if (m_selected == Position{g, e}) {
                if (!m_itemLeft.isNull())
                    painter.drawImage(QRect(r.left(), r.top(), 5, r.height()), m_itemLeft);
                if (!m_itemRight.isNull())
                    painter.drawImage(QRect(r.right() - 5, r.top(), 6, r.height()), m_itemRight);
                if (!m_itemMid.isNull())
                    painter.drawImage(QRect(r.left() + 5, r.top(), r.width() - 11, r.height()),
                                      m_itemMid);
            }
            int textLeft = r.left() + kEntryIndent;
            if (e == 0) {
                // The open or closed sign is centred in a square as wide as the row is high, and
                // the header text starts 2 pixels after it.
                const QImage& sign = row.open ? m_groupOpen : m_groupClosed;
                const int square = r.height();
                if (!sign.isNull())
                    painter.drawImage(
                        QRect(r.left() + (square - kGroupPicture) / 2,
                              r.top() + (square - kGroupPicture) / 2, kGroupPicture, kGroupPicture),
                        sign);
                textLeft = r.left() + square + 2;
            }
            painter.setFont(e == 0 ? headerFont : entryFont);
            painter.drawText(QRect(textLeft, r.top(), r.right() - textLeft, r.height()),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, row.caption);
        }
    }
}

void CWndTree::mouseMoveEvent(QMouseEvent* event) {
    const Position hit = HitTest(event->position().toPoint());
    // Repaints only when the hovered row changes.
    if (hit != m_hovered) {
        m_hovered = hit;
        update();
    }
}

void CWndTree::leaveEvent(QEvent*) {
    if (m_hovered != Position{-1, -1}) {
        m_hovered = {-1, -1};
        update();
    }
}

void CWndTree::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnClick(event->position().toPoint());
}

void CWndTree::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click counts as a click, so the second press also selects.
    if (event->button() == Qt::LeftButton)
        OnClick(event->position().toPoint());
}

void CWndTree::OnClick(const QPoint& point) {
    const Position hit = HitTest(point);
    if (hit.first < 0)
        return;
    // Opens the group when a header is clicked; an entry can only be hit while its group is
    // already open.
    m_groups[hit.first][hit.second].open = 1;
    const Position previous = m_selected;
    m_selected = hit;
    if (hit != previous)
        TellOwner();
    // Only the previous group's header is closed, and only when the click moved to another group.
    if (hit.first != previous.first && IsValid(previous))
        m_groups[previous.first][0].open = 0;
    LayoutRows();
    update();
}

void CWndTree::TellOwner() {
    // Without an owner, and for ids that map to -1, nothing is sent.
    if (!m_owner)
        return;
    const int id = SelectedId();
    const int chart = ChartOfItem(id);
    if (chart < 0)
        return;
    m_owner->ShowCurve(chart);
    if (chart == 3)
        m_owner->SetTemplateItem(id);
}
