#pragma once

#include <QDialog>

#include "WndChildBase.h"

class CWndPopoTitle;
class QPainter;

// The skinned base of the program's popup dialogs: a frameless dialog with a title strip
// (CWndPopoTitle: caption, close button, gradient) along its top, a one-pixel frame in the
// skin's colour around its background, the skin's control background behind labels, check
// boxes, radio buttons and group boxes (edit fields keep their own), rounded corners unless the
// skin is flat, and dragging by any point of its body that no control covers. A resizable
// dialog is resized by bands along its edges; the window manager draws any shadow.
//
// A derived dialog builds its controls in its constructor and does its own start-up in
// OnInitDialog, which runs once, before the dialog is first shown; its caption comes from
// SetTitleText.
class CDlgPopupBase : public QDialog {
    Q_OBJECT
public:
    // What lies under a point of the dialog.
    enum HitCode {
        kHitClient = 1,
        kHitCaption = 2,
        kHitLeft = 10,
        kHitRight = 11,
        kHitTop = 12,
        kHitTopLeft = 13,
        kHitTopRight = 14,
        kHitBottom = 15,
        kHitBottomLeft = 16,
        kHitBottomRight = 17,
    };

    explicit CDlgPopupBase(QWidget* parent = nullptr);
    ~CDlgPopupBase() override;

    // The dialog's caption, shown in the title strip.
    void SetTitleText(const QString& text);
    // Moves the top-left corner (screen coordinates for a window, parent coordinates for a
    // child), keeping the size.
    void MoveTo(int x, int y);

    // Resizing by the edges (off by default); the title strip is then inset by 3 pixels.
    void SetResizable(bool resizable);
    bool IsResizable() const { return m_resizable; }
    // Widths of the left/right and top/bottom resize bands (6 and 6); 0 turns a direction off.
    void SetBorderSize(int width, int height);
    // Height of the title strip (30).
    void SetTitleHeight(int height);
    int GetTitleHeight() const { return m_titleHeight; }
    CWndPopoTitle* GetTitle() const { return m_title; }
    // An optional strip along the foot, 10 pixels high, laid out like the title strip; the
    // dialog owns it.
    void SetBottomStrip(QWidget* strip);

    // The hit code of a point of the dialog that no control covers.
    int HitTest(const QPoint& point) const;
    // The same for a client area of `size`: the resize bands when resizable, else the caption
    // (by which the dialog is dragged).
    static int HitTestBands(const QSize& size, const QPoint& point, bool resizable, int borderWidth,
                            int borderHeight);

protected:
    // Once, before the first show, after the title strip exists; the result is not used.
    virtual int OnCreateHook();
    // Once, before the first show, after OnCreateHook: the dialog's own start-up.
    virtual bool OnInitDialog();
    // At the end of each paint, after the background and frame.
    virtual void OnPaintHook(QPainter& painter);
    // After each resize, once the strips are laid out; type 0 restored, 1 minimised,
    // 2 maximised.
    virtual void OnSizeHook(int type, int cx, int cy);

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Keeps the dialog wholly on the screen, and ties it to the window of its parent before it
    // is mapped, so that the window manager keeps it above that window: also a dialog shown
    // while its owner was still being made, before the owner had a window of its own.
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void LayoutStrips();
    void ApplyControlBackground(QWidget* child) const;

    CWndPopoTitle* m_title = nullptr;
    QWidget* m_bottom = nullptr;
    int m_titleHeight = 30;
    bool m_resizable = false;
    int m_borderWidth = 6;
    int m_borderHeight = 6;
    bool m_initialised = false;
    CWindowDrag m_drag;
};
