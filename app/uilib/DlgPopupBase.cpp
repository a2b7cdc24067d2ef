/*
 * Gives popup dialogs a frameless window with a title strip child and an optional bottom strip,
 * which LayoutStrips places after every change in size, title height or resizability. A left press
 * drags the window from anywhere in the body, or, when resizing is on, resizes it from the border
 * bands; m_drag carries the gesture from press through moves to release. On the first Polish, the
 * direct children get the control background and OnCreateHook then OnInitDialog run; children
 * polished later get the background through ChildPolished. Painting and corner shape come from the
 * CPathManager skin, and the virtual hooks, empty here, let subclasses add to setup, sizing and
 * painting.
 */
#include "DlgPopupBase.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QWindow>

#include "DrawHelpers.h"
#include "PathManager.h"
#include "WindowPlacement.h"
#include "WndPopoTitle.h"

namespace {

// Turns a band into the edges BeginResize expects; the caption and unknown values give no edges.
Qt::Edges EdgesOf(int hit) {
    switch (hit) {
        case CDlgPopupBase::kHitLeft:
            return Qt::LeftEdge;
        case CDlgPopupBase::kHitRight:
            return Qt::RightEdge;
        case CDlgPopupBase::kHitTop:
            return Qt::TopEdge;
        case CDlgPopupBase::kHitBottom:
            return Qt::BottomEdge;
        case CDlgPopupBase::kHitTopLeft:
            return Qt::TopEdge | Qt::LeftEdge;
        case CDlgPopupBase::kHitTopRight:
            return Qt::TopEdge | Qt::RightEdge;
        case CDlgPopupBase::kHitBottomLeft:
            return Qt::BottomEdge | Qt::LeftEdge;
        case CDlgPopupBase::kHitBottomRight:
            return Qt::BottomEdge | Qt::RightEdge;
        default:
            return {};
    }
}

// Diagonal cursors pair opposite corners: top-left with bottom-right, top-right with bottom-left.
Qt::CursorShape CursorOf(int hit) {
    switch (hit) {
        case CDlgPopupBase::kHitLeft:
        case CDlgPopupBase::kHitRight:
            return Qt::SizeHorCursor;
        case CDlgPopupBase::kHitTop:
        case CDlgPopupBase::kHitBottom:
            return Qt::SizeVerCursor;
        case CDlgPopupBase::kHitTopLeft:
        case CDlgPopupBase::kHitBottomRight:
            return Qt::SizeFDiagCursor;
        case CDlgPopupBase::kHitTopRight:
        case CDlgPopupBase::kHitBottomLeft:
            return Qt::SizeBDiagCursor;
        default:
            return Qt::ArrowCursor;
    }
}

}  // namespace

CDlgPopupBase::CDlgPopupBase(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    m_title = new CWndPopoTitle(this);
    // The strip gets its height before the first layout uses m_titleHeight.
    m_title->SetHeight(m_titleHeight);
    LayoutStrips();
}

CDlgPopupBase::~CDlgPopupBase() = default;

void CDlgPopupBase::SetTitleText(const QString& text) {
    setWindowTitle(text);
    if (m_title)
        m_title->update();
}

void CDlgPopupBase::MoveTo(int x, int y) {
    move(x, y);
    update();
}

void CDlgPopupBase::SetResizable(bool resizable) {
    m_resizable = resizable;
    // Tracking is needed for mouseMoveEvent to get moves while no button is held.
    setMouseTracking(resizable);  // the resize cursor follows the mouse over the bands
    LayoutStrips();
    update();
}

// The sizes only affect hit testing, so nothing is laid out or repainted; the next HitTest uses
// them.
void CDlgPopupBase::SetBorderSize(int width, int height) {
    m_borderWidth = width;
    m_borderHeight = height;
}

void CDlgPopupBase::SetTitleHeight(int height) {
    m_titleHeight = height;
    if (m_title)
        m_title->SetHeight(height);
    LayoutStrips();
}

void CDlgPopupBase::SetBottomStrip(QWidget* strip) {
    // The old strip is deleted; a null strip just removes it.
    delete m_bottom;
    m_bottom = strip;
    if (m_bottom)
        m_bottom->setParent(this);
    LayoutStrips();
}

int CDlgPopupBase::OnCreateHook() {
    return 0;
}

bool CDlgPopupBase::OnInitDialog() {
    return true;
}

void CDlgPopupBase::OnPaintHook(QPainter&) {}

void CDlgPopupBase::OnSizeHook(int, int, int) {}

// Top is tested first, then left, bottom and right. On a 200 x 100 dialog with 4 px borders, point
// (198, 2) is top and right, giving kHitTopRight. A border of 0 turns off the bands on that axis.
int CDlgPopupBase::HitTestBands(const QSize& size, const QPoint& p, bool resizable, int borderWidth,
                                int borderHeight) {
    if (resizable) {
        const bool top = borderHeight > 0 && p.y() < borderHeight;
        const bool bottom = borderHeight > 0 && p.y() >= size.height() - borderHeight;
        const bool left = borderWidth > 0 && p.x() < borderWidth;
        const bool right = borderWidth > 0 && p.x() >= size.width() - borderWidth;
        if (top)
            return left ? kHitTopLeft : right ? kHitTopRight : kHitTop;
        if (left)
            return bottom ? kHitBottomLeft : kHitLeft;
        if (bottom)
            return right ? kHitBottomRight : kHitBottom;
        if (right)
            return kHitRight;
    }
    // The body drags the dialog as a caption would.
    return kHitCaption;
}

