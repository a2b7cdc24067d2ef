#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QVariant>
#include <initializer_list>

#include "ColorRef.h"

class QComboBox;
class QPainter;
class QWidget;

// Small drawing and placing helpers of the skin. Rectangles are Qt rectangles; RectFromLTRB
// makes one from the left, top, right and bottom edges of a layout (right and bottom outside).

inline QRect RectFromLTRB(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

// Solid fill.
void DrawFillRect(QPainter* painter, const QRect& rect, COLORREF color);
// A one-pixel solid line from `from` to `to`.
void DrawLine(QPainter* painter, const QPoint& from, const QPoint& to, COLORREF color);
// A vertical gradient from `top` at the upper edge to `bottom` at the lower; nothing without a
// painter or for an empty rectangle.
void DrawGradientRect(QPainter* painter, const QRect& rect, COLORREF top, COLORREF bottom);

// Places a row of buttons, each keeping its size, centred across the parent and `bottomMargin`
// pixels above its foot: 15 pixels apart for three buttons, 30 for two, 5 otherwise. A row that
// does not fit the parent's width moves nothing.
void LayoutButtonRow(QWidget* const* buttons, int count, QWidget* parent, int bottomMargin);
// LayoutButtonRow with a margin of 12.
void CenterButtonsAtBottom(QWidget* parent, std::initializer_list<QWidget*> buttons);
// Moves a widget's top-left corner to (x, y) of its parent (of the screen for a window),
// keeping its size.
void MoveWindowTo(int x, int y, QWidget* window);

// Combo boxes with a number kept with each item.
// Inserts at `index` (past the end or negative: appends) and returns the item's index, -1
// without a combo box.
int ComboInsertItemWithData(QComboBox* combo, int index, const QString& text, qint64 data);
int ComboAddItemWithData(QComboBox* combo, const QString& text, qint64 data);
// The index of the first item holding `data`, made current when `select` is set; -1 when no
// item holds it (nothing is selected then).
int ComboSelectByItemData(QComboBox* combo, qint64 data, bool select);

// Which corners RoundedRegion rounds.
enum RoundCorners { kRoundTop = 1, kRoundBottom = 2, kRoundAll = 3 };
// The pixels of `rect` inside a rounded rectangle whose corners are quarter ellipses of
// ellipseWidth x ellipseHeight.
QRegion RoundedRegion(const QRect& rect, int ellipseWidth, int ellipseHeight,
                      int corners = kRoundAll);
// Clips a window to its rectangle with rounded corners (ellipse 6 x 6).
void RoundWindowCorners(QWidget* window);