int CDlgPopupBase::HitTest(const QPoint& point) const {
    return HitTestBands(size(), point, m_resizable, m_borderWidth, m_borderHeight);
}

void CDlgPopupBase::LayoutStrips() {
    const QRect client = rect();
    // A resizable dialog insets the strip 3 px to leave the resize bands free; otherwise it sits
    // inside a 1 px border.
    QRect strip =
        m_resizable
            ? RectFromLTRB(client.left() + 3, client.top() + 3, client.left() + client.width() - 3,
                           client.top() + 3 + m_titleHeight - 2)
            : RectFromLTRB(client.left() + 1, client.top() + 1, client.left() + client.width() - 1,
                           client.top() + 1 + m_titleHeight);
    if (m_title)
        m_title->setGeometry(strip);
    if (m_bottom)
        m_bottom->setGeometry(strip.left(), client.top() + client.height() - 11, strip.width(), 10);
}

void CDlgPopupBase::ApplyControlBackground(QWidget* child) const {
    // Labels, check boxes, radio buttons and group boxes stand on the control background;
    // edit fields (read-only ones too), lists and buttons keep their own.
    if (!qobject_cast<QLabel*>(child) && !qobject_cast<QCheckBox*>(child) &&
        !qobject_cast<QRadioButton*>(child) && !qobject_cast<QGroupBox*>(child))
        return;
    QPalette pal = child->palette();
    pal.setColor(QPalette::Window,
                 ColorRefToQColor(CPathManager::Instance().m_dwRGBDlgPopupBaseCtrlBK));
    child->setPalette(pal);
    child->setAutoFillBackground(true);
}

bool CDlgPopupBase::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::Polish:
            // The flag keeps this to the first Polish, which comes before the dialog is first
            // shown, so the hooks run before it appears.
            if (!m_initialised) {
                m_initialised = true;
                // Only children present at this point; later ones come through ChildPolished.
                for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    ApplyControlBackground(child);
                OnCreateHook();
                // OnCreateHook runs before OnInitDialog, and both results are ignored.
                OnInitDialog();
            }
            break;
        case QEvent::ChildPolished:
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child()))
                ApplyControlBackground(child);
            break;
        default:
            break;
    }
    return QDialog::event(e);
}

void CDlgPopupBase::showEvent(QShowEvent* event) {
    // The base runs first so the window exists and is shown before it is moved onto the screen.
    QDialog::showEvent(event);
    // Wherever its opener put it, a popup opens wholly on the screen.
    if (isWindow())
        KeepOnScreen(this);
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner || !windowHandle())
        return;
    // Making the owner's window early is harmless: it is made once, shown or not.
    owner->winId();
    if (QWindow* ownerWindow = owner->windowHandle();
        ownerWindow && windowHandle()->transientParent() != ownerWindow)
        windowHandle()->setTransientParent(ownerWindow);
}

void CDlgPopupBase::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayoutStrips();
    // 0 normal, 1 minimised, 2 maximised, as the hook expects.
    const int type = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    OnSizeHook(type, width(), height());
    // The corner mask depends on the size, so it is made again on every resize. A flat design
    // keeps square corners.
    if (CPathManager::Instance().IsFlatDesign())
        clearMask();
    else
        RoundWindowCorners(this);
    update();
}

void CDlgPopupBase::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const CPathManager& skin = CPathManager::Instance();
    skin.PaintDialogBackground(&painter, rect());
    // Around an inset title strip, the bands take the strip's gradient.
    if (m_resizable && m_title) {
        const QRect inset = rect().adjusted(1, 1, -1, -1);
        // The rectangle runs from the inset top-left to the strip's bottom, so the bands round the
        // strip share its gradient.
        skin.PaintTitleGradient(&painter,
                                RectFromLTRB(inset.left(), inset.top(), inset.right() + 1,
                                             m_title->geometry().bottom() + 1),
                                false);
    }
    // The hook runs after the skin background, so a subclass draws on top of it.
    OnPaintHook(painter);
}

void CDlgPopupBase::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    const QPoint global = event->globalPosition().toPoint();
    const int hit = HitTest(event->position().toPoint());
    // With resizing off, HitTestBands always gives the caption, so any press moves the dialog.
    if (hit == kHitCaption)
        m_drag.BeginMove(this, global);
    else
        m_drag.BeginResize(this, EdgesOf(hit), global);
    event->accept();
}

void CDlgPopupBase::mouseMoveEvent(QMouseEvent* event) {
    if (m_drag.IsDragging()) {
        m_drag.Follow(event->globalPosition().toPoint(), event->buttons(), event->modifiers());
    } else if (m_resizable && event->buttons() == Qt::NoButton) {
        setCursor(CursorOf(HitTest(event->position().toPoint())));
    }
    event->accept();
}

void CDlgPopupBase::mouseReleaseEvent(QMouseEvent* event) {
    if (m_drag.IsDragging() && event->button() == Qt::LeftButton)
        m_drag.End(event->globalPosition().toPoint());
    event->accept();
}
